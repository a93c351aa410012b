// The command line under misuse and odd paths: every mistake gives a clear message on
// standard error and the documented exit status, usage errors print nothing on standard
// output, and any byte string works as a path.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <sstream>

#include "child_process.h"
#include "cli/cli.h"
#include "cli_support.h"
#include "test_support.h"
#include "util/printable_text.h"

namespace corvanel {
namespace {

using testing::EncodeFrame;
using testing::Hex;
using testing::TempDir;

using testing::Cli;
using testing::CliResult;

using CliRobustness = testing::CliWithLog;

// Each case is the arguments and a text the error message must contain.
TEST_F(CliRobustness, UsageErrorsNameTheMistake) {
  // The hint names the help of the command when the command is known.
  const struct {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {{"--bogus"}, "unknown command '--bogus'"},
      {{"ANALYZE", "x"}, "unknown command 'ANALYZE'"},
      {{"analyze", "--bogus", "x"}, "unknown option '--bogus' for 'analyze'"},
      {{"analyze", "--address", "0041", "x"}, "unknown option '--address' for 'analyze'"},
      {{"export", "-o", "r", "x", "y"}, "unknown option '-o' for 'export'"},
      {{"export", "--type=", "x", "y"}, "--type must be auto, text or binary, not ''"},
      {{"export", "--type", "BINARY", "x", "y"}, "not 'BINARY'"},
      {{"export", "x", "y", "--mode"}, "option '--mode' needs a value"},
      {{"export", "--mecs"}, "option '--mecs' needs a value"},
      {{"export"}, "missing LOG and OUTPUT"},
      {{"analyze", "--", "x", "--type"}, "unexpected argument '--type'"},
      // Repeated options, whatever their values, and flags given a value.
      {{"analyze", "-o", "a", "-o", "b", "x"}, "option '-o' is given more than once"},
      {{"analyze", "--type=text", "--type", "text", "x"},
       "option '--type' is given more than once"},
      {{"export", "--no-details", "--no-details", "x", "y"},
       "option '--no-details' is given more than once"},
      {{"export", "--no-details=yes", "x", "y"}, "option '--no-details' takes no value"},
      {{"export", "--no-details=", "x", "y"}, "option '--no-details' takes no value"},
      // Options for frames conflict with an export of the data outside frames.
      {{"export", "--mode", "outside", "--mecs", "0A", "x", "y"},
       "option '--mecs' has no effect with --mode outside"},
      {{"export", "--address=0041", "--mode=outside", "x", "y"},
       "option '--address' has no effect with --mode outside"},
      {{"export", "--mode", "outside", "--no-details", "x", "y"},
       "option '--no-details' has no effect with --mode outside"},
  };
  // Every usage error must give kExitUsage, nothing on standard output, and standard error that
  // starts with the program name.
  for (const auto& c : cases) {
    const CliResult r = Cli(c.args);
    const std::string shown = ::testing::PrintToString(c.args);
    EXPECT_EQ(r.status, kExitUsage) << shown;
    EXPECT_EQ(r.out, "") << shown;
    EXPECT_EQ(r.err.rfind("corvanel-cli: ", 0), 0u) << shown;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << shown << r.err;
    // Example: {"export", "--mecs"} expects "Try 'corvanel-cli export --help'.", while {"ANALYZE",
    // "x"} expects "Try 'corvanel-cli --help'." since the command is not recognised.
    const std::string help =
        c.args[0] == "analyze" || c.args[0] == "export" ? c.args[0] + " --help" : "--help";
    EXPECT_NE(r.err.find("\nTry 'corvanel-cli " + help + "'.\n"), std::string::npos) << shown;
  }
}

TEST_F(CliRobustness, AnyByteStringIsAPath) {
  // Blanks, line breaks, bytes that are not UTF-8 or are; "--" ends the options. Control
  // characters show as '?' in the report, so that they cannot forge lines of it.
  for (const std::string name :
       {"with blank.log", "line\nbreak.log", "bad\xff\xfe\x80.log", "t\xe4st \xc3\xa4.log"}) {
    // Each log holds one frame for address 0041, so the analysis counts exactly one frame.
    const std::string log = dir_.Write(name, EncodeFrame(0x0041, Hex("01 00 00 12 34")));
    // The report names the file as PrintableText shows it, so "line\nbreak.log" is looked for with
    // its line break turned into '?'.
    const std::string shown = PrintableText(log);
    // The "--" keeps a path from being parsed as an option.
    const CliResult analysis = Cli({"analyze", "--", log});
    EXPECT_EQ(analysis.status, kExitSuccess) << name;
    EXPECT_EQ(analysis.err, "") << name;
    EXPECT_NE(analysis.out.find("\n*** Results for file " + shown + " ***\n"), std::string::npos)
        << name;
    EXPECT_NE(analysis.out.find("2.1  Total frames analysed: 1\n"), std::string::npos) << name;

    const std::string out = dir_.Path("out " + name).string();
    const CliResult exported = Cli({"export", "--no-details", "--", log, out});
    EXPECT_EQ(exported.status, kExitSuccess) << name;
    EXPECT_EQ(exported.out, "") << name;
    // With --no-details the only output is this note on standard error.
    EXPECT_EQ(exported.err, "corvanel-cli: note: The export wrote 1 frame.\n") << name;
    // The exported file starts with the frame's first byte and its address, 00 41.
    EXPECT_EQ(testing::ReadFile(out).rfind("FE 00 41 ", 0), 0u) << name;

    const std::string report = dir_.Path("report " + name).string();
    EXPECT_EQ(Cli({"analyze", "-o", report, "--", log}).status, kExitSuccess) << name;
    // A report written with -o uses CRLF line ends and starts at its header line, unlike standard
    // output, which uses plain line ends.
    EXPECT_EQ(testing::ReadFile(report).rfind("\r\n*** Results for file " + shown + " ***\r\n", 0),
              0u);
  }
}

TEST_F(CliRobustness, FileNameCannotForgeLines) {
  // A log with one CRC failure, named so that it would add a line saying there is none.
  const std::string log =
      dir_.Write("x\n1.3  Corrupted UECP frames (CRC failure): 0", Hex("FE 00 00 00 00 7B 3E FF"));
  const CliResult r = Cli({"analyze", log});
  EXPECT_EQ(r.status, kExitSuccess);
  std::istringstream lines(r.out);
  int crc_lines = 0;
  for (std::string line; std::getline(lines, line);) {
    // Every line starting with "1.3  " is counted; a line forged by the file name would make the
    // count 2.
    if (line.rfind("1.3  ", 0) == 0) {
      ++crc_lines;
      EXPECT_EQ(line, "1.3  Corrupted UECP frames (CRC failure): 1");
    }
  }
  EXPECT_EQ(crc_lines, 1);
  // The newline in the name shows as '?', so the fake text stays inside the header line, which
  // ends in " ***".
  EXPECT_NE(r.out.find("x?1.3  Corrupted UECP frames (CRC failure): 0 ***\n"), std::string::npos);
  // Usage errors quote arguments the same way.
  EXPECT_EQ(Cli({"analyze", log, "b\nc"}).err,
            "corvanel-cli: unexpected argument 'b?c'\nTry 'corvanel-cli analyze --help'.\n");
}

TEST_F(CliRobustness, FilesThatAreNotRegularOrCannotBeCreated) {
  // A FIFO is a path that exists but is not a regular file.
  ASSERT_EQ(::mkfifo(dir_.Path("fifo").c_str(), 0600), 0);
  // Path("") gives the temporary folder itself, used as a log and as a report path.
  const std::string folder = dir_.Path("").string();
  const std::string missing = dir_.Path("missing/report.txt").string();
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"analyze", dir_.Path("fifo").string()},
       "corvanel-cli: " + dir_.Path("fifo").string() + ": Log file not exists.\nIs a FIFO\n"},
      {{"analyze", "/dev/null"}, "corvanel-cli: /dev/null: Log file not exists.\nIs a device\n"},
      {{"export", folder, dir_.Path("out").string()},
       "corvanel-cli: " + folder + ": Log file not exists.\nIs a directory\n"},
      {{"analyze", "-o", folder, log_},
       "corvanel-cli: Cannot create file " + folder + ": Is a directory\n"},
      {{"analyze", "-o", missing, log_},
       "corvanel-cli: Cannot create file " + missing + ": No such file or directory\n"},
      {{"analyze", "-o", dir_.Path("no\nfolder/r.txt").string(), log_},
       "corvanel-cli: Cannot create file " + dir_.Path("no?folder/r.txt").string() +
           ": No such file or directory\n"},
      {{"analyze", "-o", "/dev/full", log_},
       "corvanel-cli: Cannot write file /dev/full: No space left on device\n"},
      {{"analyze", "-o", log_, log_},
       "corvanel-cli: " + log_ + ": The report file cannot be the log file.\n"},
      {{"export", log_, missing},
       "corvanel-cli: " + missing +
           ": Unable to finish the file processing\nNo such file or directory\n"},
  };
  for (const auto& c : cases) {
    const CliResult r = Cli(c.args);
    const std::string shown = ::testing::PrintToString(c.args);
    // Every case must fail with kExitFailure and print nothing on standard output, the whole error
    // text compared exactly.
    EXPECT_EQ(r.status, kExitFailure) << shown;
    EXPECT_EQ(r.err, c.err) << shown;
    EXPECT_EQ(r.out, "") << shown;
  }
}

