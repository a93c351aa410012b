// The listing of problems: each kind with its place and evidence in binary and text logs,
// the order in which the log reveals them, counts that match the report's, places across
// chunks and line ends, and a read failure in the middle.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <random>
#include <string>
#include <vector>

#include "engine/problem_text.h"
#include "run/problem_listing.h"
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

// What one listing run gathered; stats and host come from the same run.
struct Listing {
  std::vector<std::string> lines;  // as the command line prints them, with "LOG" as path
  std::vector<Problem> problems;   // without their frame bytes
  std::vector<std::string> json;
  std::unique_ptr<RunStats> stats;
  RecordingHost host;
};

class Collector : public ProblemSink {
 public:
  explicit Collector(Listing& listing) : listing_(listing) {}
  // Formats each problem as a text line and as JSON when it arrives, then keeps a copy with its
  // frame pointer cleared, so the kept problems hold no frame bytes.
  void TakeProblem(const Problem& problem) override {
    listing_.lines.push_back(ProblemLine("LOG", problem));
    listing_.json.push_back(ProblemJson(problem).dump());
    listing_.problems.push_back(problem);
    listing_.problems.back().frame = nullptr;
  }

 private:
  Listing& listing_;
};

// Writes log to a file named log in a temporary directory and lists its problems with the given
// type and file system.
Listing List(std::string_view log, LogTypeSelection type = LogTypeSelection::Autodetect,
             FileSystem& files = PosixFileSystem()) {
  TempDir dir;
  Listing listing;
  Collector collector(listing);
  listing.stats = ListProblems(dir.Write("log", log), type, listing.host, collector, files);
  return listing;
}

std::string Join(std::initializer_list<std::vector<std::uint8_t>> parts) {
  std::string all;
  for (const auto& part : parts) all += Bytes(part);
  return all;
}

// Each case shows one kind of problem. An outside stretch is placed at its first byte and listed
// when it ends. The unopened FF is also the first of the two outside bytes, FF and 41. An invalid
// escape outside a frame stays part of the stretch. The third argument of EncodeFrame writes a
// wrong field length, 6 for a 5-byte message. An uncatalogued element code stops the walk of its
// message field.
TEST(ProblemListing, EachKindInABinaryLog) {
  const struct {
    const char* name;
    std::string log;
    std::vector<std::string> lines;
  } cases[] = {
      // A stretch outside frames is listed where it ends, at the start byte.
      {"too short",
       Bytes(Hex("41 FE 01 02 03 04 05 FF")),
       {"LOG: offset 0 (0x0): outside: 1 byte outside frames",
        "LOG: offset 1 (0x1): too_short: frame too short: 6 bytes held, at least 7; frame FE 01 "
        "02 03 04 05 FF"}},
      {"crc",
       Bytes(Hex("FE 00 00 00 00 7B 3E FF")),
       {"LOG: offset 0 (0x0): crc: CRC failure: received 7B3E, computed 7B3F; frame FE 00 00 00 "
        "00 7B 3E FF"}},
      {"unopened and outside",
       Bytes(Hex("FF 41 FE 00 00 00 00 7B 3F FF")),
       {"LOG: offset 0 (0x0): unopened: stop byte FF outside a frame",
        "LOG: offset 0 (0x0): outside: 2 bytes outside frames"}},
      {"stuffing outside a frame",
       Bytes(Hex("41 FD 05")),
       {"LOG: offset 1 (0x1): stuffing: escape byte FD followed by 05, not 00, 01 or 02",
        "LOG: offset 0 (0x0): outside: 3 bytes outside frames"}},
      {"unclosed by a start byte and by the end",
       Bytes(Hex("FE 00 00 FE 00 00 00 00 7B 3F FF FE 01")),
       {"LOG: offset 0 (0x0): unclosed: frame not closed: a start byte cuts it at offset 3; "
        "frame FE 00 00",
        "LOG: offset 11 (0xB): unclosed: frame not closed: the log ends at offset 13; frame FE "
        "01"}},
      {"field length",
       Bytes(EncodeFrame(0x0041, Hex("01 00 00 12 34"), 6)),
       {"LOG: offset 0 (0x0): field_length: invalid message field length: indicated 6, real 5; "
        "frame FE 00 41 00 06 01 00 00 12 34 62 F8 FF"}},
      {"element length and unknown element",
       Join({EncodeFrame(0x0041, Hex("0A 00 00 09 00")), EncodeFrame(2, Hex("01 00 00 12 34 99 "
                                                                            "AB"))}),
       {"LOG: offset 0 (0x0): element_length: element 0A at index 5 runs past the message "
        "field; frame FE 00 41 00 05 0A 00 00 09 00 E9 B9 FF",
        "LOG: offset 13 (0xD): unknown_element: element code 99 at index 10 is not catalogued; "
        "the rest of the message field is not walked; frame FE 00 02 00 07 01 00 00 12 34 99 AB "
        "C3 5B FF"}},
  };
  for (const auto& c : cases) EXPECT_EQ(List(c.log).lines, c.lines) << c.name;
}

