// The command line over the logs of tests/fixtures, compared byte for byte with their
// expected report and exports, and the README's example report against the program.
// Each case's folder holds its log, the file `commands` ("EXPECTED: ARGUMENTS" per line)
// and the expected outputs, with the notes expected on standard error in EXPECTED.notes
// where there are any; make_fixtures.py beside them writes them.
#include <gtest/gtest.h>
#include <utime.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "cli_support.h"
#include "test_support.h"

namespace corvanel {
namespace {

namespace fs = std::filesystem;

// The logs' modification time, as make_fixtures.py gives it: 2026-12-11 11:20:34 UTC.
constexpr std::time_t kFixtureTime = 1796988034;

struct FixtureCommand {
  std::string case_name;
  std::string log;                // in the case's folder
  std::string expected;           // the expected output's file in the case's folder
  std::vector<std::string> args;  // LOG and OUTPUT stand for the log and the export file
};

void PrintTo(const FixtureCommand& c, std::ostream* out) {
  *out << c.case_name << '/' << c.expected;
}

std::vector<FixtureCommand> ReadFixtureCommands() {
  std::vector<fs::path> folders;
  for (const auto& entry : fs::directory_iterator(CORVANEL_FIXTURES)) {
    if (entry.is_directory()) folders.push_back(entry.path());
  }
  std::sort(folders.begin(), folders.end());
  std::vector<FixtureCommand> commands;
  for (const fs::path& folder : folders) {
    const std::string name = folder.filename().string();
    std::string log;
    for (const char* extension : {".bin", ".txt"}) {
      if (fs::exists(folder / (name + extension))) log = name + extension;
    }
    std::ifstream in(folder / "commands");
    for (std::string line; std::getline(in, line);) {
      const std::size_t colon = line.find(": ");
      FixtureCommand command{name, log, line.substr(0, colon), {}};
      std::istringstream words(colon == std::string::npos ? "" : line.substr(colon + 2));
      for (std::string word; words >> word;) command.args.push_back(word);
      commands.push_back(command);
    }
  }
  return commands;
}

// Runs the command line in a fresh folder that holds a copy of `log` at `relative`,
// modified at kFixtureTime, as a user would from there: LOG in `args` stands for the copy,
// OUTPUT for an export file. Returns what `analyze` prints or what `export` writes; the
// notes on standard error must be `notes`.
std::string RunOnCopy(const fs::path& log, const std::string& relative,
                      std::vector<std::string> args, const std::string& notes = "") {
  setenv("LC_ALL", "C", 1);
  setenv("TZ", "UTC", 1);
  testing::TempDir dir;
  const fs::path copy = dir.Path(relative);
  fs::create_directories(copy.parent_path());
  fs::copy_file(log, copy);
  const utimbuf times{kFixtureTime, kFixtureTime};
  EXPECT_EQ(::utime(copy.c_str(), &times), 0);
  const std::string output = dir.Path("output").string();
  for (std::string& arg : args) {
    if (arg == "LOG") arg = relative;
    if (arg == "OUTPUT") arg = output;
  }
  const fs::path before = fs::current_path();
  fs::current_path(dir.Path(""));
  const testing::CliResult result = testing::Cli(args);
  fs::current_path(before);
  EXPECT_EQ(result.status, kExitSuccess);
  EXPECT_EQ(result.err, notes);
  if (args.empty() || args[0] != "export") return result.out;
  EXPECT_EQ(result.out, "");
  return testing::ReadFile(output);
}

class Fixture : public ::testing::TestWithParam<FixtureCommand> {};

TEST_P(Fixture, OutputEqualsTheExpectedFile) {
  const FixtureCommand& c = GetParam();
  const fs::path folder = fs::path(CORVANEL_FIXTURES) / c.case_name;
  ASSERT_FALSE(c.log.empty()) << "no log " << c.case_name << ".bin or .txt";
  ASSERT_TRUE(fs::exists(folder / c.expected)) << c.expected;
  const std::string expected = testing::ReadFile((folder / c.expected).string());
  const fs::path notes = folder / (c.expected + ".notes");
  EXPECT_EQ(testing::FirstDifference(
                RunOnCopy(folder / c.log, c.log, c.args,
                          fs::exists(notes) ? testing::ReadFile(notes.string()) : ""),
                expected),
            "");
}

INSTANTIATE_TEST_SUITE_P(Cases, Fixture, ::testing::ValuesIn(ReadFixtureCommands()),
                         [](const auto& info) {
                           std::string name = info.param.case_name + "_" + info.param.expected;
                           for (char& ch : name) {
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           }
                           return name;
                         });

// The README shows the report of the bundled sample and the beginning of its timeline,
// each with the command that makes it; the command, run in a copy of the repository's
// sample, prints exactly that block (or begins with it).
TEST(Readme, ExamplesAreTheProgramsOutput) {
  const struct {
    const char* intro;  // the start of the line that gives the command
    bool beginning;     // the block is the beginning of the output
  } examples[] = {
      {"Example, on the bundled sample", false},
      {"The beginning of the timeline of the bundled sample", true},
  };
  for (const auto& example : examples) {
    std::ifstream readme(CORVANEL_README);
    std::string line, command;
    while (std::getline(readme, line)) {
      const std::size_t at = line.find("corvanel-cli ");
      if (line.rfind(example.intro, 0) == 0 && at != std::string::npos) {
        command = line.substr(at + 13, line.find('`', at) - at - 13);
        break;
      }
    }
    ASSERT_FALSE(command.empty()) << "no example in the README: " << example.intro;
    while (std::getline(readme, line) && line.empty()) {
    }
    ASSERT_EQ(line, "```");
    std::string block;
    while (std::getline(readme, line) && line != "```") block += line + "\n";

    std::vector<std::string> args;
    std::istringstream words(command);
    for (std::string word; words >> word;) args.push_back(word);
    ASSERT_EQ(args.size(), 2u) << command;
    const std::string log = args[1];
    args[1] = "LOG";
    std::string output = RunOnCopy(fs::path(CORVANEL_README).parent_path() / log, log, args);
    if (example.beginning) output.resize(std::min(output.size(), block.size()));
    EXPECT_EQ(testing::FirstDifference(output, block), "") << command;
  }
}

}  // namespace
}  // namespace corvanel
