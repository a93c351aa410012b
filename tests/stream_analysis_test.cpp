// The analysis of a stream: whatever the pieces the bytes come in, the problems, their
// places and the figures are those of the same bytes read from a file.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/problem_text.h"
#include "run/problem_listing.h"
#include "run/stream_analysis.h"
#include "test_support.h"
#include "util/number_text.h"

namespace corvanel {
namespace {

using testing::Bytes;
using testing::EncodeFrame;
using testing::Hex;
using testing::ProblemSoup;
using testing::RecordingHost;
using testing::TempDir;

// Turns each problem into one string: its ProblemLine text under the file name "LOG", then its
// JSON. Comparing two such vectors checks both renderings and the order in which the problems
// arrive.
class Lines : public ProblemSink {
 public:
  void TakeProblem(const Problem& problem) override {
    lines.push_back(ProblemLine("LOG", problem) + " " + ProblemJson(problem).dump());
  }
  std::vector<std::string> lines;
};

// What one run produced: the problem lines in arrival order and the final figures.
struct Result {
  std::vector<std::string> lines;
  RunStats stats;
};

// The reference run: the log is written to a temporary file and analysed by ListProblems, and
// every stream run below must match it.
Result FromFile(const std::string& log, LogTypeSelection type) {
  TempDir dir;
  RecordingHost host;
  Lines sink;
  const std::unique_ptr<RunStats> stats = ListProblems(dir.Write("log", log), type, host, sink);
  return {sink.lines, *stats};
}

// The stream cut before each offset in `cuts`.
Result FromStream(const std::string& log, LogTypeSelection type, std::time_t date,
                  const std::vector<std::size_t>& cuts) {
  Lines sink;
  // The stream gets the file run's LogFileDate as its date (see the callers), so the date in the
  // figures can compare equal.
  StreamAnalysis stream(type, sink, date);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(log.data());
  std::size_t done = 0;
  // `cuts` must be ascending and no larger than the log. For a 10-byte log with cuts {4}, the
  // stream is fed bytes 0–3, then bytes 4–9, and a cut equal to the previous one feeds an empty
  // piece.
  for (std::size_t cut : cuts) {
    stream.Feed(bytes + done, cut - done);
    done = cut;
  }
  stream.Feed(bytes + done, log.size() - done);
  // End is needed: a frame still open is counted as unclosed only here, as the test below shows.
  stream.End();
  // Received counts every byte fed, whatever the pieces.
  EXPECT_EQ(stream.Received(), static_cast<std::int64_t>(log.size()));
  return {sink.lines, stream.Figures()};
}

TEST(StreamAnalysis, AnySplitGivesTheProblemsAndFiguresOfTheFile) {
  const struct {
    const char* name;
    std::string log;
    LogTypeSelection type;
  } cases[] = {
      {"binary", ProblemSoup(1, 400, false), LogTypeSelection::Autodetect},
      {"binary ending in an open frame", ProblemSoup(2, 300, false) + "\xFE\x01\x02",
       LogTypeSelection::Autodetect},
      // Detected on the first 2048 bytes, with lines and columns across the pieces.
      {"text past the detection block", ProblemSoup(3, 2600, true), LogTypeSelection::Autodetect},
      // Detected only at the end of the stream.
      {"text shorter than the detection block", ProblemSoup(4, 500, true) + "FE 00",
       LogTypeSelection::Autodetect},
      {"text forced", ProblemSoup(5, 300, true), LogTypeSelection::Text},
      {"binary forced on text", ProblemSoup(6, 300, true), LogTypeSelection::Binary},
      {"empty", "", LogTypeSelection::Autodetect},
      {"empty, text forced", "", LogTypeSelection::Text},
  };
  for (const auto& c : cases) {
    const Result file = FromFile(c.log, c.type);
    // Keeps a case from passing while it proves nothing: a log of more than 100 bytes must yield
    // problems from the file.
    ASSERT_FALSE(c.log.size() > 100 && file.lines.empty()) << c.name;
    // Cut 0 and cut == size feed the whole log in one piece with an empty piece before or after
    // it, so empty feeds are covered as well.
    for (std::size_t cut = 0; cut <= c.log.size(); ++cut) {
      const Result stream = FromStream(c.log, c.type, file.stats.LogFileDate, {cut});
      ASSERT_EQ(stream.lines, file.lines) << c.name << ", cut at " << cut;
      ASSERT_EQ(stream.stats, file.stats) << c.name << ", cut at " << cut;
    }
    // Cuts at 1..size-1 feed one byte per call; an empty log gets no cuts and one empty feed.
    std::vector<std::size_t> every_byte;
    for (std::size_t cut = 1; cut < c.log.size(); ++cut) every_byte.push_back(cut);
    const Result bytewise = FromStream(c.log, c.type, file.stats.LogFileDate, every_byte);
    EXPECT_EQ(bytewise.lines, file.lines) << c.name << ", byte by byte";
    EXPECT_EQ(bytewise.stats, file.stats) << c.name << ", byte by byte";
  }
}

TEST(StreamAnalysis, ProblemsComeAsTheirBytesArriveAndFiguresGrow) {
  Lines sink;
  StreamAnalysis stream(LogTypeSelection::Binary, sink, 0);
  const std::vector<std::uint8_t> good = EncodeFrame(1, {});
  const std::string log = Bytes(good) + Bytes(Hex("FE 00 00 00 00 7B 3E FF FE 01"));
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(log.data());
  stream.Feed(bytes, good.size() + 7);  // the bad frame before its stop byte
  EXPECT_TRUE(sink.lines.empty());
  // Figures grow as frames complete, not only at End.
  EXPECT_EQ(stream.Figures().GoodFrames, 1);
  // The last three bytes close the bad frame, which is then reported at once, and open a frame
  // that is left open.
  stream.Feed(bytes + good.size() + 7, 3);
  ASSERT_EQ(sink.lines.size(), 1u);
  EXPECT_EQ(stream.Figures().Faults[Fault::CrcFailures], 1);
  // LogFileSize follows the bytes received so far.
  EXPECT_EQ(stream.Figures().LogFileSize, static_cast<std::int64_t>(log.size()));
  EXPECT_EQ(stream.Figures().Faults[Fault::UnclosedFrames], 0);  // it may still close
  stream.End();
  EXPECT_EQ(stream.Figures().Faults[Fault::UnclosedFrames], 1);
  ASSERT_EQ(sink.lines.size(), 2u);
}

TEST(StreamAnalysis, AutodetectionWaitsForTheFirstBlock) {
  Lines sink;
  StreamAnalysis stream(LogTypeSelection::Autodetect, sink, 0);
  // A binary frame in the first bytes, then text: only the whole block decides.
  const std::string log = "FE 00 00 00 00 7B 3E FF\n" + std::string(3000, ' ');
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(log.data());
  // One byte short of the detection block, the type is not decided yet, so nothing is reported
  // even though the bytes already begin like a frame.
  stream.Feed(bytes, kDetectionBlockSize - 1);
  EXPECT_TRUE(sink.lines.empty());
  EXPECT_EQ(stream.Figures().Faults[Fault::CrcFailures], 0);
  stream.Feed(bytes + kDetectionBlockSize - 1, log.size() - (kDetectionBlockSize - 1));
  EXPECT_FALSE(stream.Figures().LogIsBinary);
  ASSERT_EQ(sink.lines.size(), 1u);
  EXPECT_EQ(sink.lines[0].substr(0, 16), "LOG:1:1: crc: CR");
}

}  // namespace
}  // namespace corvanel