// A stuffing error inside a frame is revealed before the frame's CRC failure; an escape
// right before the stop byte counts after the frame is judged.
TEST(ProblemListing, OrderFollowsTheLog) {
  // The escape FD 05 at offset 2 is reported at once, before the stop byte lets the frame's CRC be
  // judged.
  const Listing inside = List(Bytes(Hex("FE 00 FD 05 00 00 00 7B 3F FF")));
  ASSERT_EQ(inside.problems.size(), 2u);
  EXPECT_EQ(inside.problems[0].kind, ProblemKind::Stuffing);
  EXPECT_EQ(inside.problems[0].place.offset, 2);
  EXPECT_EQ(inside.problems[1].kind, ProblemKind::Crc);
  const Listing before_stop = List(Bytes(Hex("FE 00 00 00 00 7B 3F FD FF")));
  ASSERT_EQ(before_stop.problems.size(), 1u);  // a good frame, then the escape's error
  EXPECT_EQ(before_stop.problems[0].kind, ProblemKind::Stuffing);
  // The error's byte is the FF that follows the escape.
  EXPECT_EQ(before_stop.problems[0].byte, 0xFF);
}

TEST(ProblemListing, TextLogsGiveLinesAndColumnsOfTheFirstDigit) {
  // Both line ends are tried, so the lines, columns and offsets must hold for LF and for CR LF.
  for (const std::string end : {"\n", "\r\n"}) {
    const std::string log = "12:00:01 FE 00 00 00 00 7B 3E FF" + end +  // CRC failure
                            "x [FE 00 00 FF] 41" + end +                // too short, then 41
                            "FE,00,00," + end + "FD 07 FF" + end;       // over two lines
    const Listing listing = List(log, LogTypeSelection::Text);
    const std::size_t second = 32 + end.size();
    const std::size_t third = second + 18 + end.size();
    const std::vector<std::string> expected = {
        "LOG:1:10: crc: CRC failure: received 7B3E, computed 7B3F; frame FE 00 00 00 00 7B 3E FF",
        "LOG:2:4: too_short: frame too short: 3 bytes held, at least 7; frame FE 00 00 FF",
        "LOG:2:17: outside: 1 byte outside frames",
        "LOG:4:1: stuffing: escape byte FD followed by 07, not 00, 01 or 02",
        "LOG:3:1: too_short: frame too short: 4 bytes held, at least 7; frame FE 00 00 07 FF",
    };
    EXPECT_EQ(listing.lines, expected) << (end.size() == 1 ? "LF" : "CR LF");
    ASSERT_EQ(listing.problems.size(), expected.size());
    EXPECT_EQ(listing.problems[1].place.offset, static_cast<std::int64_t>(second + 3));
    EXPECT_EQ(listing.problems[4].place.offset, static_cast<std::int64_t>(third));
  }
}

