// Reading a log in segments side by side gives what one pass gives: whatever the number
// of workers, the sizes of the segments and the cap on their records, and whatever the
// file does while it is read. Small sizes make logs of kilobytes hold thousands of
// segments.
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/link_health.h"
#include "engine/link_records.h"
#include "engine/link_text.h"
#include "planted_traffic.h"
#include "reading_support.h"
#include "run/log_reading.h"
#include "run/problem_listing.h"
#include "run/resume_points.h"
#include "test_support.h"
#include "util/number_text.h"

namespace corvanel {
namespace {

using testing::Difference;
using testing::EncodeFrame;
using testing::FirstDifference;
using testing::MemoryLog;
using testing::ReportText;

constexpr std::int64_t kLargest = std::numeric_limits<std::int64_t>::max();

std::string Bytes(const std::vector<std::uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// Bytes rich in FD, FE and FF: good frames, frames whose real time clock element is cut
// short by the end of the message field, broken frames, stuffing in every place.
std::string ByteSoup(std::uint32_t seed, std::size_t size) {
  std::mt19937 random(seed);
  auto byte = [&] { return static_cast<std::uint8_t>(random()); };
  auto address = [&] {
    const std::uint16_t words[] = {0x0041, 0x00C2, 0xFEFD, 0xFFFF, 0x0000};
    return words[random() % std::size(words)];
  };
  std::string log;
  while (log.size() < size) {
    std::vector<std::uint8_t> message;
    switch (random() % 6) {
      case 0:  // a PS, a PI and a whole real time clock
        message = {0x02, 0x00, 0x00, 'R',  'A',  'D',  'I',    'O', ' ',
                   '1',  ' ',  0x01, 0x00, 0x00, 0xFE, byte(), 0x0D};
        for (int i = 0; i < 8; ++i) message.push_back(byte());
        log += Bytes(EncodeFrame(address(), message));
        break;
      case 1:  // a real time clock among the last 8 bytes of the message field
        message = {0x01, 0x00, 0x00, byte(), byte(), 0x0D};
        for (unsigned i = random() % 8; i > 0; --i) message.push_back(byte());
        log += Bytes(EncodeFrame(address(), message));
        break;
      case 2:  // a wrong message field length
        message = {0x0D, byte(), byte(), 0xFD, 0xFF};
        log += Bytes(EncodeFrame(address(), message, static_cast<int>(random() % 9)));
        break;
      case 3: {  // a frame cut short, or with a CRC byte spoiled
        std::string frame = Bytes(EncodeFrame(address(), {0x0A, 0x00, 0x00, 0x02, 0x41, 0x42}));
        if (random() % 2) {
          frame.resize(random() % frame.size());
        } else {
          frame[frame.size() - 2] ^= 0x10;
        }
        log += frame;
        break;
      }
      case 4: {  // the special bytes and the escape pairs' second bytes in any order
        const char specials[] = {'\xFD', '\xFE', '\xFF', '\x00', '\x01', '\x02', '\x0D'};
        for (unsigned i = 1 + random() % 8; i > 0; --i) log += specials[random() % 7];
        break;
      }
      default:
        for (unsigned i = 1 + random() % 30; i > 0; --i) log += static_cast<char>(byte());
    }
  }
  log.resize(size);
  return log;
}

// The bytes as a text log: pairs among time stamps, delimiters and separators, frames
// continued over lines or not, some pairs run together, some in lower case.
std::string AsText(std::uint32_t seed, const std::string& bytes) {
  std::mt19937 random(seed);
  std::string text;
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t count = std::min<std::size_t>(1 + random() % 24, bytes.size() - i);
    std::string pairs;
    const char separator = " , ;"[random() % 4];
    for (std::size_t j = 0; j < count; ++j) {
      AppendHex2(pairs, static_cast<std::uint8_t>(bytes[i + j]));
      if (random() % 8) pairs += separator;
    }
    i += count;
    switch (random() % 6) {
      case 0:
        text += "12:" + std::to_string(random() % 60) + ":07.5 " + pairs;
        break;
      case 1:
        text += "[" + pairs + "]";
        break;
      case 2:
        text += "\"" + pairs + "\" (x) <y>";
        break;
      case 3:
        for (char& ch : pairs) ch = static_cast<char>(std::tolower(ch));
        text += pairs;
        break;
      default:
        text += pairs;
    }
    text += random() % 2 ? "\r\n" : "\n";
  }
  return text;
}

// Words, numbers and the odd FE after a blank, with no real traffic.
std::string Prose(std::size_t size) {
  std::mt19937 random(5);
  const char* words[] = {"The ",   "CAFE ",  "FEED ",  "0xFE ", "(FE) ", "beef ",
                         "12:00 ", "FE\r\n", "ABCDEF", "\tFE",  "FF ",   "DEAF, "};
  std::string text;
  while (text.size() < size) text += words[random() % std::size(words)];
  return text;
}

// Frames as pairs of digits with nothing between them: not a single resume point.
std::string BackToBackHex(std::size_t size) {
  std::string text;
  for (std::uint16_t address = 0; text.size() < size; ++address) {
    for (std::uint8_t b : EncodeFrame(address, {0x02, 0x00, 0x00, 'J', 'A', 'Z', 'Z', 0x0D, 1}))
      AppendHex2(text, b);
  }
  return text;
}

using Outcome = testing::ReadOutcome;

Outcome Read(MemoryLog& log, const AssemblyPlan& plan, unsigned workers, const SegmentSizes& sizes,
             LogTypeSelection type = LogTypeSelection::Autodetect) {
  return testing::ReadWith(log, type, plan, workers, sizes);
}

SegmentSizes Tiny(std::int64_t share, std::size_t record_cap = 1 << 16) {
  return {0, share, kDetectionBlockSize, record_cap};
}

std::string Describe(const AssemblyPlan& plan) {
  std::string text = ::testing::PrintToString(plan.Mode);
  if (WritesFrames(plan.Mode)) text += plan.Export.IncludeDetails ? " with details" : "";
  if (plan.Export.FilterMecs) text += ", elements " + plan.Export.MecText;
  return text;
}

AssemblyPlan Plan(ExportMode mode, bool details = true, const char* mecs = nullptr) {
  AssemblyPlan plan{mode, {}};
  plan.Export.IncludeDetails = details;
  plan.Export.FilterMecs = mecs != nullptr;
  if (mecs) plan.Export.MecText = mecs;
  return plan;
}

struct LogCase {
  const char* name;
  std::string (*content)();
  LogTypeSelection type = LogTypeSelection::Autodetect;
};

std::string Soup() {
  return ByteSoup(1, 30000);
}

const LogCase kLogs[] = {
    {"ByteSoup", Soup},
    {"ByteSoupAsText", [] { return AsText(2, Soup()); }},
    {"ByteSoupReadAsText", Soup, LogTypeSelection::Text},
    {"Prose", [] { return Prose(30000); }},
    {"Zeros", [] { return std::string(30000, '\0'); }},
    {"FramesBackToBackAsPairs", [] { return BackToBackHex(30000); }},
};

void PrintTo(const LogCase& log, std::ostream* out) {
  *out << log.name;
}

class AnyWorkerCount : public ::testing::TestWithParam<LogCase> {};

TEST_P(AnyWorkerCount, GivesWhatOnePassGives) {
  const LogCase& log = GetParam();
  const std::string content = log.content();
  const AssemblyPlan plans[] = {Plan(kAnalysis), Plan(kFramesKeepStuffing),
                                Plan(kFramesRemoveStuffing, false),
                                Plan(kFramesRemoveStuffing, true, "0D"), Plan(kOutsideData)};
  // Segments from every resume point on, of a few dozen bytes, and of several chunks
  // whose records wait for their turn from the first byte on.
  const SegmentSizes sizes[] = {Tiny(1), Tiny(61), Tiny(5000, 1)};
  for (const AssemblyPlan& plan : plans) {
    MemoryLog whole(content);
    const Outcome one_pass = Read(whole, plan, 0, Tiny(1), log.type);
    for (const SegmentSizes& size : sizes) {
      for (unsigned workers : {1u, 2u, 3u, 8u}) {
        MemoryLog in_segments(content);
        const Outcome outcome = Read(in_segments, plan, workers, size, log.type);
        EXPECT_EQ(Difference(one_pass, outcome), "")
            << Describe(plan) << ", share " << size.share << ", " << workers << " workers";
        EXPECT_TRUE(in_segments.read_in_order);
        EXPECT_EQ(in_segments.tape, content);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Segments, AnyWorkerCount, ::testing::ValuesIn(kLogs),
                         [](const auto& info) { return std::string(info.param.name); });

// A log that another program changes while it is read: every byte is read once, in
// order, and what the run gives is what one pass gives over the bytes read.
TEST(Segments, ALogChangedWhileReadGivesWhatOnePassGivesOverTheBytesRead) {
  const std::string frame = Bytes(EncodeFrame(0x0041, {0x01, 0x00, 0x00, 0x12, 0x34}));
  std::string frames;
  while (frames.size() < 60000) frames += frame;
  const std::string soup = ByteSoup(3, 60000);
  const struct {
    const char* name;
    std::string content;
    std::function<void(int, std::int64_t, std::string&)> change;
  } cases[] = {
      {"grown at the 5th read", frames,
       [&](int read, std::int64_t, std::string& log) {
         if (read == 5) log += frames;
       }},
      {"grown at every read", soup,
       [&](int read, std::int64_t, std::string& log) {
         if (read < 40) log += soup.substr(0, 997);
       }},
      {"cut at the 10th read", frames,
       [&](int read, std::int64_t, std::string& log) {
         if (read == 10) log.resize(log.size() / 3);
       }},
      {"cut within a frame", soup,
       [&](int read, std::int64_t offset, std::string& log) {
         if (read == 3) log.resize(static_cast<std::size_t>(offset) + 1000);
       }},
      {"replaced by another log at the 7th read", soup,
       [&](int read, std::int64_t, std::string& log) {
         if (read == 7) log = frames + soup;
       }},
  };
  for (const auto& c : cases) {
    for (const AssemblyPlan& plan : {Plan(kAnalysis), Plan(kFramesRemoveStuffing)}) {
      for (unsigned workers : {2u, 8u}) {
        MemoryLog changing(c.content);
        changing.before_read = c.change;
        const Outcome outcome = Read(changing, plan, workers, Tiny(300));
        ASSERT_TRUE(changing.read_in_order) << c.name;
        MemoryLog as_read(changing.tape);
        as_read.reported_size = static_cast<std::int64_t>(c.content.size());
        const Outcome one_pass = Read(as_read, plan, 0, Tiny(300));
        EXPECT_EQ(Difference(one_pass, outcome), "")
            << c.name << ", " << Describe(plan) << ", " << workers << " workers";
      }
    }
  }
  // No frame is counted that the file never held, and none is lost.
  MemoryLog grown(frames);
  const auto frame_count = static_cast<std::int64_t>(frames.size() / frame.size());
  grown.before_read = [&](int read, std::int64_t, std::string& log) {
    if (read == 5) log += frames;
  };
  EXPECT_EQ(Read(grown, Plan(kAnalysis), 3, Tiny(300)).stats->GoodFrames, 2 * frame_count);
  MemoryLog cut(frames + frames);
  cut.before_read = [&](int read, std::int64_t, std::string& log) {
    if (read == 5) log.resize(frames.size());
  };
  EXPECT_EQ(Read(cut, Plan(kAnalysis), 3, Tiny(300)).stats->GoodFrames, frame_count);
}

TEST(Segments, ReadFailureEndsTheRunAsInOnePass) {
  const std::string soup = ByteSoup(4, 50000);
  const std::string text = AsText(5, soup.substr(0, 20000));
  for (const std::string* log : {&soup, &text}) {
    for (std::int64_t fail_at : {0, 2047, 2048, 8191, 8192, 30001, 49999}) {
      for (const SegmentSizes& sizes : {Tiny(1), Tiny(100), SegmentSizes{0, 3000, 8192, 64}}) {
        MemoryLog failing_once(*log);
        failing_once.fail_read_at = fail_at;
        const Outcome one_pass = Read(failing_once, Plan(kFramesKeepStuffing), 0, sizes);
        EXPECT_EQ(one_pass.failure,
                  fail_at < static_cast<std::int64_t>(log->size()) ? "Input/output error" : "");
        for (unsigned workers : {1u, 3u}) {
          for (const AssemblyPlan& plan : {Plan(kAnalysis), Plan(kFramesKeepStuffing)}) {
            MemoryLog failing(*log);
            failing.fail_read_at = fail_at;
            MemoryLog failing_in_one_pass(*log);
            failing_in_one_pass.fail_read_at = fail_at;
            EXPECT_EQ(Difference(Read(failing_in_one_pass, plan, 0, sizes),
                                 Read(failing, plan, workers, sizes)),
                      "")
                << "failing at " << fail_at << ", share " << sizes.share << ", " << workers
                << " workers, " << Describe(plan);
          }
        }
      }
    }
  }
}

// A read that fails once and then succeeds is read again, in one pass and in segments
// alike: nothing is counted twice or lost, and no failure is shown.
TEST(Segments, ReadFailingOnceIsReadAgain) {
  const std::string soup = ByteSoup(10, 50000);
  MemoryLog sound(soup);
  const Outcome complete = Read(sound, Plan(kFramesKeepStuffing), 0, Tiny(1));
  for (std::int64_t fail_at : {2, 3000, 3001, 8192, 20010, 49999}) {
    for (unsigned workers : {0u, 1u, 3u}) {
      MemoryLog failing_once(soup);
      failing_once.fail_read_at = fail_at;
      failing_once.failures = 1;
      EXPECT_EQ(Difference(complete, Read(failing_once, Plan(kFramesKeepStuffing), workers,
                                          SegmentSizes{0, 3000, 8192, 64})),
                "")
          << "failing once at " << fail_at << ", " << workers << " workers";
    }
  }
}

TEST(Segments, RecordsWaitingForTheirTurnStayUnderTheCap) {
  // Detail lines take many times the room of the log: a segment of 5000 bytes has far
  // more than 1000 bytes of records.
  const std::string soup = ByteSoup(7, 100000);
  MemoryLog whole(soup);
  const Outcome one_pass = Read(whole, Plan(kFramesKeepStuffing), 0, Tiny(1));
  for (unsigned workers : {2u, 3u, 8u}) {
    MemoryLog log(soup);
    RunStats stats;
    stats.LogFileSize = log.Size();
    testing::RecordingHost host;
    testing::MemoryFile file;
    ReadLog(log, LogTypeSelection::Autodetect, Plan(kFramesKeepStuffing), &file, stats, host,
            workers, Tiny(5000, 1000));
    EXPECT_EQ(FirstDifference(file.Contents(), one_pass.exported), "") << workers;
    EXPECT_LE(file.largest_append, 1000u) << workers;
  }
}

TEST(Segments, FirstSegmentWritesAsItGoes) {
  // A start and a stop byte past the first share, then zeros, which have no resume
  // point: one segment splits off after the start byte for the rest of the log. Its
  // records reach the file while the log is still being read, long before they fill
  // the cap.
  std::string content(150, '\0');
  content += "\xFE\xFF";
  content.resize(std::size_t{3} << 20, '\0');
  MemoryLog log(content);
  testing::MemoryFile file;
  std::size_t appended_before_last_read = 0;
  log.before_read = [&](int read, std::int64_t, std::string&) {
    if (read == 1500) appended_before_last_read = file.appended;
  };
  RunStats stats;
  stats.LogFileSize = log.Size();
  testing::RecordingHost host;
  ReadLog(log, LogTypeSelection::Autodetect, Plan(kOutsideData), &file, stats, host, 2,
          Tiny(100, std::size_t{32} << 20));
  EXPECT_GT(appended_before_last_read, 0u);
  MemoryLog whole(content);
  EXPECT_EQ(file.Contents(), Read(whole, Plan(kOutsideData), 0, Tiny(1)).exported);
}

TEST(Segments, WriteFailureStopsTheRunWithWholeRecords) {
  const std::string soup = ByteSoup(8, 60000);
  MemoryLog whole(soup);
  const Outcome complete = Read(whole, Plan(kFramesKeepStuffing), 0, Tiny(1));
  for (unsigned workers : {1u, 3u, 8u}) {
    for (std::size_t room : {std::size_t{0}, std::size_t{5000}, complete.exported.size() / 2}) {
      MemoryLog log(soup);
      RunStats stats;
      stats.LogFileSize = log.Size();
      testing::RecordingHost host;
      testing::MemoryFile file;
      file.room = room;
      EXPECT_THROW(ReadLog(log, LogTypeSelection::Autodetect, Plan(kFramesKeepStuffing), &file,
                           stats, host, workers, Tiny(300, 2000)),
                   FileError);
      const std::string& written = file.Contents();
      EXPECT_LE(written.size(), room);
      EXPECT_EQ(complete.exported.compare(0, written.size(), written), 0) << workers << " " << room;
      EXPECT_EQ(complete.exported.compare(written.size(), 4, "[FE "), 0) << workers << " " << room;
    }
  }
}

// Offsets, shares and sizes taken at opening close to the largest 64-bit offset: no
// arithmetic overflows (the sanitizer build checks), and the figures are one pass's.
TEST(Segments, SizesNearTheLargestOffset) {
  const std::string soup = ByteSoup(6, 20000);
  for (std::int64_t share : {std::int64_t{1}, kLargest / 3, kLargest - 1, kLargest}) {
    for (std::int64_t reported : {std::int64_t{20000}, kLargest - 1, kLargest}) {
      MemoryLog whole(soup);
      whole.reported_size = reported;
      const Outcome one_pass = Read(whole, Plan(kFramesRemoveStuffing), 0, Tiny(share));
      MemoryLog in_segments(soup);
      in_segments.reported_size = reported;
      const SegmentSizes sizes{reported, share, kDetectionBlockSize, 100};
      EXPECT_EQ(Difference(one_pass, Read(in_segments, Plan(kFramesRemoveStuffing), 2, sizes)), "")
          << "share " << share << ", size at opening " << reported;
    }
  }
}

// The link health of a log read for its link records, its rows as `links` prints them, and
// what the reading failed on.
struct LinkCount {
  std::string table;
  std::string failure;
};

LinkCount CountLinks(MemoryLog& log, bool by_link, unsigned workers, const SegmentSizes& sizes) {
  LinkHealth links(by_link);
  LinkRecordCounter records(links);
  AssemblyPlan plan;
  plan.Links = by_link ? LinkCounting::PerLink : LinkCounting::PerAddress;
  RunStats stats;
  stats.LogFileSize = log.Size();
  testing::RecordingHost host;
  LinkCount count;
  try {
    ReadLog(log, LogTypeSelection::Autodetect, plan, &records, stats, host, workers, sizes);
    records.Finish();
  } catch (const FileError& error) {
    records.FinishAfterFailure();
    count.failure = error.what();
  }
  for (const std::string& line : LinkTable(links.Rows(), links.Totals())) {
    count.table += line + "\n";
  }
  EXPECT_EQ(links.Totals().frames, stats.GoodFrames);
  return count;
}

// The sequences are followed in log order across segment boundaries: the link health
// counted from the link records of a log read in segments is the one that the listing of
// problems counts in one pass, for numbered traffic with planted events and for traffic
// among byte soup with CRC failures and length problems, in binary and in text.
TEST(Segments, LinkHealthIsTheListingsOne) {
  const testing::Planted planted = testing::PlantedTraffic(5, 3000);
  const std::string soup = ByteSoup(9, 20000);
  std::string mixed;
  for (std::size_t at = 0; at < planted.log.size(); at += 1500) {
    mixed += planted.log.substr(at, 1500) + soup.substr(at / 5 % soup.size(), 300);
  }
  const struct {
    const char* name;
    std::string content;
  } logs[] = {
      {"planted", planted.log},
      {"planted as text", testing::AsTextLog(planted.log)},
      {"mixed", mixed},
      {"mixed as text", AsText(3, mixed)},
  };
  testing::TempDir dir;
  for (const auto& log : logs) {
    for (bool by_link : {false, true}) {
      LinkHealth listed(by_link);
      testing::RecordingHost host;
      ListProblems(dir.Write("log", log.content), LogTypeSelection::Autodetect, host, listed);
      std::string expected;
      for (const std::string& line : LinkTable(listed.Rows(), listed.Totals())) {
        expected += line + "\n";
      }
      for (const SegmentSizes& sizes : {Tiny(1), Tiny(61), Tiny(5000, 1)}) {
        for (unsigned workers : {0u, 1u, 3u, 8u}) {
          MemoryLog memory(log.content);
          const LinkCount count = CountLinks(memory, by_link, workers, sizes);
          EXPECT_EQ(FirstDifference(count.table, expected), "")
              << log.name << (by_link ? ", by link" : "") << ", share " << sizes.share << ", "
              << workers << " workers";
        }
      }
    }
  }
}

// After a read failure the rows are those of the bytes handed over before it, as in one
// pass.
TEST(Segments, LinkHealthAfterAReadFailureIsThatOfOnePass) {
  const std::string log = testing::PlantedTraffic(6, 3000).log;
  for (std::int64_t fail_at : {2047, 8192, 30001}) {
    MemoryLog failing_in_one_pass(log);
    failing_in_one_pass.fail_read_at = fail_at;
    const LinkCount one_pass = CountLinks(failing_in_one_pass, false, 0, Tiny(100));
    EXPECT_EQ(one_pass.failure, "Input/output error");
    for (unsigned workers : {1u, 3u}) {
      MemoryLog failing(log);
      failing.fail_read_at = fail_at;
      const LinkCount count = CountLinks(failing, false, workers, Tiny(100));
      EXPECT_EQ(count.failure, one_pass.failure);
      EXPECT_EQ(FirstDifference(count.table, one_pass.table), "")
          << "failing at " << fail_at << ", " << workers << " workers";
    }
  }
}

// The resume points that the scanner finds, whatever pieces the log comes in.
TEST(ResumePoints, FirstAfterEveryShareStartInAnyPieces) {
  const struct {
    bool text;
    std::int64_t share;
    std::string log;
    std::vector<std::int64_t> expected;  // offsets right after the resume points
  } cases[] = {
      {false, 4, "\xFE\xFE\xFE\xFE\xFE\xFE\xFE\xFE\xFE", {5, 9}},
      {false, 1, "\xFE\x01\xFE\xFE", {4}},  // none at the start; the share after a miss passed
      // Share 1 has none, so share 2 is passed over.
      {false, 4, std::string(9, '\0') + std::string("\xFE\0\0\0\xFE", 5), {14}},
      // " FE", "(FE" and "\nFE" are resume points, "1FE" is none, ",FE" is passed over.
      {true, 4, "abcd FE (FE)\nFE\n1FE ,FE,xFEx", {7, 11, 15, 27}},
      {true, 1, "FE", {}},                  // needs a character before it
      {true, 2, "FFE", {}},                 // ... that is no digit
      {true, 4, "abcde fExxxx FE ", {15}},  // lower case is no digit
      {true, 10, "    FE    ", {}},         // before the first share
      {false, kLargest, "\xFE\xFE", {}},
  };
  for (const auto& c : cases) {
    for (std::size_t piece = 1; piece <= c.log.size(); ++piece) {
      ResumePointScanner scanner(c.text, c.share);
      std::vector<std::int64_t> found;
      const auto* bytes = reinterpret_cast<const std::uint8_t*>(c.log.data());
      for (std::size_t at = 0; at < c.log.size();) {
        const std::size_t count = std::min(piece, c.log.size() - at);
        const auto resume = scanner.Next(bytes + at, static_cast<std::int64_t>(at), count);
        if (resume) {
          found.push_back(*resume);
          at = static_cast<std::size_t>(*resume);
        } else {
          at += count;
        }
      }
      EXPECT_EQ(found, c.expected) << c.log << " in pieces of " << piece;
    }
  }
}

}  // namespace
}  // namespace corvanel
