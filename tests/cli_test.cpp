/*
 * Runs the command-line front end and checks its exit status and what it writes to standard output
 * and standard error. The tests cover the analyze text and its saved copy, error messages, usage
 * errors that point to --help, help for each command, export options, and the problems and links
 * listings. CliWithLog supplies dir_ and log_. CliListings builds its own log with a sequence gap,
 * a stray stop byte and a CRC failure.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "cli/cli.h"
#include "cli_support.h"
#include "test_support.h"
#include "util/version.h"

namespace corvanel {
namespace {

using testing::EncodeFrame;
using testing::TempDir;

using testing::Cli;
using testing::CliResult;

using CliTest = testing::CliWithLog;

TEST_F(CliTest, AnalyzePrintsThePaneLines) {
  const CliResult r = Cli({"analyze", log_});
  EXPECT_EQ(r.status, kExitSuccess);
  EXPECT_EQ(r.err, "");
  // rfind with position 0 is true only when the output starts with this text: a blank line, the
  // header naming the log, then the binary opening line.
  EXPECT_EQ(r.out.rfind("\n*** Results for file " + log_ + " ***\nOpening as binary file.", 0), 0u);
  EXPECT_NE(r.out.find("\n0041 - Site address 1, Encoder address 1: 1 frame(s)\n\n"),
            std::string::npos);
}

// With -o the report goes to the file and standard output stays empty; the file must equal the
// printed report of the same log byte for byte, apart from its line ends.
TEST_F(CliTest, ReportFileHasCrLfLineEnds) {
  const std::string report = dir_.Path("report.txt").string();
  const CliResult r = Cli({"analyze", "-o", report, "--type", "binary", log_});
  EXPECT_EQ(r.status, kExitSuccess);
  EXPECT_EQ(r.out, "");
  const std::string saved = testing::ReadFile(report);
  const CliResult printed = Cli({"analyze", log_});
  std::string expected;
  // Builds the expected file by turning every \n of the printed text into \r\n.
  for (char ch : printed.out) expected += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
  EXPECT_EQ(saved, expected);
  EXPECT_EQ(saved.rfind("\r\n*** Results", 0), 0u);
}

TEST_F(CliTest, ErrorsGoToStandardError) {
  const struct {
    std::vector<std::string> args;
    int status;
    std::string err;
  } cases[] = {
      {{"analyze", ""}, kExitFailure, "corvanel-cli: No log file opened.\n"},
      {{"analyze", dir_.Path("missing").string()},
       kExitFailure,
       "corvanel-cli: " + dir_.Path("missing").string() + ": Log file not exists.\n"},
      // A folder as the log: the system's reason follows the message.
      {{"analyze", dir_.Path("").string()},
       kExitFailure,
       "corvanel-cli: " + dir_.Path("").string() + ": Log file not exists.\nIs a directory\n"},
      {{"export", log_, log_},
       kExitFailure,
       "corvanel-cli: " + log_ + ": The export file cannot be the log file.\n"},
      // The file that failed is named: the export, not the log.
      {{"export", log_, "/dev/full"},
       kExitFailure,
       "corvanel-cli: /dev/full: Unable to finish the file processing\nNo space left on device\n"},
      {{"export", log_, dir_.Path("").string()},
       kExitFailure,
       "corvanel-cli: " + dir_.Path("").string() +
           ": Unable to finish the file processing\nIs a directory\n"},
      {{"timeline", dir_.Path("missing").string()},
       kExitFailure,
       "corvanel-cli: " + dir_.Path("missing").string() + ": Log file not exists.\n"},
      {{"timeline", "--json", "/proc/self/mem"},
       kExitFailure,
       "corvanel-cli: /proc/self/mem: Unable to finish the file processing\nInput/output error\n"},
  };
  // Each failure exits with kExitFailure and writes nothing to standard output. Standard error
  // gets the program name, the file at fault and the message, and on a second line the system's
  // reason when there is one.
  for (const auto& c : cases) {
    const CliResult r = Cli(c.args);
    EXPECT_EQ(r.status, c.status) << c.args[1];
    EXPECT_EQ(r.err, c.err) << c.args[1];
    EXPECT_EQ(r.out, "");
  }
}

// Each command line is malformed in one way: no command, an unknown command or option value, a
// wrong number of operands, an option with no value or an unwanted one, or an option given twice.
TEST_F(CliTest, UsageErrors) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {},
           {"frobnicate"},
           {"analyze"},
           {"analyze", "a", "b"},
           {"analyze", "--type", "hex", log_},
           {"analyze", "--mode", "keep", log_},
           {"export", log_},
           {"export", "--mode", "sideways", log_, "out"},
           {"export", "--no-details=yes", log_, "out"},
           {"analyze", log_, "--type"},
           {"analyze", "-o", "a", "-o", "a", log_},
           {"export", "--mode", "keep", "--mode", "remove", log_, "out"},
           {"timeline", "--json", "--json", log_},
       }) {
    const CliResult r = Cli(args);
    EXPECT_EQ(r.status, kExitUsage) << ::testing::PrintToString(args);
    EXPECT_EQ(r.out, "");
    // Every usage error points the user to --help on standard error.
    EXPECT_NE(r.err.find("--help"), std::string::npos);
  }
}

TEST_F(CliTest, HelpAndVersion) {
  const CliResult help = Cli({"--help"});
  EXPECT_EQ(help.status, kExitSuccess);
  EXPECT_NE(help.out.find("corvanel-cli analyze"), std::string::npos);
  EXPECT_NE(help.out.find("--no-details"), std::string::npos);
  // Every option's help starts in the same column.
  std::istringstream lines(help.out);
  // An option line starts with two blanks and "--". The first run of two blanks after the option
  // name ends where its help text begins, and that text must start at column 30.
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("  --", 0) != 0) continue;
    EXPECT_EQ(line.find_first_not_of(' ', line.find("  ", 2)), 30u) << line;
  }
  EXPECT_EQ(Cli({"--version"}).out, std::string("corvanel-cli ") + kVersion + "\n");
}

// Each command's help begins with the usage line that the whole help gives it, wherever
// --help stands before the end of the options.
TEST_F(CliTest, EachCommandHasItsHelp) {
  const std::string help = Cli({"--help"}).out;
  std::istringstream lines(help);
  int commands = 0;
  for (std::string line; std::getline(lines, line);) {
    const auto at = line.find("corvanel-cli ");
    // Only usage lines ("Usage: " or "  or:  ") name a command; the line for --help itself, marked
    // by " --help |", is skipped.
    if ((line.rfind("Usage: ", 0) != 0 && line.rfind("  or:  ", 0) != 0) ||
        line.find(" --help |") != std::string::npos)
      continue;
    const std::string usage = line.substr(at);
    // "corvanel-cli " is 13 characters, so the command is the word that follows it, up to the next
    // blank.
    const std::string command = usage.substr(13, usage.find(' ', 13) - 13);
    // Whether it comes as --help or -h, and whether before or after an operand, the help must
    // start with the same usage line that the full help gives.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {command, "--help"}, {command, "-h"}, {command, log_, "--help"}}) {
      const CliResult r = Cli(args);
      EXPECT_EQ(r.status, kExitSuccess) << command;
      EXPECT_EQ(r.err, "") << command;
      EXPECT_EQ(r.out.rfind("Usage: " + usage + "\n", 0), 0u) << r.out;
    }
    ++commands;
  }
  // Requiring at least two usage lines keeps the test from passing when the help text yields none
  // to check.
  EXPECT_GE(commands, 2);
  // After "--" it is an operand.
  EXPECT_EQ(Cli({"analyze", "--", "--help"}).err, "corvanel-cli: --help: Log file not exists.\n");
}

TEST_F(CliTest, ExportOptionsReachTheWriter) {
  const std::string out = dir_.Path("out.txt").string();
  EXPECT_EQ(
      Cli({"export", "--mode", "keep", "--no-details", "--address", "0041", "--mecs=01", log_, out})
          .status,
      kExitSuccess);
  // The exported file begins with the frame written as spaced hex bytes, start byte first.
  EXPECT_EQ(testing::ReadFile(out).rfind("FE 00 41 00 05 01 00 00 12 34 ", 0), 0u);
  // An address given as 41 rather than 0041 matches no frame of this log; the previous output file
  // is overwritten, and the result is empty.
  EXPECT_EQ(Cli({"export", "--address", "41", log_, out}).status, kExitSuccess);
  EXPECT_EQ(testing::ReadFile(out), "");
}

}  // namespace
}  // namespace corvanel

namespace corvanel {
namespace {

// A log with a CRC failure, a stray stop byte and numbered frames of one address with a
// gap: the listings print them with their places.
class CliListings : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<std::uint8_t> log;
    // Three frames of address 0041 with sequence counters 1, 2 and 5 leave a gap where 3 and 4 are
    // missing.
    for (std::uint8_t sqc : {1, 2, 5}) {
      const auto frame = EncodeFrame(0x0041, testing::Hex("01 00 00 12 34"), -1, sqc);
      log.insert(log.end(), frame.begin(), frame.end());
    }
    // A stray stop byte, then a frame of four zero bytes whose received CRC 7B3E differs from the
    // computed 7B3F.
    for (std::uint8_t b : testing::Hex("FF FE 00 00 00 00 7B 3E FF")) log.push_back(b);
    log_ = dir_.Write("log.bin", log);
  }
  TempDir dir_;
  std::string log_;
};

TEST_F(CliListings, ProblemsPrintsLinesOrJsonOfTheKindsAsked) {
  const CliResult all = Cli({"problems", log_});
  EXPECT_EQ(all.status, kExitSuccess);
  // Each of the three encoded frames takes 13 bytes, so the stray stop byte is at offset 39 and
  // the damaged frame starts at 40. The stray byte is listed twice: once as unopened, once as
  // outside frames.
  EXPECT_EQ(all.out, log_ + ": offset 39 (0x27): unopened: stop byte FF outside a frame\n" + log_ +
                         ": offset 39 (0x27): outside: 1 byte outside frames\n" + log_ +
                         ": offset 40 (0x28): crc: CRC failure: received 7B3E, computed 7B3F; "
                         "frame FE 00 00 00 00 7B 3E FF\n");
  // --json writes one object per line, and --kind keeps only the kinds listed, in log order. The
  // gap is reported at the third frame (offset 26), with 03 expected, 05 received and 2 missing.
  const CliResult gaps = Cli({"problems", "--json", "--kind", "crc,sequence_gap", log_});
  EXPECT_EQ(
      gaps.out,
      R"({"kind":"sequence_gap","offset":26,"address":"0041","expected":"03","received":"05","missing":2})"
      "\n"
      R"({"kind":"crc","offset":40,"end":47,"frame":"FE 00 00 00 00 7B 3E FF","received":"7B3E","computed":"7B3F"})"
      "\n");
  // A single unknown name in the --kind list makes the whole command a usage error.
  EXPECT_EQ(Cli({"problems", "--kind", "crc,nonsense", log_}).status, kExitUsage);
  const CliResult missing = Cli({"problems", dir_.Path("none").string()});
  EXPECT_EQ(missing.status, kExitFailure);
  EXPECT_EQ(missing.err,
            "corvanel-cli: " + dir_.Path("none").string() + ": Log file not exists.\n");
}

TEST_F(CliListings, LinksPrintsRowsAndTotals) {
  const CliResult json = Cli({"links", "--json", log_});
  EXPECT_EQ(json.status, kExitSuccess);
  const auto rows = nlohmann::json::parse(json.out);
  // The damaged frame is counted under the address word 0000 as read, apart from the 0041 frames.
  ASSERT_EQ(rows.size(), 2u);  // 0000 for the damaged frame as read, 0041
  EXPECT_EQ(rows[0]["word"], "0000");
  EXPECT_EQ(rows[0]["crc_failures"], 1);
  EXPECT_EQ(rows[1]["word"], "0041");
  EXPECT_EQ(rows[1]["frames"], 3);
  EXPECT_EQ(rows[1]["in_sequence"], 2);
  EXPECT_EQ(rows[1]["gaps"], 1);
  EXPECT_EQ(rows[1]["missing"], 2);
  const CliResult text = Cli({"links", "--by", "link", log_});
  // The text table is checked by the leading text and spacing of the link row and the total row.
  EXPECT_NE(text.out.find("\nlink      -       -         3 "), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("\ntotal                       3 "), std::string::npos) << text.out;
}

}  // namespace
}  // namespace corvanel
