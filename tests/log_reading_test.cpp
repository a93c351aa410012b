/*
 * Checks that reading a log in segments on worker threads gives the same figures, progress gauge
 * and export output as one pass, which Read asks for with zero workers. Read opens a file through
 * the POSIX file system, runs ReadLog with the type autodetected and gathers what the run produced
 * into an Outcome. ExpectSameFigures then compares two Outcomes field by field. Large binary and
 * text logs, built from seeded random patterns, make the segment borders fall inside frames,
 * stuffing and text pairs. Further tests cover a read failure part way through the log and how
 * AddFigures adds up address counts.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/frame_assembler.h"
#include "engine/run_stats.h"
#include "run/log_reading.h"
#include "test_support.h"
#include "uecp/frame.h"
#include "util/number_text.h"

namespace corvanel {
namespace {

struct Outcome {
  // Kept on the heap through a unique pointer, so an Outcome is returned and moved without copying
  // the figures.
  std::unique_ptr<RunStats> stats = std::make_unique<RunStats>();
  std::vector<int> gauge;
  std::string output;  // what an export wrote
};

// An analysis plan passes no output stream, so output stays empty; every other mode exports into a
// RecordBuffer whose contents are kept. Segment sizes are derived from the plan.
Outcome Read(const std::string& path, unsigned workers, const AssemblyPlan& plan = {}) {
  Outcome outcome;
  auto log = PosixFileSystem().OpenLog(path);
  outcome.stats->LogFileSize = log.size;
  testing::RecordingHost host;
  RecordBuffer output;
  ReadLog(*log.reader, LogTypeSelection::Autodetect, plan,
          plan.Mode == kAnalysis ? nullptr : &output, *outcome.stats, host, workers,
          SegmentSizes::For(plan));
  outcome.gauge = host.gauge;
  outcome.output = output.Contents();
  return outcome;
}

void ExpectSameFigures(const Outcome& a, const Outcome& b, unsigned workers) {
  const RunStats& x = *a.stats;
  const RunStats& y = *b.stats;
  // Each check streams the worker count, so a failure shows which segmented run disagreed.
  EXPECT_EQ(x.GoodFrames, y.GoodFrames) << workers;
  EXPECT_EQ(x.Faults, y.Faults) << workers;
  EXPECT_EQ(x.OutsideBytes, y.OutsideBytes) << workers;
  EXPECT_EQ(x.TotalElements, y.TotalElements) << workers;
  EXPECT_EQ(x.LongestFrame, y.LongestFrame) << workers;
  EXPECT_EQ(x.MaxElementsPerFrame, y.MaxElementsPerFrame) << workers;
  EXPECT_EQ(x.MecCounts, y.MecCounts) << workers;
  EXPECT_EQ(x.AddressCounts, y.AddressCounts) << workers;
  EXPECT_EQ(x.LogIsBinary, y.LogIsBinary) << workers;
  // The progress steps the host recorded must match too, not only the final figures.
  EXPECT_EQ(a.gauge, b.gauge) << workers;
}

// About 40 MiB: large enough to be read in segments.
constexpr std::size_t kLargeLog = 40u << 20;

// Frames, stuffing, stray escapes, start and stop bytes in every order, so that the
// segments begin in all kinds of places.
std::vector<std::uint8_t> LargeBinaryLog() {
  // A fixed seed makes every run build the same log.
  std::mt19937 random(17);
  std::vector<std::uint8_t> pattern;
  // The pattern grows to about 1 MiB. A third of the steps append an encoded frame with 0 to 39
  // random message bytes and one of the address words 0 to 3. The rest append one byte from a set
  // that mixes escape, start and stop bytes among plain ones.
  while (pattern.size() < (1u << 20)) {
    if (random() % 3 == 0) {
      std::vector<std::uint8_t> message(random() % 40);
      for (auto& b : message) b = static_cast<std::uint8_t>(random());
      const auto frame = testing::EncodeFrame(static_cast<std::uint16_t>(random() % 4), message);
      pattern.insert(pattern.end(), frame.begin(), frame.end());
    } else {
      const std::uint8_t bytes[] = {0xFD, 0xFE, 0xFF, 0x00, 0x01, 0x02, 0x0A, 0x41};
      pattern.push_back(bytes[random() % std::size(bytes)]);
    }
  }
  std::vector<std::uint8_t> log;
  while (log.size() < kLargeLog)
    log.insert(log.end(), pattern.begin(), pattern.end() - random() % 1000);
  log.push_back(0xFE);  // a frame open at the end
  return log;
}

// Pairs among every kind of delimiter, including FE right after digits, letters and
// delimiters, and frames continued over lines.
std::string LargeTextLog() {
  std::mt19937 random(23);
  // FE appears four times, so start pairs are common among digits, letters, spaces, CR LF and
  // punctuation delimiters.
  const std::string alphabet = "0123456789ABCDEF  FE FE FE\r\n,;[]()<>\"xa:.";
  std::string pattern(1u << 20, ' ');
  for (char& ch : pattern) ch = alphabet[random() % alphabet.size()];
  // Each good line starts with CR LF and a time, followed by the frame's bytes as pairs, each with
  // a space after it. The line overwrites the pattern at a random place bounded so that it fits,
  // and later lines may overwrite earlier ones.
  for (int i = 0; i < 2000; ++i) {  // some good frames too
    std::string line = "\r\n12:00:00 ";
    for (std::uint8_t b : testing::EncodeFrame(0x0041, {0x01, 0x00, 0x00, 0x12, 0x34})) {
      AppendHex2(line, b);
      line += ' ';
    }
    pattern.replace(random() % (pattern.size() - line.size()), line.size(), line);
  }
  // Each copy drops a random prefix of 0 to 999 characters, so copies start inside pairs and
  // lines.
  std::string log;
  while (log.size() < kLargeLog) log += pattern.substr(random() % 1000);
  return log;
}

TEST(LogReading, SegmentsOfABinaryLogAddUpToOnePass) {
  testing::TempDir dir;
  const std::string path = dir.Write("large.bin", LargeBinaryLog());
  // Zero workers is the one-pass reading that the segmented runs are measured against.
  const Outcome one_pass = Read(path, 0);
  EXPECT_TRUE(one_pass.stats->LogIsBinary);
  EXPECT_GT(one_pass.stats->Faults[Fault::UnclosedFrames], 0);  // one at the end among them
  // The lower bound makes sure the comparison covers many decoded frames, not a log that decodes
  // to almost nothing.
  EXPECT_GT(one_pass.stats->GoodFrames, 100000);
  for (unsigned workers : {1u, 2u, 3u, 8u})
    ExpectSameFigures(Read(path, workers), one_pass, workers);
}

TEST(LogReading, SegmentsOfATextLogAddUpToOnePass) {
  testing::TempDir dir;
  const std::string path = dir.Write("large.txt", LargeTextLog());
  const Outcome one_pass = Read(path, 0);
  EXPECT_FALSE(one_pass.stats->LogIsBinary);
  // The threshold is lower than for the binary log because good text frames are only the 2000
  // lines planted in each pattern copy.
  EXPECT_GT(one_pass.stats->GoodFrames, 1000);
  for (unsigned workers : {1u, 2u, 3u, 8u})
    ExpectSameFigures(Read(path, workers), one_pass, workers);
}

TEST(LogReading, ExportsInSegmentsWriteWhatOnePassWrites) {
  testing::TempDir dir;
  const std::vector<std::string> paths = {dir.Write("large.bin", LargeBinaryLog()),
                                          dir.Write("large.txt", LargeTextLog())};
  // There are four plans: frames with stuffing kept and no details, frames with stuffing removed,
  // the same filtered to element codes 01 and 0A, and the bytes outside frames.
  AssemblyPlan keep{kFramesKeepStuffing, {}};
  keep.Export.IncludeDetails = false;
  AssemblyPlan filtered{kFramesRemoveStuffing, {}};
  filtered.Export.FilterMecs = true;
  filtered.Export.MecText = "01,0A";
  const std::vector<AssemblyPlan> plans = {
      keep, {kFramesRemoveStuffing, {}}, filtered, {kOutsideData, {}}};
  for (const std::string& path : paths) {
    for (const AssemblyPlan& plan : plans) {
      const Outcome one_pass = Read(path, 0, plan);
      // Every plan must write something, or the byte comparison below would prove nothing.
      EXPECT_FALSE(one_pass.output.empty()) << path << " mode " << plan.Mode;
      const unsigned workers = 3;
      // FirstDifference is empty only for identical outputs; otherwise it gives the first
      // differing line, which keeps the failure readable.
      const Outcome segmented = Read(path, workers, plan);
      EXPECT_EQ(testing::FirstDifference(segmented.output, one_pass.output), "")
          << path << " mode " << plan.Mode;
      ExpectSameFigures(segmented, one_pass, workers);
    }
  }
}

TEST(LogReading, ReadFailureInALaterSegmentStopsThereAsInOnePass) {
  // One valid frame is repeated to 40 MiB, so the number of good frames follows from where reading
  // fails.
  std::vector<std::uint8_t> log;
  const auto frame = testing::EncodeFrame(0x0041, {0x01, 0x00, 0x00, 0x12, 0x34});
  while (log.size() < kLargeLog) log.insert(log.end(), frame.begin(), frame.end());
  testing::TempDir dir;
  const std::string path = dir.Write("large.bin", log);
  // One failure falls in the first block and one 30 MiB in, which lies in a later segment when
  // workers are used. Every worker count, one pass included, must throw FileError and stop at the
  // same place.
  for (std::int64_t fail_at : {std::int64_t{1000}, std::int64_t{30} << 20}) {
    for (unsigned workers : {0u, 1u, 2u, 4u}) {
      testing::FaultyFileSystem files;
      files.fail_read_at = fail_at;
      auto log = files.OpenLog(path);
      // The expected count rounds fail_at down to the start of its 2048-byte block and divides by
      // the frame size. At 1000 that start is 0, so no frame counts. 30 MiB is already a multiple
      // of 2048.
      RunStats stats;
      stats.LogFileSize = log.size;
      testing::RecordingHost host;
      EXPECT_THROW(ReadLog(*log.reader, LogTypeSelection::Binary, AssemblyPlan{}, nullptr, stats,
                           host, workers, SegmentSizes{}),
                   FileError);
      // Every frame wholly inside the blocks before the failing one counts.
      EXPECT_EQ(stats.GoodFrames, fail_at / 2048 * 2048 / static_cast<std::int64_t>(frame.size()))
          << workers;
    }
  }
}

// The figures of segments are added up and their memory reused for later segments: the
// address counts must come out right whatever blocks of addresses each segment used.
TEST(LogReading, AddressCountsAddAndReassignAcrossBlocks) {
  // part takes each segment's figures in turn and is reset by assigning no_figures, a default
  // RunStats, so its memory is reused as in segmented reading.
  auto total = std::make_unique<RunStats>();
  auto part = std::make_unique<RunStats>();
  const auto no_figures = std::make_unique<const RunStats>();
  // The addresses sit at both ends of the range and on either side of 0x0400. They repeat within
  // and across segments, and one segment is empty.
  const std::vector<std::vector<std::uint16_t>> segments = {
      {0x0041, 0x0041, 0xFFFF}, {0x0400, 0x0041}, {}, {0x03FF, 0x8000, 0x8000}};
  std::map<std::uint16_t, std::int64_t> expected;
  for (const auto& addresses : segments) {
    *part = *no_figures;
    for (std::uint16_t address : addresses) {
      ++part->AddressCounts[address];
      ++expected[address];
    }
    // AddFigures adds part into total, while expected keeps the same tallies independently.
    AddFigures(*total, *part);
  }
  // Every address word is checked, with zero expected for those never seen. ASSERT stops at the
  // first mismatch instead of reporting thousands.
  for (std::size_t word = 0; word < total->AddressCounts.size(); ++word) {
    const auto found = expected.find(static_cast<std::uint16_t>(word));
    ASSERT_EQ(total->AddressCounts[word], found == expected.end() ? 0 : found->second) << word;
  }
  *part = *total;
  // Copying total into part, then resetting part, must carry the address counts over exactly in
  // each direction.
  EXPECT_EQ(part->AddressCounts, total->AddressCounts);
  *part = *no_figures;
  EXPECT_EQ(part->AddressCounts, no_figures->AddressCounts);
}

}  // namespace
}  // namespace corvanel