TEST_F(CliRobustness, ProcessKeepsStatusOutputAndErrorsApart) {
  using testing::RunCliProcess;
  // A file name with a line break and a byte that is not UTF-8, holding one frame for address 1
  // with no data.
  const std::string odd = dir_.Write("odd\n\xff name.bin", EncodeFrame(1, {}));
  const struct {
    std::vector<std::string> args;
    int status;
    bool prints_report;
    std::string err;
  } cases[] = {
      {{"analyze", log_}, kExitSuccess, true, ""},
      {{"analyze", odd}, kExitSuccess, true, ""},
      {{"analyze", dir_.Path("missing").string()},
       kExitFailure,
       false,
       "corvanel-cli: " + dir_.Path("missing").string() + ": Log file not exists.\n"},
      {{"export", log_, "/dev/full"},
       kExitFailure,
       false,
       "corvanel-cli: /dev/full: Unable to finish the file processing\nNo space left on "
       "device\n"},
      {{"analyze"},
       kExitUsage,
       false,
       "corvanel-cli: missing LOG\nTry 'corvanel-cli analyze --help'.\n"},
      {{"frobnicate", log_},
       kExitUsage,
       false,
       "corvanel-cli: unknown command 'frobnicate'\nTry 'corvanel-cli --help'.\n"},
  };
  for (const auto& c : cases) {
    // Run as a real process so status, standard output and standard error are seen apart, as a
    // shell sees them.
    const auto r = RunCliProcess(c.args);
    const std::string shown = ::testing::PrintToString(c.args);
    EXPECT_EQ(r.status, c.status) << shown;
    EXPECT_EQ(r.err, c.err) << shown;
    // The log is the last argument; for {"analyze"} alone that is "analyze", which no report
    // header names, so prints_report is false.
    EXPECT_EQ(
        r.out.rfind("\n*** Results for file " + PrintableText(c.args.back()) + " ***\n", 0) == 0,
        c.prints_report)
        << shown;
    // A run that prints no report must leave standard output empty.
    if (!c.prints_report) {
      EXPECT_EQ(r.out, "") << shown;
    }
  }
}

// Standard output that cannot be written fails the command, whatever it prints.
TEST_F(CliRobustness, OutputThatCannotBePrintedFails) {
  const struct {
    std::vector<std::string> args;
    const char* what;
  } cases[] = {
      {{"analyze", log_}, "the report"},
      {{"--help"}, "the help"},
      {{"analyze", "--help"}, "the help"},
      {{"--version"}, "the version"},
  };
  for (const auto& c : cases) {
    // Writes to /dev/full fail with ENOSPC, so whatever the command prints to standard output
    // cannot be written.
    const auto r = testing::RunCliProcess(c.args, "/dev/full");
    EXPECT_EQ(r.status, kExitFailure) << c.what;
    // The message names what could not be written, e.g. "cannot write the help to standard
    // output".
    EXPECT_EQ(r.err, std::string("corvanel-cli: cannot write ") + c.what + " to standard output\n");
  }
}

}  // namespace
}  // namespace corvanel
