// watch as a user runs it: a pipe fed in pieces with pauses, a file that grows and shrinks
// while watched, the signals that stop it, periodic reports, and what it refuses. Every
// report is compared with analyze's of the same bytes, and every problem with the listing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.h"
#include "engine/problem_text.h"
#include "run/problem_listing.h"
#include "test_support.h"

namespace corvanel {
namespace {

using testing::ChildResult;
using testing::LiveCliProcess;
using testing::ReadFile;
using testing::RecordingHost;
using testing::RunCliProcess;
using testing::TempDir;

const std::regex kStamp(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d$)");

std::string Sample(const char* name, std::size_t size) {
  return ReadFile(std::string(CORVANEL_SAMPLES) + "/" + name).substr(0, size);
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// What watch printed: the problem lines without their stamps, and the reports.
struct Watched {
  std::vector<std::string> problems;
  std::vector<std::vector<std::string>> reports;
};

Watched ParseText(const std::string& out) {
  Watched watched;
  const std::vector<std::string> lines = SplitLines(out);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    const auto blank = line.find(' ');
    if (blank != std::string::npos && std::regex_match(line.substr(0, blank), kStamp)) {
      watched.problems.push_back(line.substr(blank + 1));
      continue;
    }
    // A report begins with an empty line before its title.
    if (line.empty() && i + 1 < lines.size() && lines[i + 1].starts_with("*** Results")) {
      watched.reports.emplace_back();
    }
    if (watched.reports.empty()) watched.reports.emplace_back();
    watched.reports.back().push_back(line);
  }
  return watched;
}

// What analyze and the listing of problems say of `log`, with `source` as the path.
struct Expected {
  std::vector<std::string> problems;
  std::vector<std::string> report;
};

Expected Analyze(const std::string& log, const std::string& source) {
  TempDir dir;
  const std::string path = dir.Write("log", log);
  struct Lines : ProblemSink {
    explicit Lines(const std::string& source) : source(source) {}
    void TakeProblem(const Problem& p) override { lines.push_back(ProblemLine(source, p)); }
    const std::string& source;
    std::vector<std::string> lines;
  } lines(source);
  RecordingHost host;
  ListProblems(path, LogTypeSelection::Autodetect, host, lines);
  return {lines.lines, SplitLines(RunCliProcess({"analyze", path}).out)};
}

// analyze --json of `log`.
nlohmann::ordered_json AnalyzeJson(const std::string& log) {
  TempDir dir;
  return nlohmann::ordered_json::parse(
      RunCliProcess({"analyze", "--json", dir.Write("log", log)}).out);
}

// The report of a stream is analyze's but for the path and the date.
void ExpectSameReport(const std::vector<std::string>& watched,
                      const std::vector<std::string>& analyzed, const std::string& source) {
  ASSERT_EQ(watched.size(), analyzed.size());
  EXPECT_EQ(watched[1], "*** Results for file " + source + " ***");
  const std::string created = "Created at ";
  EXPECT_EQ(watched[2].substr(0, watched[2].find(created)),
            analyzed[2].substr(0, analyzed[2].find(created)));
  for (std::size_t i = 3; i < watched.size(); ++i) EXPECT_EQ(watched[i], analyzed[i]) << i;
}

TEST(Watch, APipeFedInPiecesWithPausesGivesTheListingAndTheReport) {
  for (const char* name : {"encoder-traffic.bin", "encoder-traffic.txt"}) {
    const std::string log = Sample(name, 30000);
    const Expected expected = Analyze(log, "-");
    ASSERT_GT(expected.problems.size(), 3u);
    LiveCliProcess watch({"watch", "-"});
    std::size_t done = 0;
    // Inside frames, hexadecimal pairs and the block that decides the type.
    for (std::size_t cut : {1, 100, 1111, 2047, 2048, 2049, 3001, 4500}) {
      watch.Write(std::string_view(log).substr(done, cut - done));
      done = cut;
      ::usleep(30000);
    }
    watch.Write(std::string_view(log).substr(done));
    watch.CloseInput();
    const ChildResult result = watch.Wait();
    EXPECT_EQ(result.status, 0) << result.err;
    const Watched watched = ParseText(result.out);
    EXPECT_EQ(watched.problems, expected.problems) << name;
    ASSERT_EQ(watched.reports.size(), 1u) << result.out;
    ExpectSameReport(watched.reports[0], expected.report, "-");
  }
}

TEST(Watch, ProblemsArePrintedAsTheyArrive) {
  const std::string log = Sample("encoder-traffic.bin", 3000);
  const Expected expected = Analyze(log, "-");
  LiveCliProcess watch({"watch", "--type", "binary", "-"});
  watch.Write(log);
  // The stream is still open: the first problem is out all the same.
  EXPECT_TRUE(watch.WaitForOut(expected.problems[0])) << watch.Out();
  watch.CloseInput();
  EXPECT_EQ(watch.Wait().status, 0);
}

TEST(Watch, SigintAndSigtermPrintTheReportOfTheBytesReceived) {
  const struct {
    int signal;
    bool json;
  } cases[] = {{SIGINT, false}, {SIGTERM, false}, {SIGINT, true}, {SIGTERM, true}};
  // Ends inside a frame, which counts as not closed, as in analyze.
  const std::string log = Sample("encoder-traffic.bin", 5000) + "\xFE\x01\x02";
  const Expected expected = Analyze(log, "-");
  for (const auto& c : cases) {
    std::vector<std::string> args{"watch", "-"};
    if (c.json) args.insert(args.begin() + 1, "--json");
    LiveCliProcess watch(args);
    watch.Write(log);
    ASSERT_TRUE(watch.WaitForOut(c.json ? "\"kind\"" : expected.problems[0].c_str()));
    ::usleep(100000);  // the last bytes read too
    watch.Signal(c.signal);
    const ChildResult result = watch.Wait();
    EXPECT_EQ(result.status, 0) << c.signal << result.err;
    if (!c.json) {
      const Watched watched = ParseText(result.out);
      EXPECT_EQ(watched.problems, expected.problems);
      ASSERT_EQ(watched.reports.size(), 1u) << result.out;
      ExpectSameReport(watched.reports[0], expected.report, "-");
      continue;
    }
    // JSON Lines: each problem with its time of arrival and kind, then the report as
    // analyze --json gives it, on one line, told apart by its "frames".
    const std::vector<std::string> lines = SplitLines(result.out);
    ASSERT_EQ(lines.size(), expected.problems.size() + 1);
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
      const nlohmann::ordered_json problem = nlohmann::ordered_json::parse(lines[i]);
      EXPECT_EQ(problem.begin().key(), "rx_time");
      ASSERT_TRUE(std::regex_match(problem.at("rx_time").get<std::string>(), kStamp)) << lines[i];
      EXPECT_NE(expected.problems[i].find(": " + problem.at("kind").get<std::string>() + ": "),
                std::string::npos);
      EXPECT_FALSE(problem.contains("frames")) << lines[i];
    }
    nlohmann::ordered_json report = nlohmann::ordered_json::parse(lines.back());
    EXPECT_FALSE(report.contains("kind"));
    EXPECT_EQ(report.at("log"), "-");
    ASSERT_TRUE(report.at("modified").is_string());
    nlohmann::ordered_json analyzed = AnalyzeJson(log);
    for (auto* object : {&report, &analyzed}) {
      object->erase("log");
      object->erase("modified");
    }
    EXPECT_EQ(report, analyzed);
  }
}

TEST(Watch, EverySecondsPrintsTheReportSoFar) {
  const std::string log = Sample("encoder-traffic.bin", 3000);
  LiveCliProcess watch({"watch", "--every", "0.2", "-"});
  watch.Write(log);
  ::usleep(1500000);
  watch.CloseInput();
  const ChildResult result = watch.Wait();
  EXPECT_EQ(result.status, 0);
  const Watched watched = ParseText(result.out);
  ASSERT_GE(watched.reports.size(), 3u) << result.out;
  // The periodic reports hold the figures so far; the last one those of the whole stream.
  ExpectSameReport(watched.reports.back(), Analyze(log, "-").report, "-");
  EXPECT_EQ(watched.reports[watched.reports.size() - 2][2].substr(0, 60),
            watched.reports.back()[2].substr(0, 60));
}

TEST(Watch, AFileIsFollowedAsItGrowsAndFromItsNewEndWhenItShrinks) {
  TempDir dir;
  const std::string path = dir.Path("growing").string();
  const std::string log = Sample("encoder-traffic.bin", 6000);
  const Expected whole = Analyze(log, path);
  auto append = [&](std::string_view bytes) {
    std::ofstream(path, std::ios::binary | std::ios::app) << bytes;
  };
  append(log.substr(0, 3000));
  LiveCliProcess watch({"watch", path});
  ASSERT_TRUE(watch.WaitForOut(whole.problems[0])) << watch.Err();
  append(log.substr(3000));
  // The last problem before the end, which only the end would reveal.
  ASSERT_TRUE(watch.WaitForOut(whole.problems[whole.problems.size() - 2])) << watch.Out();
  std::filesystem::resize_file(path, 1000);
  EXPECT_TRUE(watch.WaitForErr(path + " shrank from 6000 to 1000 bytes")) << watch.Err();
  // A CRC failure appended after the cut: read from the new end, placed in the stream.
  append(std::string("\xFE\x00\x00\x00\x00\x7B\x3E\xFF", 8));
  EXPECT_TRUE(watch.WaitForOut(path + ": offset 6000 (0x1770): crc:")) << watch.Out();
  watch.Signal(SIGTERM);
  const ChildResult result = watch.Wait();
  EXPECT_EQ(result.status, 0);
  const Watched watched = ParseText(result.out);
  ASSERT_EQ(watched.reports.size(), 1u);
  EXPECT_NE(watched.reports[0][2].find("File size: 6008 bytes."), std::string::npos);
}

// A FIFO is waited on until a writer comes, and ends when the writer leaves.
TEST(Watch, AFifoEndsWithItsWriter) {
  TempDir dir;
  const std::string path = dir.Path("fifo").string();
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  const std::string log = Sample("encoder-traffic.txt", 30000);
  LiveCliProcess watch({"watch", path});
  ::usleep(200000);
  // Still there with no writer: a writer that does not wait finds it reading (once it has
  // started).
  int writer = -1;
  for (int i = 0; i < 2000 && writer < 0; ++i) {
    writer = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
    if (writer < 0) ::usleep(10000);
  }
  ASSERT_GE(writer, 0) << std::strerror(errno);
  ::fcntl(writer, F_SETFL, 0);
  ASSERT_EQ(::write(writer, log.data(), log.size()), static_cast<ssize_t>(log.size()));
  ::close(writer);
  const ChildResult result = watch.Wait();
  EXPECT_EQ(result.status, 0) << result.err;
  const Watched watched = ParseText(result.out);
  ASSERT_EQ(watched.reports.size(), 1u) << result.out;
  ExpectSameReport(watched.reports[0], Analyze(log, path).report, path);
}

TEST(Watch, RefusesWhatItCannotWatch) {
  TempDir dir;
  const struct {
    std::vector<std::string> args;
    int status;
    std::string err;
  } cases[] = {
      {{"watch", "--every", "0", "-"}, 2, "--every must be a number of seconds above 0, not '0'"},
      {{"watch", "--every", "1s", "-"}, 2, "not '1s'"},
      {{"watch", "--every", "1", "--every", "2", "-"}, 2, "given more than once"},
      {{"watch"}, 2, "missing SOURCE"},
      {{"watch", dir.Path("none").string()},
       1,
       "corvanel-cli: " + dir.Path("none").string() + ": Log file not exists.\n"},
      {{"watch", dir.Path("").string()},
       1,
       "corvanel-cli: " + dir.Path("").string() +
           ": not a stream, a character device or a regular file\n"},
  };
  for (const auto& c : cases) {
    const ChildResult result = RunCliProcess(c.args);
    EXPECT_EQ(result.status, c.status) << c.args.back() << result.err;
    EXPECT_NE(result.err.find(c.err), std::string::npos) << result.err;
  }
  // An empty stream: an empty report.
  const ChildResult empty = RunCliProcess({"watch", "-"});
  EXPECT_EQ(empty.status, 0);
  EXPECT_NE(empty.out.find("File size: 0 bytes."), std::string::npos) << empty.out;
}

// A log of a mebibyte through a pipe in random pieces: the report is analyze's.
TEST(Watch, NothingIsLostInRandomPieces) {
  for (const char* name : {"encoder-traffic.bin", "encoder-traffic.txt"}) {
    std::string one;
    for (int i = 0; i < 16; ++i) one += Sample(name, 1 << 20);
    const Expected expected = Analyze(one, "-");
    LiveCliProcess watch({"watch", "-"});
    std::mt19937 random(3);
    for (std::size_t done = 0; done < one.size();) {
      const std::size_t piece = std::min<std::size_t>(1 + random() % 70000, one.size() - done);
      watch.Write(std::string_view(one).substr(done, piece));
      done += piece;
    }
    watch.CloseInput();
    const ChildResult result = watch.Wait();
    EXPECT_EQ(result.status, 0);
    const Watched watched = ParseText(result.out);
    EXPECT_EQ(watched.problems, expected.problems);
    ASSERT_EQ(watched.reports.size(), 1u);
    ExpectSameReport(watched.reports[0], expected.report, "-");
  }
}

}  // namespace
}  // namespace corvanel
