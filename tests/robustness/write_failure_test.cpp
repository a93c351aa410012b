// An export that fails (the log cannot be opened or read, a write or the final flush to
// disk fails, the file size limit is reached) shows the failure and leaves the file of
// the chosen name as it was, byte for byte, or no file where there was none, and nothing
// written aside. One that succeeds replaces the file, also through a symbolic link.
// Devices and FIFOs are written straight.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>

#include "run/run.h"
#include "test_support.h"

namespace corvanel {
namespace {

using testing::EncodeFrame;
using testing::FaultyFileSystem;
using testing::FolderNames;
using testing::Hex;
using testing::RecordingHost;
using testing::TempDir;

constexpr char kUnable[] = "Unable to finish the file processing\n";
constexpr char kPrevious[] = "FE 00 41 00 05 01 00 00 12 34 88 C6 FF\r\n";
constexpr char kNoFile[] = "<no file>";

using Names = std::vector<std::string>;

// Frames with elements worth detailing, each followed by 100 bytes outside frames; the
// export of every mode runs past the export file's 1 MiB buffer. Ten times as many
// frames make a log that is read in segments side by side.
std::vector<std::uint8_t> TrafficLog(int frames = 30000) {
  const auto ps = EncodeFrame(0x0041, Hex("02 00 00 52 41 44 49 4F 20 31 20 0D 1A 0C 1F 17 3B "
                                          "3A 00 22"));
  std::vector<std::uint8_t> log;
  for (int i = 0; i < frames; ++i) {
    log.insert(log.end(), ps.begin(), ps.end());
    log.insert(log.end(), 100, 0x2E);
  }
  return log;
}

struct Outcome {
  RecordingHost host;
  std::string exported = kNoFile;  // the file of the chosen name after the run
  Names folder;                    // what the folder holds after the run
};

// Exports `log` into export.txt beside it, which holds `previous` before the run unless
// that is nullopt; `during` runs the export, ProcessUECP by default.
Outcome Export(const std::vector<std::uint8_t>& log, ExportMode mode, bool details,
               FileSystem& files, const std::optional<std::string>& previous = std::nullopt,
               const std::function<void(const RunInputs&, RecordingHost&)>& during = {}) {
  TempDir dir;
  RunInputs inputs;
  inputs.LogPath = dir.Write("capture.log", log);
  inputs.ExportPath = dir.Path("export.txt").string();
  if (previous) dir.Write("export.txt", *previous);
  inputs.Mode = mode;
  inputs.Export.IncludeDetails = details;
  Outcome outcome;
  if (during) {
    during(inputs, outcome.host);
  } else {
    ProcessUECP(inputs, outcome.host, files, RegionalSettings::Classic());
  }
  if (std::filesystem::exists(inputs.ExportPath)) {
    outcome.exported = testing::ReadFile(inputs.ExportPath);
  }
  outcome.folder = FolderNames(dir.Path(""));
  return outcome;
}

TEST(WriteFailure, FailedExportLeavesThePreviousFileAndNothingElse) {
  struct Fault {
    const char* name;
    std::function<void(FaultyFileSystem&, const std::string& full_export)> set_up;
    const char* message;
    bool midway;  // the log is not read to its end
  };
  const Fault faults[] = {
      {"write fails halfway",
       [](FaultyFileSystem& files, const std::string& full) {
         files.error = "No space left on device";
         files.fail_write_after = static_cast<std::int64_t>(full.size() / 2);
       },
       "No space left on device", true},
      {"read fails halfway",
       [](FaultyFileSystem& files, const std::string&) { files.fail_read_at = 2000000; },
       "Input/output error", true},
      {"flush to disk fails",
       [](FaultyFileSystem& files, const std::string&) { files.fail_commit = true; },
       "Input/output error", false},
      {"export file cannot be created",
       [](FaultyFileSystem& files, const std::string&) {
         files.fail_create = true;
         files.error = "Permission denied";
       },
       "Permission denied", true},
      {"log cannot be opened",
       [](FaultyFileSystem& files, const std::string&) {
         files.fail_open = true;
         files.error = "Permission denied";
       },
       "Permission denied", true},
  };
  const struct {
    ExportMode mode;
    bool details;
  } kinds[] = {{kFramesKeepStuffing, true}, {kFramesRemoveStuffing, false}, {kOutsideData, false}};
  for (int frames : {30000, 300000}) {
    const auto log = TrafficLog(frames);
    for (const auto& kind : kinds) {
      FaultyFileSystem sound;
      const Outcome full = Export(log, kind.mode, kind.details, sound);
      ASSERT_TRUE(full.host.errors.empty());
      ASSERT_GT(full.exported.size(), 1u << 20) << kind.mode;
      for (const Fault& fault : faults) {
        // The large log is read in segments: only faults in the middle of the reading.
        if (frames > 30000 && !fault.midway) continue;
        for (const std::optional<std::string>& previous :
             {std::optional<std::string>(kPrevious), std::optional<std::string>()}) {
          const std::string shown = std::string(fault.name) + ", " +
                                    ::testing::PrintToString(kind.mode) + ", " +
                                    std::to_string(frames) + (previous ? "" : ", no file");
          FaultyFileSystem files;
          fault.set_up(files, full.exported);
          const Outcome failed = Export(log, kind.mode, kind.details, files, previous);
          EXPECT_EQ(failed.host.errors, Names{kUnable + std::string(fault.message)}) << shown;
          EXPECT_TRUE(failed.host.lines.empty()) << shown;
          EXPECT_EQ(failed.host.gauge.back() < 100, fault.midway) << shown;
          EXPECT_EQ(failed.exported, previous.value_or(kNoFile)) << shown;
          const Names left = previous ? Names{"capture.log", "export.txt"} : Names{"capture.log"};
          EXPECT_EQ(failed.folder, left) << shown;
        }
      }
    }
  }
}

TEST(WriteFailure, FileSizeLimitLeavesThePreviousFile) {
  // As under `ulimit -f` with SIGXFSZ ignored: the system refuses the write itself.
  const Outcome failed =
      Export(TrafficLog(), kFramesRemoveStuffing, true, PosixFileSystem(), kPrevious,
             [](const RunInputs& inputs, RecordingHost& host) {
               const testing::FileSizeLimit limit(64 << 10);
               ProcessUECP(inputs, host, PosixFileSystem(), RegionalSettings::Classic());
             });
  EXPECT_EQ(failed.host.errors, Names{kUnable + std::string("File too large")});
  EXPECT_EQ(failed.exported, kPrevious);
  EXPECT_EQ(failed.folder, (Names{"capture.log", "export.txt"}));
}

TEST(WriteFailure, ExportReplacesTheFileItNamesOrTheOneItsLinkNames) {
  const auto log = TrafficLog(10);
  FaultyFileSystem sound;
  const std::string fresh = Export(log, kFramesRemoveStuffing, true, sound).exported;
  ASSERT_EQ(fresh.rfind("[FE 00 41 ", 0), 0u);
  const mode_t umask_before = ::umask(027);  // new files: rw-r-----
  const struct {
    const char* name;
    const char* link;  // export.txt is a link with this text to elsewhere/target.txt
    bool target_exists;
  } cases[] = {
      {"a file", nullptr, true},
      {"no file yet", nullptr, false},
      {"a link to a file", "../elsewhere/target.txt", true},
      {"a link to a file not made yet", "../elsewhere/target.txt", false},
      {"a link to a link", "../elsewhere/hop", true},
  };
  for (const auto& c : cases) {
    TempDir dir;
    std::filesystem::create_directory(dir.Path("here"));
    std::filesystem::create_directory(dir.Path("elsewhere"));
    RunInputs inputs;
    inputs.LogPath = dir.Write("here/capture.log", log);
    inputs.ExportPath = dir.Path("here/export.txt").string();
    inputs.Mode = kFramesRemoveStuffing;
    const bool hop = c.link && std::string(c.link).ends_with("hop");
    const std::string target_name = c.link ? "elsewhere/target.txt" : "here/export.txt";
    const std::string target = dir.Path(target_name).string();
    if (c.link) std::filesystem::create_symlink(c.link, inputs.ExportPath);
    if (hop) std::filesystem::create_symlink("target.txt", dir.Path("elsewhere/hop"));
    if (c.target_exists) {
      dir.Write(target_name, kPrevious);
      ::chmod(target.c_str(), 0600);
    }
    RecordingHost host;
    ProcessUECP(inputs, host, PosixFileSystem(), RegionalSettings::Classic());
    EXPECT_TRUE(host.errors.empty()) << c.name;
    EXPECT_EQ(testing::ReadFile(target), fresh) << c.name;
    struct stat facts {};
    ASSERT_EQ(::stat(target.c_str(), &facts), 0) << c.name;
    EXPECT_EQ(facts.st_mode & 0777, 0640u) << c.name;
    if (c.link) {
      EXPECT_EQ(std::filesystem::read_symlink(inputs.ExportPath), c.link) << c.name;
    }
    EXPECT_EQ(FolderNames(dir.Path("here")), (Names{"capture.log", "export.txt"})) << c.name;
    EXPECT_EQ(FolderNames(dir.Path("elsewhere")).size(), c.link ? 1u + hop : 0u) << c.name;
  }
  ::umask(umask_before);
}

TEST(WriteFailure, DevicesAndFifosAreWrittenStraight) {
  TempDir dir;
  RunInputs inputs;
  inputs.LogPath = dir.Write("capture.log", TrafficLog());
  inputs.Mode = kOutsideData;
  const struct {
    const char* output;
    std::vector<std::string> errors;
  } cases[] = {
      {"/dev/null", {}},
      {"/dev/full", {std::string(kUnable) + "No space left on device"}},
  };
  for (const auto& c : cases) {
    inputs.ExportPath = c.output;
    RecordingHost host;
    ProcessUECP(inputs, host, PosixFileSystem(), RegionalSettings::Classic());
    EXPECT_EQ(host.errors, c.errors) << c.output;
    EXPECT_EQ(host.gauge.back() == 100, c.errors.empty()) << c.output;  // full at the first flush
  }

  // A FIFO with a reader gets the frame lines as they are written.
  inputs.LogPath = dir.Write("small.log", TrafficLog(10));
  inputs.ExportPath = dir.Path("fifo").string();
  inputs.Mode = kFramesRemoveStuffing;
  inputs.Export.IncludeDetails = false;
  ASSERT_EQ(::mkfifo(inputs.ExportPath.c_str(), 0600), 0);
  const int reader = ::open(inputs.ExportPath.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  RecordingHost host;
  ProcessUECP(inputs, host, PosixFileSystem(), RegionalSettings::Classic());
  EXPECT_TRUE(host.errors.empty());
  std::string got(4096, '\0');
  got.resize(
      static_cast<std::size_t>(std::max<ssize_t>(0, ::read(reader, got.data(), got.size()))));
  ::close(reader);
  FaultyFileSystem sound;
  EXPECT_EQ(got, Export(TrafficLog(10), kFramesRemoveStuffing, false, sound).exported);
  EXPECT_EQ(FolderNames(dir.Path("")), (Names{"capture.log", "fifo", "small.log"}));
}

TEST(WriteFailure, ExportIntoAMissingFolderTouchesNothing) {
  TempDir dir;
  const auto content = EncodeFrame(0x0041, Hex("01 00 00 12 34"));
  RunInputs inputs;
  inputs.LogPath = dir.Write("capture.log", content);
  inputs.ExportPath = dir.Path("missing/export.txt").string();
  inputs.Mode = kFramesRemoveStuffing;
  RecordingHost host;
  ProcessUECP(inputs, host, PosixFileSystem(), RegionalSettings::Classic());
  EXPECT_EQ(host.errors,
            std::vector<std::string>{std::string(kUnable) + "No such file or directory"});
  EXPECT_EQ(host.gauge, std::vector<int>{0});
  EXPECT_FALSE(std::filesystem::exists(dir.Path("missing")));
  EXPECT_EQ(testing::ReadFile(inputs.LogPath), std::string(content.begin(), content.end()));
}

}  // namespace
}  // namespace corvanel
