/*
 * Tests the text of the analysis report. AppendReport is fed a RunStats either directly or through
 * ProcessUECP on a file built from encoded frames and raw bytes, and RecordingHost captures its
 * lines. The checks cover the full text of one run, the derived share and average with their
 * rounding, and the layout when the element and address tables are empty. They also cover counts
 * beyond 32 bits and paths whose control characters must not break the report into extra lines.
 */
#include <gtest/gtest.h>
#include <utime.h>

#include "engine/report.h"
#include "test_support.h"

namespace corvanel {
namespace {

using testing::EncodeFrame;
using testing::Hex;
using testing::RecordingHost;

// Renders the stats into a fresh host with classic regional settings, and the path goes into the
// results heading.
RecordingHost Report(const RunStats& stats, const std::string& path = "x.log") {
  RecordingHost host;
  AppendReport(stats, path, RegionalSettings::Classic(), host);
  return host;
}

// A log in which every figure of the report has a value of its own, so that a line that
// shows another line's figure cannot pass.
TEST(Report, FullTextOfAnAnalysis) {
  // UTC, applied with tzset, fixes the modification time shown in the opening line whatever the
  // machine's zone is.
  setenv("TZ", "UTC", 1);
  tzset();
  testing::TempDir dir;
  // Builds a start byte, 300 bytes of 0x41 and a stop byte.
  std::vector<std::uint8_t> too_long{0xFE};
  too_long.insert(too_long.end(), 300, 0x41);
  too_long.push_back(0xFF);
  const auto crc_failure = Hex("FE 00 00 00 00 7B 3E FF");
  const auto cut_off = Hex("FE 00 00");  // un-closed by the start byte after it
  std::vector<std::uint8_t> log;
  for (const auto& part : {
           cut_off,
           EncodeFrame(0x0041, std::vector<std::uint8_t>(24, 0x19)),  // 12 elements
           Hex("FF FD 05"),
           EncodeFrame(0x0041, Hex("01 00 00 12 34")),
           Hex("FE 01 FF"),
           cut_off,
           EncodeFrame(0x0041, Hex("02 00 00 52 41 44 49 4F 20 20 20")),
           too_long,
           Hex("FF FD 05 FD 05"),
           EncodeFrame(0x00C2, Hex("01 00 00 12 34"), 9),  // wrong field length
           crc_failure,
           crc_failure,
           Hex("FE FF"),
           cut_off,
           EncodeFrame(0x00C2, Hex("01 00 00 12 34 0A 00")),  // RT overruns
           too_long,
           too_long,
           Hex("FF FF FD 05"),
           EncodeFrame(0xFFFF, Hex("02 00")),  // PS overruns
           Hex("FE 01 02 03 04 05 FF"),
           Hex("FE 00 00 00 00 7B FF"),
           crc_failure,
           crc_failure,
           crc_failure,
           cut_off,
           EncodeFrame(0x0041, {}),
           cut_off,
           EncodeFrame(0x0041, Hex("99 01 02")),
           Hex("FF FF FF FD 05 FD 05 FD 05 FD 05"),
           EncodeFrame(0x0041, Hex("FF")),  // code FF, stuffed
           Hex("FE 00"),                    // open at the end
       }) {
    log.insert(log.end(), part.begin(), part.end());
  }
  const std::string path = dir.Write("traffic.bin", log);
  // Fixing both times makes the Created at figure independent of when the test runs.
  const utimbuf times{1798761599, 1798761599};
  ASSERT_EQ(::utime(path.c_str(), &times), 0);
  RunInputs inputs;
  inputs.LogPath = path;
  RecordingHost host;
  // The whole run goes through the real file system, so the size line must equal the number of
  // bytes written.
  ProcessUECP(inputs, host, PosixFileSystem(), RegionalSettings::Classic());
  const std::string expected =
      "\n"
      "*** Results for file " +
      path +
      " ***\n"
      "Opening as binary file. File size: " +
      std::to_string(log.size()) +
      " bytes. Created at 12/31/26 23:59:58\n"
      "TOTAL UECP FRAMES: 34\n"
      "\n"
      "-= 1. Error Analysis =-\n"
      "1.1  Corrupted UECP frames (too short): 4\n"
      "1.2  Corrupted UECP frames (too long): 3\n"
      "1.3  Corrupted UECP frames (CRC failure): 5\n"
      "1.4  Un-closed frames (0xFF missing): 6\n"
      "1.5  Un-opened frames (0xFE missing): 7\n"
      "1.6  Stuffing errors: 8\n"
      "1.7  TOTAL CORRUPTED UECP FRAMES: 25 (73.529 %)\n"
      "\n"
      "-= 2. Content Analysis =-\n"
      "2.1  Total frames analysed: 9\n"
      "2.2  Elements found:\n"
      "01 - PI: 3 element(s)\n"
      "02 - PS: 2 element(s)\n"
      "0A - RT: 1 element(s)\n"
      "19 - CT On/Off: 12 element(s)\n"
      "99: 1 element(s)\n"
      "FF: 1 element(s)\n"
      "2.3  Longest UECP frame (bytes): 32\n"
      "2.4  Maximum elements per frame: 12\n"
      "2.5  Average elements per frame: 2.22\n"
      "2.6  Invalid Message Field Length: 1\n"
      "2.7  Invalid Message Element Length: 2\n"
      "2.8  Bytes outside UECP frames (incl. 1.5): 23\n"
      "\n"
      "-= 3. Addressing Analysis =-\n"
      "3.1  Address words found:\n"
      "0041 - Site address 1, Encoder address 1: 6 frame(s)\n"
      "00C2 - Site address 3, Encoder address 2: 2 frame(s)\n"
      "FFFF - Site address 1023, Encoder address 63: 1 frame(s)\n"
      "\n";
  // FirstDifference is empty on a match and otherwise names the first line that differs.
  EXPECT_EQ(testing::FirstDifference(host.Text(), expected), "");
  // The run must finish without reporting any error to the host.
  EXPECT_TRUE(host.errors.empty());
}

TEST(Report, DerivedFigures) {
  const struct {
    // The total is crc + unopened + good, the share is crc + unopened over that total to three
    // decimals, and the average is elements over good frames to two decimals.
    std::int64_t crc, unopened, good, elements;
    const char* share;
    const char* average;
  } cases[] = {
      {1, 0, 3, 0, "1 (25.000 %)", "0.00"},
      {1, 0, 2, 5, "1 (33.333 %)", "2.50"},
      {0, 0, 3, 5, "0 (0.000 %)", "1.67"},
      {0, 0, 8, 1, "0 (0.000 %)", "0.13"},    // 1 of 8 rounds half up
      {0, 0, 1, 2, "0 (0.000 %)", "2.00"},    // exactly one good frame
      {1, 0, 0, 0, "1 (100.000 %)", "0.00"},  // exactly one frame in all
      {2, 1, 0, 0, "3 (100.000 %)", "0.00"},
      {0, 0, 0, 0, "0 (0.000 %)", "0.00"},
  };
  // For example, crc 1, good 2 and elements 5 give a total of 3, a share of 1/3 shown as 33.333 %
  // and an average of 2.50, and with no frames both figures print as zero instead of dividing.
  for (const auto& c : cases) {
    auto stats = std::make_unique<RunStats>();
    stats->Faults[Fault::CrcFailures] = c.crc;
    stats->Faults[Fault::UnopenedFrames] = c.unopened;
    stats->Faults[Fault::StuffingErrors] = 7;  // never part of the corrupted total
    stats->GoodFrames = c.good;
    stats->TotalElements = c.elements;
    const RecordingHost host = Report(*stats);
    EXPECT_EQ(host.Item("1.7  TOTAL CORRUPTED UECP FRAMES: "), c.share);
    EXPECT_EQ(host.Item("2.5  Average elements per frame: "), c.average);
    EXPECT_EQ(host.Item("TOTAL UECP FRAMES: "), std::to_string(c.crc + c.unopened + c.good));
  }
}

TEST(Report, EmptyTablesLeaveTheHeadingsAdjacent) {
  const RecordingHost host = Report(*std::make_unique<RunStats>());
  // An empty RunStats gives 27 lines. With no element or address rows, the 2.3 line comes straight
  // after the 2.2 heading and the blank line comes straight after the 3.1 heading.
  ASSERT_EQ(host.lines.size(), 27u);
  EXPECT_EQ(host.lines[16], "2.2  Elements found:");
  EXPECT_EQ(host.lines[17].rfind("2.3  ", 0), 0u);
  EXPECT_EQ(host.lines[25], "3.1  Address words found:");
  EXPECT_EQ(host.lines[26], "");
}

TEST(Report, FiguresBeyondThirtyTwoBits) {
  auto stats = std::make_unique<RunStats>();
  // Each figure is beyond 32 bits: 5 << 30 is 5368709120, and two counts of 3000000000 total
  // 6000000000 with half of them corrupted, so the share is exactly 50.000 %.
  stats->OutsideBytes = 5LL << 30;
  stats->Faults[Fault::UnopenedFrames] = 3000000000LL;
  stats->GoodFrames = 3000000000LL;
  stats->AddressCounts[0x0041] = 3000000000LL;
  stats->LogFileSize = 5LL << 30;
  const RecordingHost host = Report(*stats);
  EXPECT_EQ(host.Item("2.8  Bytes outside UECP frames (incl. 1.5): "), "5368709120");
  EXPECT_EQ(host.Item("TOTAL UECP FRAMES: "), "6000000000");
  EXPECT_EQ(host.Item("1.7  TOTAL CORRUPTED UECP FRAMES: "), "3000000000 (50.000 %)");
  EXPECT_EQ(host.Item("0041 - "), "Site address 1, Encoder address 1: 3000000000 frame(s)");
}

TEST(Report, PathWithControlCharactersCannotForgeLines) {
  const struct {
    std::string path;
    std::string shown;
  } cases[] = {
      {"x\n1.3  Corrupted UECP frames (CRC failure): 0",
       "x?1.3  Corrupted UECP frames (CRC failure): 0"},
      {"a\rb\tc\x1b[2Jd\x7f\x01\x1f", "a?b?c?[2Jd???"},
      {"caf\xc3\xa9 \xff\x80 ~.log", "caf\xc3\xa9 \xff\x80 ~.log"},  // other bytes as they are
  };
  for (const auto& c : cases) {
    // Newline, CR, tab, ESC, DEL and other control bytes become '?', while bytes from 0x80 up are
    // kept, so the heading stays on one line.
    const RecordingHost host = Report(*std::make_unique<RunStats>(), c.path);
    EXPECT_EQ(host.lines[1], "*** Results for file " + c.shown + " ***");
    // There are still 27 lines, so the newline in the first path added no line, and the 1.3 figure
    // found is the report's own.
    ASSERT_EQ(host.lines.size(), 27u);
    EXPECT_EQ(host.Item("1.3  "), "Corrupted UECP frames (CRC failure): 0");
  }
}

}  // namespace
}  // namespace corvanel
