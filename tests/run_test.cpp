#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <limits>

#include <numeric>
#include <random>

#include "engine/frame_assembler.h"
#include "engine/report.h"
#include "run/progress_rule.h"
#include "run/run.h"
#include "test_support.h"
#include "util/number_text.h"

namespace corvanel {
namespace {

using testing::EncodeFrame;
using testing::Hex;
using testing::RecordingHost;
using testing::TempDir;

RecordingHost AnalyzeLog(const std::string& path, FileSystem& files = PosixFileSystem(),
                         LogTypeSelection type = LogTypeSelection::Autodetect) {
  RunInputs inputs;
  inputs.LogPath = path;
  inputs.LogType = type;
  RecordingHost host;
  ProcessUECP(inputs, host, files, RegionalSettings::Classic());
  return host;
}

RecordingHost ExportLog(const std::string& path, ExportMode mode, const std::string& export_path,
                        FileSystem& files) {
  RunInputs inputs;
  inputs.LogPath = path;
  inputs.Mode = mode;
  inputs.ExportPath = export_path;
  RecordingHost host;
  ProcessUECP(inputs, host, files, RegionalSettings::Classic());
  return host;
}

std::vector<int> Ascending(int from, int to) {
  std::vector<int> values(to - from + 1);
  std::iota(values.begin(), values.end(), from);
  return values;
}

TEST(Run, EntryChecksStopBeforeAnythingIsRead) {
  TempDir dir;
  ASSERT_EQ(::mkfifo(dir.Path("fifo").c_str(), 0600), 0);
  const struct {
    std::string path;
    const char* message;
  } cases[] = {
      {"", "No log file opened."},
      {dir.Path("missing.log").string(), "Log file not exists."},
      {dir.Path("").string(), "Log file not exists."},  // a folder
      {dir.Path("fifo").string(), "Log file not exists."},
      {"/dev/zero", "Log file not exists."},
  };
  for (const auto& c : cases) {
    const RecordingHost host = AnalyzeLog(c.path);
    EXPECT_EQ(host.errors, std::vector<std::string>{c.message}) << c.path;
    EXPECT_TRUE(host.lines.empty()) << c.path;
    EXPECT_EQ(host.gauge, std::vector<int>{0}) << c.path;
    EXPECT_EQ(host.repaints, 1);
  }
}

TEST(Run, LogIsJudgedAsOpened) {
  // The log's path is taken by something else right before the run opens it: what was
  // opened decides, and no export file is made.
  TempDir dir;
  ASSERT_EQ(::mkfifo(dir.Path("fifo").c_str(), 0600), 0);
  std::filesystem::create_directory(dir.Path("folder"));
  const std::string log = dir.Path("capture.log").string();
  for (const std::string& other : {std::string("/dev/null"), std::string("/dev/zero"),
                                   dir.Path("fifo").string(), dir.Path("folder").string()}) {
    for (ExportMode mode : {kAnalysis, kFramesRemoveStuffing}) {
      std::filesystem::remove(log);  // the link of the case before
      dir.Write("capture.log", EncodeFrame(1, {}));
      dir.Write("export.txt", "previous");
      testing::FaultyFileSystem files;
      files.before_open = [&] {
        std::filesystem::remove(log);
        std::filesystem::create_symlink(other, log);
      };
      // Should a device be read after all, it ends instead of going on for ever.
      files.before_read = [](std::int64_t offset) {
        if (offset > (1 << 20)) throw FileError("read on and on");
      };
      const RecordingHost host = ExportLog(log, mode, dir.Path("export.txt").string(), files);
      EXPECT_EQ(host.errors, std::vector<std::string>{"Log file not exists."}) << other << mode;
      EXPECT_TRUE(host.lines.empty()) << other;
      EXPECT_EQ(host.gauge, std::vector<int>{0}) << other;
      EXPECT_EQ(testing::ReadFile(dir.Path("export.txt").string()), "previous") << other;
      EXPECT_EQ(testing::FolderNames(dir.Path("")),
                (std::vector<std::string>{"capture.log", "export.txt", "fifo", "folder"}));
    }
  }
}

TEST(Run, SizeAndDateAreThoseOfTheFileOpened) {
  TempDir dir;
  const std::string first = dir.Write("first.log", std::string(1000, 'x'));
  const std::string second = dir.Write("second.log", std::string(3000, 'y'));
  const struct timespec first_time[2] = {{1600000000, 0}, {1600000000, 0}};
  const struct timespec second_time[2] = {{1700000000, 0}, {1700000000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, first.c_str(), first_time, 0), 0);
  ASSERT_EQ(::utimensat(AT_FDCWD, second.c_str(), second_time, 0), 0);
  const std::string second_facts = AnalyzeLog(second).Item("Opening as ");
  ASSERT_NE(AnalyzeLog(first).Item("Opening as "), second_facts);
  // The second takes the first's place right before the run opens it.
  testing::FaultyFileSystem files;
  files.before_open = [&] { std::filesystem::rename(second, first); };
  EXPECT_EQ(AnalyzeLog(first, files).Item("Opening as "), second_facts);
}

TEST(Run, GaugePositionsFollowTheLogSize) {
  TempDir dir;
  const struct {
    std::size_t size;
    std::vector<int> moves;  // after the initial 0, before the final 100
  } cases[] = {
      {0, {}},
      {40, Ascending(1, 40)},
      {150, Ascending(1, 100)},
      {1000, Ascending(1, 100)},
  };
  for (const auto& c : cases) {
    const RecordingHost host = AnalyzeLog(dir.Write("log", std::string(c.size, 'x')));
    std::vector<int> expected{0};
    expected.insert(expected.end(), c.moves.begin(), c.moves.end());
    expected.push_back(100);
    EXPECT_EQ(host.gauge, expected) << c.size << " bytes";
  }
}

// The bytes on which the gauge moves, for a log of `size` bytes.
std::vector<std::int64_t> MovingBytes(std::int64_t size) {
  struct Recorder : RecordingHost {
    std::int64_t* at;
    std::vector<std::int64_t>* moves;
    void SetGauge(int) override { moves->push_back(*at); }
  } host;
  std::vector<std::int64_t> moves;
  std::int64_t at = 0;
  host.at = &at;
  host.moves = &moves;
  ProgressRule rule(size, host);
  while (at < size) {
    const std::int64_t count = std::min(rule.Advance(), size - at);
    rule.Consumed(count);
    at += count;
  }
  for (auto& byte : moves) ++byte;  // 1-based number of the byte that moved it
  return moves;
}

TEST(ProgressRule, MovesOnTheFirstByteOfEveryStep) {
  const std::int64_t huge = 5LL << 30;  // 64-bit arithmetic
  // The largest sizes there are move by the same rule, to their last byte.
  const std::int64_t largest = std::numeric_limits<std::int64_t>::max();
  const std::int64_t round = largest / 100 * 100;
  const struct {
    std::int64_t size;
    std::vector<std::int64_t> first;  // the bytes of the first three moves
    std::size_t moves;
    std::int64_t last;  // the byte of the last move
  } cases[] = {
      {1, {1}, 1, 1},
      {40, {1, 2, 3}, 40, 40},  // under 100 bytes: every byte
      {99, {1, 2, 3}, 99, 99},
      {100, {1, 2, 3}, 100, 100},  // step 1
      {150, {1, 2, 3}, 100, 100},  // held at 100 from byte 100 on
      {199, {1, 2, 3}, 100, 100},
      {200, {1, 3, 5}, 100, 199},  // step 2
      {1000, {1, 11, 21}, 100, 991},
      {huge, {1, huge / 100 + 1, 2 * (huge / 100) + 1}, 100, 99 * (huge / 100) + 1},
      {largest, {1, largest / 100 + 1, 2 * (largest / 100) + 1}, 100, 99 * (largest / 100) + 1},
      {round, {1, round / 100 + 1, 2 * (round / 100) + 1}, 100, 99 * (round / 100) + 1},
  };
  for (const auto& c : cases) {
    const std::vector<std::int64_t> moves = MovingBytes(c.size);
    ASSERT_EQ(moves.size(), c.moves) << c.size;
    EXPECT_EQ(std::vector<std::int64_t>(moves.begin(), moves.begin() + c.first.size()), c.first)
        << c.size;
    EXPECT_EQ(moves.back(), c.last) << c.size;
  }
}

// Where a failed read stops the run shows how far the gauge went: it moves before the
// byte that is due, so the bytes read decide the last position exactly.
TEST(Run, GaugeStopsWhereTheReadingStopped) {
  TempDir dir;
  const struct {
    std::int64_t size;
    std::int64_t fail_at;  // the first byte that cannot be read
    int last;
  } cases[] = {
      {204700, 2048, 2},  // step 2047: moves at bytes 1 and 2048
      {204800, 2048, 1},  // step 2048: the next move is due at byte 2049
      {204800, 4096, 2},  // ... and made there
  };
  for (const auto& c : cases) {
    testing::FaultyFileSystem files;
    files.fail_read_at = c.fail_at;
    const RecordingHost host =
        AnalyzeLog(dir.Write("log", std::string(static_cast<std::size_t>(c.size), 'x')), files);
    EXPECT_EQ(host.errors.size(), 1u);
    EXPECT_EQ(host.gauge.back(), c.last) << c.size << " bytes, failing at " << c.fail_at;
  }
}

TEST(Run, EmptyLogReportsBinaryAndZero) {
  TempDir dir;
  const RecordingHost host =
      AnalyzeLog(dir.Write("empty.log", ""), PosixFileSystem(), LogTypeSelection::Text);
  EXPECT_TRUE(host.errors.empty());
  EXPECT_EQ(host.Item("Opening as ").rfind("binary file. File size: 0 bytes. Created at ", 0), 0u);
  EXPECT_EQ(host.Item("TOTAL UECP FRAMES: "), "0");
}

// A log of many frames, some of them stuffed, with faults between them.
std::vector<std::uint8_t> TrafficLog(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<std::uint8_t> log;
  while (log.size() < size) {
    std::vector<std::uint8_t> message(random() % 60);
    for (auto& b : message) b = static_cast<std::uint8_t>(random());
    const auto frame = EncodeFrame(static_cast<std::uint16_t>(random() % 8), message);
    log.insert(log.end(), frame.begin(), frame.end());
    if (random() % 7 == 0) log.push_back(static_cast<std::uint8_t>(0xFD + random() % 3));
  }
  return log;
}

// The report that the figures of `log`, fed to one assembler at once, give for the file
// at `path` of `size` bytes.
std::vector<std::string> ReportOfFigures(const std::vector<std::uint8_t>& log,
                                         const std::string& path, std::size_t size, bool binary) {
  RunStats stats = testing::Assemble(log);
  stats.LogFileSize = static_cast<std::int64_t>(size);
  stats.LogIsBinary = binary;
  stats.LogFileDate = PosixFileSystem().OpenLog(path).modified;
  RecordingHost host;
  AppendReport(stats, path, RegionalSettings::Classic(), host);
  return host.lines;
}

TEST(Run, ChunkAndBlockBoundariesAreInvisible) {
  TempDir dir;
  const auto log = TrafficLog(700000, 5);  // several read chunks
  const std::string path = dir.Write("big.bin", log);
  const RecordingHost host = AnalyzeLog(path);
  EXPECT_EQ(host.lines, ReportOfFigures(log, path, log.size(), true));
  EXPECT_GT(host.lines.size(), 27u);
}

TEST(Run, TextLogLargerThanAChunkDecodesLikeOneStream) {
  TempDir dir;
  const auto log = TrafficLog(150000, 6);
  std::string text;
  for (std::size_t i = 0; i < log.size(); ++i) {
    AppendHex2(text, log[i]);
    text += (i % 16 == 15) ? ",\r\n" : " ";  // commas keep frames open across lines
  }
  const std::string path = dir.Write("big.txt", text);
  EXPECT_EQ(AnalyzeLog(path).lines, ReportOfFigures(log, path, text.size(), false));
}

TEST(Run, ReadFailureStopsAfterTheBlocksBeforeIt) {
  TempDir dir;
  // 2048 bytes of outside data, then a frame that the failing block cuts in two.
  std::vector<std::uint8_t> log(2040, 0x41);
  const auto frame = EncodeFrame(0x0001, Hex("01 00 00 12 34"));
  log.insert(log.end(), frame.begin(), frame.end());
  log.resize(10000, 0x42);
  const std::string path = dir.Write("log", log);
  testing::FaultyFileSystem files;
  files.fail_read_at = 2050;
  const RecordingHost host = AnalyzeLog(path, files, LogTypeSelection::Binary);
  EXPECT_EQ(host.errors,
            std::vector<std::string>{"Unable to finish the file processing\nInput/output error"});
  EXPECT_EQ(host.Item("2.8  Bytes outside UECP frames (incl. 1.5): "), "2040");
  EXPECT_EQ(host.Item("1.4  Un-closed frames (0xFF missing): "), "0");  // open frame not counted
  EXPECT_EQ(host.Item("Opening as ").rfind("binary file. File size: 10000 bytes. ", 0), 0u);
  EXPECT_LT(host.gauge.back(), 100);
  EXPECT_EQ(host.gauge.back(), 21);  // moved at bytes 1, 101, ..., 2001
}

TEST(Run, OpenFailureStillReportsZeros) {
  TempDir dir;
  const std::string log = dir.Write("log", "FE 00 00 00 00 7B 3F FF");
  const struct timespec times[2] = {{1600000000, 0}, {1600000000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, log.c_str(), times, 0), 0);
  const std::string facts = AnalyzeLog(log).Item("Opening as ");
  const std::string date = facts.substr(facts.find("Created at ") + 11);
  // Injected, and for real: no descriptor left for the log (its path still gives a date).
  testing::FaultyFileSystem files;
  files.fail_open = true;
  files.error = "Permission denied";
  RecordingHost hosts[2] = {AnalyzeLog(log, files)};
  {
    const int lowest_free = ::dup(0);
    ::close(lowest_free);
    struct rlimit limit {};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    const rlim_t before = limit.rlim_cur;
    limit.rlim_cur = static_cast<rlim_t>(lowest_free);
    ::setrlimit(RLIMIT_NOFILE, &limit);
    hosts[1] = AnalyzeLog(log);
    limit.rlim_cur = before;
    ::setrlimit(RLIMIT_NOFILE, &limit);
  }
  for (const RecordingHost& host : hosts) {
    const std::string reason = &host == &hosts[0] ? "Permission denied" : "Too many open files";
    EXPECT_EQ(host.errors,
              std::vector<std::string>{"Unable to finish the file processing\n" + reason});
    EXPECT_EQ(host.Item("Opening as "), "binary file. File size: 0 bytes. Created at " + date);
    EXPECT_EQ(host.Item("TOTAL UECP FRAMES: "), "0");
    EXPECT_EQ(host.gauge, std::vector<int>{0});
  }
  // In an export the export file is made first: its failure is the one shown.
  EXPECT_EQ(
      ExportLog(log, kOutsideData, dir.Path("missing/export").string(), files).errors,
      std::vector<std::string>{"Unable to finish the file processing\nNo such file or directory"});
}

// The report stands twice in the pane, with the same figures: nothing adds up across runs.
TEST(Run, TwoRunsReportTheSameFigures) {
  TempDir dir;
  const auto log = TrafficLog(5000, 9);
  const std::string path = dir.Write("log", log);
  RunInputs inputs;
  inputs.LogPath = path;
  RecordingHost host;
  for (int run = 0; run < 2; ++run) {
    ProcessUECP(inputs, host, PosixFileSystem(), RegionalSettings::Classic());
  }
  const std::vector<std::string> once = ReportOfFigures(log, path, log.size(), true);
  std::vector<std::string> twice = once;
  twice.insert(twice.end(), once.begin(), once.end());
  EXPECT_EQ(host.lines, twice);
  EXPECT_TRUE(host.errors.empty());
}

}  // namespace
}  // namespace corvanel
