// A log that grows or shrinks while it is read, as one still being captured or rotated:
// no crash, no hang, and the run counts what it read.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <thread>

#include "run/run.h"
#include "test_support.h"

namespace corvanel {
namespace {

using testing::FaultyFileSystem;
using testing::RecordingHost;
using testing::TempDir;

constexpr char kOutside[] = "2.8  Bytes outside UECP frames (incl. 1.5): ";

RecordingHost Analyze(const std::string& path, FileSystem& files) {
  RunInputs inputs;
  inputs.LogPath = path;
  inputs.LogType = LogTypeSelection::Binary;
  RecordingHost host;
  ProcessUECP(inputs, host, files, RegionalSettings::Classic());
  return host;
}

void ExpectFinished(const RecordingHost& host) {
  EXPECT_TRUE(host.errors.empty());
  ASSERT_FALSE(host.gauge.empty());
  EXPECT_EQ(host.gauge.back(), 100);
}

TEST(ChangingLog, SizeTakenAtOpeningIsNotTrusted) {
  // The log's size as taken when it was opened, while the reads give 10000 bytes.
  TempDir dir;
  const std::string path = dir.Write("capture.log", std::string(10000, '\0'));
  for (std::int64_t reported : {std::int64_t{0}, std::int64_t{100}, std::int64_t{9999},
                                std::int64_t{20000}, std::int64_t{1} << 40}) {
    FaultyFileSystem files;
    files.reported_size = reported;
    files.read_piece = 1000;
    const RecordingHost host = Analyze(path, files);
    ExpectFinished(host);
    EXPECT_EQ(host.Item(kOutside), "10000") << reported;
    EXPECT_EQ(host.Item("Opening as ")
                  .rfind("binary file. File size: " + std::to_string(reported) + " bytes. ", 0),
              0u);
  }
}

TEST(ChangingLog, LargestSizesThereAreAreHandledWithoutOverflow) {
  // A log that claims a size near 2^63 (a sparse file can) but has 700 KB of frames, then
  // its end or a read failure: the figures, export and failure of those bytes, read in
  // segments as a log of that size is, and the gauge of that size.
  std::vector<std::uint8_t> bytes;
  const auto frame = testing::EncodeFrame(0x0041, testing::Hex("02 00 00 52 41 44 49 4F 20 31"));
  while (bytes.size() < 700000) {
    bytes.insert(bytes.end(), frame.begin(), frame.end());
    bytes.insert(bytes.end(), 40, 0xAA);
  }
  constexpr std::int64_t kLargest = std::numeric_limits<std::int64_t>::max();
  for (const std::int64_t size : {kLargest, kLargest - 1, kLargest / 100 * 100}) {
    for (const std::int64_t fail_at : {std::int64_t{-1}, std::int64_t{300000}}) {
      for (ExportMode mode : {kAnalysis, kFramesKeepStuffing, kOutsideData}) {
        const std::string shown = std::to_string(size) + " " + std::to_string(fail_at) + " " +
                                  ::testing::PrintToString(mode);
        struct Result {
          RecordingHost host;
          std::string exported;
        };
        auto run = [&](std::optional<std::int64_t> reported) {
          testing::MemoryFileSystem memory;
          memory.files["capture.log"].assign(bytes.begin(), bytes.end());
          FaultyFileSystem files(memory);
          files.reported_size = reported;
          files.fail_read_at = fail_at;
          RunInputs inputs;
          inputs.LogPath = "capture.log";
          inputs.Mode = mode;
          inputs.ExportPath = "export.txt";
          Result result;
          ProcessUECP(inputs, result.host, files, RegionalSettings::Classic());
          result.exported = memory.files["export.txt"];
          return result;
        };
        const Result huge = run(size);
        const Result truth = run(std::nullopt);
        EXPECT_EQ(huge.host.errors, truth.host.errors) << shown;
        EXPECT_EQ(huge.host.errors.empty(), fail_at < 0) << shown;
        EXPECT_EQ(huge.exported, truth.exported) << shown;
        EXPECT_EQ(huge.host.lines.size(), truth.host.lines.size()) << shown;
        for (std::size_t i = 0; i < huge.host.lines.size(); ++i) {
          if (huge.host.lines[i].rfind("Opening as ", 0) == 0) {
            EXPECT_NE(huge.host.lines[i].find(" File size: " + std::to_string(size) + " bytes."),
                      std::string::npos);
          } else {
            EXPECT_EQ(huge.host.lines[i], truth.host.lines[i]) << shown;
          }
        }
        // One move on the first byte; none of the later ones is reached.
        const std::vector<int> gauge =
            fail_at < 0 ? std::vector<int>{0, 1, 100} : std::vector<int>{0, 1};
        EXPECT_EQ(huge.host.gauge, gauge) << shown;
      }
    }
  }
}

TEST(ChangingLog, GrowingWhileReadIsReadToItsNewEnd) {
  TempDir dir;
  const std::string path = dir.Write("capture.log", std::string(4096, '\0'));
  FaultyFileSystem files;
  files.read_piece = 4096;
  files.before_read = [&path](std::int64_t) {
    if (std::filesystem::file_size(path) < (1u << 20)) {
      std::ofstream(path, std::ios::binary | std::ios::app) << std::string(4096, '\0');
    }
  };
  const RecordingHost host = Analyze(path, files);
  ExpectFinished(host);
  EXPECT_EQ(host.Item(kOutside), std::to_string(1 << 20));
  EXPECT_EQ(host.Item("Opening as ").rfind("binary file. File size: 4096 bytes. ", 0), 0u);
}

TEST(ChangingLog, CutWhileReadCountsTheBytesBeforeTheCut) {
  TempDir dir;
  const std::string path = dir.Write("capture.log", std::string(100000, '\0'));
  FaultyFileSystem files;
  files.read_piece = 2048;
  files.before_read = [&path](std::int64_t offset) {
    if (offset >= 50000) std::filesystem::resize_file(path, 40000);
  };
  const RecordingHost host = Analyze(path, files);
  ExpectFinished(host);
  EXPECT_EQ(host.Item(kOutside), "51200");  // the first read at or past 50000 found the end
  EXPECT_EQ(host.Item("Opening as ").rfind("binary file. File size: 100000 bytes. ", 0), 0u);
}

TEST(ChangingLog, RealFileResizedByAnotherWriter) {
  // Another process keeps cutting the log to 8 MiB and growing it back to 32 MiB.
  TempDir dir;
  constexpr std::int64_t kLarge = 32 << 20;
  const std::string path = dir.Write("capture.log", std::string(kLarge, ' '));
  std::atomic<bool> done{false};
  std::thread writer([&] {
    for (int i = 0; i < 100000 && !done; ++i) {
      ASSERT_EQ(::truncate(path.c_str(), i % 2 ? kLarge : 8 << 20), 0);
    }
  });
  const RecordingHost host = Analyze(path, PosixFileSystem());
  done = true;
  writer.join();
  ExpectFinished(host);
  const std::int64_t counted = std::stoll(host.Item(kOutside));
  EXPECT_GE(counted, 0);
  EXPECT_LE(counted, kLarge);
}

}  // namespace
}  // namespace corvanel