// Logs of several chunks with problems everywhere: every count equals the report's, the
// stretches outside frames add up to its outside bytes, and every place agrees with its
// offset, counted afresh.
TEST(ProblemListing, CountsAndPlacesAgreeWithTheReport) {
  for (bool text : {false, true}) {
    const std::string log = ProblemSoup(text ? 7 : 5, text ? 900000 : 700000, text);
    const Listing listing = List(log);
    ASSERT_EQ(listing.stats->LogIsBinary, !text);
    std::array<std::int64_t, kProblemKinds> counts{};
    std::int64_t outside = 0;
    for (const Problem& p : listing.problems) {
      ++counts[static_cast<std::size_t>(p.kind)];
      if (p.kind == ProblemKind::Outside) outside += p.count;
      if (!text) continue;
      // For text, a place's line is one more than the LF count before its offset. Its column is
      // the distance from the last LF, or the offset plus 1 on the first line. The place must be a
      // hexadecimal digit.
      const std::string before = log.substr(0, static_cast<std::size_t>(p.place.offset));
      const auto line_end = before.rfind('\n');
      ASSERT_EQ(p.place.line, 1 + std::count(before.begin(), before.end(), '\n'));
      ASSERT_EQ(p.place.column,
                static_cast<std::int64_t>(before.size() -
                                          (line_end == std::string::npos ? -1 : line_end)));
      ASSERT_TRUE(std::isxdigit(static_cast<unsigned char>(log[p.place.offset])));
    }
    const RunStats& s = *listing.stats;
    auto count = [&](ProblemKind kind) { return counts[static_cast<std::size_t>(kind)]; };
    EXPECT_EQ(count(ProblemKind::TooShort), s.Faults[Fault::TooShortFrames]);
    EXPECT_EQ(count(ProblemKind::TooLong), s.Faults[Fault::TooLongFrames]);
    EXPECT_EQ(count(ProblemKind::Crc), s.Faults[Fault::CrcFailures]);
    EXPECT_EQ(count(ProblemKind::Unclosed), s.Faults[Fault::UnclosedFrames]);
    EXPECT_EQ(count(ProblemKind::Unopened), s.Faults[Fault::UnopenedFrames]);
    EXPECT_EQ(count(ProblemKind::Stuffing), s.Faults[Fault::StuffingErrors]);
    EXPECT_EQ(count(ProblemKind::FieldLength), s.Faults[Fault::BadFieldLengths]);
    EXPECT_EQ(count(ProblemKind::ElementLength), s.Faults[Fault::BadElementLengths]);
    EXPECT_EQ(outside, s.OutsideBytes);
    // Each of these kinds must occur more than 10 times, so the comparisons above are not between
    // zeros.
    for (ProblemKind kind : {ProblemKind::Crc, ProblemKind::Stuffing, ProblemKind::FieldLength,
                             ProblemKind::Unclosed, ProblemKind::Outside}) {
      EXPECT_GT(count(kind), 10) << NameOf(kind);
    }
    // The listing reads the log as an analysis does.
    RecordingHost analysis;
    TempDir dir;
    RunInputs inputs;
    inputs.LogPath = dir.Write("log", log);
    // A separate analysis of the same log must give the same CRC failure count in its report item.
    ProcessUECP(inputs, analysis, PosixFileSystem(), RegionalSettings::Classic());
    EXPECT_EQ(analysis.Item("1.3  Corrupted UECP frames (CRC failure): "),
              std::to_string(s.Faults[Fault::CrcFailures]));
  }
}

TEST(ProblemListing, AReadFailureEndsTheListingWithoutTheOpenFrame) {
  // The valid frame takes offsets 0 to 12 and the damaged one 13 to 20, so the outside bytes start
  // at 21.
  std::string log = Bytes(EncodeFrame(1, Hex("01 00 00 12 34")));
  log += Bytes(Hex("FE 00 00 00 00 7B 3E FF"));  // a CRC failure at offset 13
  log += std::string(5000, '\x41');              // outside, through the failing block
  log += Bytes(Hex("FE 01 02"));
  testing::FaultyFileSystem files;
  files.fail_read_at = 4100;  // in the third block of 2048 bytes
  const Listing listing = List(log, LogTypeSelection::Binary, files);
  ASSERT_EQ(listing.host.errors.size(), 1u);
  EXPECT_EQ(listing.host.errors[0], "Unable to finish the file processing\nInput/output error");
  ASSERT_EQ(listing.problems.size(), 1u);  // no stretch and no frame open at the failure
  EXPECT_EQ(listing.problems[0].kind, ProblemKind::Crc);
  // Two whole blocks, 4096 bytes, were read before the failure; 4096 - 21 of them lie outside
  // frames and count, although the still open stretch is not listed.
  EXPECT_EQ(listing.stats->OutsideBytes, 4096 - 21);
}

TEST(ProblemListing, JsonHasTheKeysOfEachKind) {
  // A text problem has a line, a column and an end, here the offset 21 of the stop byte; binary
  // problems have no line or column.
  const Listing text = List("FE 00 00 00 00 7B 3E FF\r\n", LogTypeSelection::Text);
  ASSERT_EQ(text.json.size(), 1u);
  EXPECT_EQ(text.json[0],
            R"({"kind":"crc","offset":0,"line":1,"column":1,"end":21,)"
            R"("frame":"FE 00 00 00 00 7B 3E FF","received":"7B3E","computed":"7B3F"})");
  // The start byte at 3 cuts the unclosed frame, so its end is 3. The bad escape FD 07 is reported
  // at 5, and its 07 stays in the too-short frame FE 41 07 FF, which is listed after it and ends
  // at 7.
  const Listing binary = List(Bytes(Hex("FE 00 00 FE 41 FD 07 FF")));
  const std::vector<std::string> expected = {
      R"({"kind":"unclosed","offset":0,"end":3,"frame":"FE 00 00"})",
      R"({"kind":"stuffing","offset":5,"byte":"07"})",
      R"({"kind":"too_short","offset":3,"end":7,"frame":"FE 41 07 FF"})",
  };
  EXPECT_EQ(binary.json, expected);
}

}  // namespace
}  // namespace corvanel
