// Output to a file that the user chose: the name keeps what it had until the output is
// committed, whatever ends it otherwise, and nothing written aside stays behind.
#include "io/replacing_output.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>

#include "io/report_file.h"
#include "test_support.h"

namespace corvanel {
namespace {

using testing::FolderNames;
using testing::TempDir;
using Names = std::vector<std::string>;

// This text is put in the target beforehand so that a dropped or failed output can be seen to
// leave it untouched, and kNoFile stands for an absent file in comparisons.
constexpr char kPrevious[] = "what the user had\r\n";
constexpr char kNoFile[] = "<no file>";

std::string Contents(const std::filesystem::path& path) {
  return std::filesystem::exists(path) ? testing::ReadFile(path.string()) : kNoFile;
}

void Write(OutputStream& output, std::string_view text) {
  output.Write(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

TEST(ReplacingOutput, NameKeepsWhatItHadUntilCommit) {
  enum class End { Commit, Drop, FailedWrite };
  const std::string big(100000, 'x');  // past the file size limit below
  // Every combination runs in a fresh directory: 2 aside kinds, 3 endings, 3 link forms and a
  // present or absent file make 36 cases, each labelled by shown in failure messages.
  for (AsideFile aside : {AsideFile::Nameless, AsideFile::Hidden}) {
    for (End end : {End::Commit, End::Drop, End::FailedWrite}) {
      for (const char* link : {"", "target.txt", "hop"}) {
        for (bool exists : {true, false}) {
          const std::string shown = "aside " + std::to_string(int(aside)) + ", end " +
                                    std::to_string(int(end)) + ", link '" + link + "', " +
                                    (exists ? "file" : "no file");
          TempDir dir;
          const std::filesystem::path chosen = dir.Path("out.txt");
          // With no link, the output goes to the chosen name itself. With "target.txt", the chosen
          // name is a symlink straight to the target, and with "hop" it goes through a second
          // link, so the output must follow a chain.
          const std::filesystem::path target = *link ? dir.Path("target.txt") : chosen;
          if (*link) std::filesystem::create_symlink(link, chosen);
          if (std::string(link) == "hop")
            std::filesystem::create_symlink("target.txt", dir.Path("hop"));
          if (exists) dir.Write(target.filename().string(), kPrevious);
          const Names before = FolderNames(dir.Path(""));

          auto output = CreateReplacingOutput(chosen.string(), aside);
          Write(*output, "new\r\n");
          // A write alone must not reach the target, whether by changing a previous file or by
          // creating one.
          EXPECT_EQ(Contents(target), exists ? kPrevious : kNoFile) << shown;
          // A file without a name is not in the folder while it is written.
          if (aside == AsideFile::Nameless) {
            EXPECT_EQ(FolderNames(dir.Path("")), before) << shown;
          }
          switch (end) {
            case End::Commit:
              output->Commit();
              break;
            case End::Drop:
              break;
            case End::FailedWrite: {
              // The limit lasts for this block only, and the 100000-byte write past it must throw
              // FileError.
              const testing::FileSizeLimit limit(4096);
              EXPECT_THROW(Write(*output, big), FileError) << shown;
              break;
            }
          }
          // Destroying the output without Commit must abandon everything that was written.
          output.reset();
          const bool replaced = end == End::Commit;
          EXPECT_EQ(Contents(target), replaced ? "new\r\n" : exists ? kPrevious : kNoFile) << shown;
          if (*link) {
            // The link itself stays as it was, because the output replaces the file the link leads
            // to.
            EXPECT_EQ(std::filesystem::read_symlink(chosen), link) << shown;
          }
          Names after = before;
          // Only a committed output to a name with no previous file adds an entry, and the list is
          // re-sorted so it can be compared in order with FolderNames.
          if (replaced && !exists) {
            after.push_back(target.filename().string());
            std::sort(after.begin(), after.end());
          }
          EXPECT_EQ(FolderNames(dir.Path("")), after) << shown;
        }
      }
    }
  }
}

TEST(ReplacingOutput, NewFileHasThePermissionsOfTheUmask) {
  TempDir dir;
  const std::string path = dir.Write("out.txt", kPrevious);
  // The old file's 0600 must not carry over: a committed output takes 0666 less the umask, so 022
  // gives 0644 and 077 gives 0600.
  ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
  for (mode_t mask : {mode_t{022}, mode_t{077}, mode_t{002}}) {
    for (AsideFile aside : {AsideFile::Nameless, AsideFile::Hidden}) {
      const mode_t before = ::umask(mask);
      auto output = CreateReplacingOutput(path, aside);
      output->Commit();
      ::umask(before);
      struct stat facts {};
      ASSERT_EQ(::stat(path.c_str(), &facts), 0);
      EXPECT_EQ(facts.st_mode & 0777, 0666 & ~mask) << std::oct << mask;
    }
  }
}

TEST(ReplacingOutput, NamesThatCannotTakeAFileAreRefused) {
  TempDir dir;
  // The link points to itself, so resolving it loops.
  std::filesystem::create_symlink("loop", dir.Path("loop"));
  const struct {
    std::string path;
    const char* error;
  } cases[] = {
      {"", "No such file or directory"},
      {dir.Path("loop").string(), "Too many levels of symbolic links"},
      {dir.Path("").string(), "Is a directory"},
      {dir.Path("missing/out.txt").string(), "No such file or directory"},
  };
  for (const auto& c : cases) {
    try {
      CreateReplacingOutput(c.path);
      ADD_FAILURE() << c.path;
    } catch (const FileError& error) {
      EXPECT_STREQ(error.what(), c.error) << c.path;
    }
  }
  // After all the refusals the folder still holds only the link, so no aside file was left behind.
  EXPECT_EQ(FolderNames(dir.Path("")), Names{"loop"});
}

TEST(ReportFile, FailureLeavesThePreviousReport) {
  const std::vector<std::string> lines{"", "*** Results for file x ***", "TOTAL UECP FRAMES: 3"};
  const struct {
    const char* name;
    void (*set_up)(testing::FaultyFileSystem&);
    const char* message;  // after the path
  } cases[] = {
      {"sound", [](testing::FaultyFileSystem&) {}, nullptr},
      {"create", [](testing::FaultyFileSystem& f) { f.fail_create = true; }, ""},
      {"write", [](testing::FaultyFileSystem& f) { f.fail_write_after = 10; },
       ": Input/output error"},
      {"commit", [](testing::FaultyFileSystem& f) { f.fail_commit = true; },
       ": Input/output error"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const std::string path = dir.Write("report.txt", kPrevious);
    testing::FaultyFileSystem files;
    // Each case arms one failure of the fault-injecting file system, and a null message marks the
    // case that is expected to succeed.
    c.set_up(files);
    std::optional<std::string> error;
    try {
      WriteReportFile(lines, path, files);
    } catch (const FileError& failure) {
      error = failure.what();
    }
    if (c.message) {
      // A create failure reads "Cannot create file" plus the path with an empty suffix, while
      // write and commit failures read "Cannot write file", the path and the system error.
      const char* verb =
          std::string(c.name) == "create" ? "Cannot create file " : "Cannot write file ";
      EXPECT_EQ(error, verb + path + c.message) << c.name;
      EXPECT_EQ(testing::ReadFile(path), kPrevious) << c.name;
    } else {
      EXPECT_EQ(error, std::nullopt);
      // Each line is written with a CRLF ending, including the empty first line.
      EXPECT_EQ(testing::ReadFile(path),
                "\r\n*** Results for file x ***\r\nTOTAL UECP FRAMES: 3\r\n");
    }
    // Whether it succeeds or fails, the write leaves no aside file next to the report.
    EXPECT_EQ(FolderNames(dir.Path("")), Names{"report.txt"}) << c.name;
  }
}

}  // namespace
}  // namespace corvanel
