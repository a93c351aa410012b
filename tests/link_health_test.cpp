// Link health: the sequence counter's rule, and the events planted in generated traffic
// found exactly, per address word and for the whole log as one link.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "engine/link_health.h"
#include "run/problem_listing.h"
#include "test_support.h"
#include "util/number_text.h"

namespace corvanel {
namespace {

using testing::EncodeFrame;
using testing::Hex;

TEST(SequenceCounter, FollowsTheRuleInItsOrder) {
  using E = SequenceEvent;
  const struct {
    const char* name;
    std::vector<std::uint8_t> sqcs;
    std::vector<E> events;  // of each
    int missing;            // of the last
  } cases[] = {
      {"in sequence, wrapping after FF to 01",
       {0xFE, 0xFF, 0x01, 0x02},
       {E::InSequence, E::InSequence, E::InSequence, E::InSequence},
       0},
      {"uncounted frames neither break nor continue",
       {5, 0, 6, 0},
       {E::InSequence, E::Uncounted, E::InSequence, E::Uncounted},
       0},
      {"a repeat leaves the sequence where it was",
       {5, 5, 6},
       {E::InSequence, E::Repeat, E::InSequence},
       0},
      {"a gap skips frames", {5, 9}, {E::InSequence, E::Gap}, 3},
      {"a gap moves it on", {5, 9, 10}, {E::InSequence, E::Gap, E::InSequence}, 0},
      {"a gap over FF skips no 00", {0xFE, 0x02}, {E::InSequence, E::Gap}, 2},
      {"back leaves it", {9, 5, 10}, {E::InSequence, E::Back, E::InSequence}, 0},
      {"01 where another value is expected is a restart",
       {9, 1, 2},
       {E::InSequence, E::Restart, E::InSequence},
       0},
      {"01 after FF is in sequence, not a restart",
       {0xFF, 0x01},
       {E::InSequence, E::InSequence},
       0},
      {"a jump of 127 is a gap, of 128 back", {1, 129}, {E::InSequence, E::Gap}, 127},
      {"a jump of 128 is back", {1, 130}, {E::InSequence, E::Back}, 0},
  };
  for (const auto& c : cases) {
    SequenceCounter counter;
    SequenceCounter::Step step{};
    for (std::size_t i = 0; i < c.sqcs.size(); ++i) {
      step = counter.Take(c.sqcs[i]);
      ASSERT_EQ(step.event, c.events[i]) << c.name << ", frame " << i;
    }
    EXPECT_EQ(step.missing, c.missing) << c.name;
  }
}

// Numbered traffic for a few words, with drops, repeats, restarts, reordering, frames
// without a counter and CRC failures planted at chosen places; what was planted is kept.
struct Planted {
  std::string log;
  std::map<std::uint16_t, LinkRow> rows;
  std::vector<std::pair<SequenceEvent, std::int64_t>> events;  // with the frame's offset
};

Planted PlantedTraffic(unsigned seed) {
  std::mt19937 random(seed);
  Planted planted;
  std::map<std::uint16_t, std::uint8_t> next;
  auto put = [&](std::uint16_t word, std::uint8_t sqc, std::optional<SequenceEvent> event) {
    if (event) planted.events.emplace_back(*event, static_cast<std::int64_t>(planted.log.size()));
    const auto frame = EncodeFrame(word, Hex("01 00 00 12 34"), -1, sqc);
    planted.log.append(frame.begin(), frame.end());
    ++planted.rows[word].frames;
  };
  auto advance = [](std::uint8_t v, int by) {
    return static_cast<std::uint8_t>((v - 1 + by) % 255 + 1);
  };
  const std::uint16_t words[] = {0x0041, 0x00C2, 0x0FFF};
  for (std::uint16_t word : words) {
    next[word] = static_cast<std::uint8_t>(1 + random() % 255);
    planted.rows[word].word = word;
  }
  for (int i = 0; i < 20000; ++i) {
    const std::uint16_t word = words[random() % 3];
    LinkRow& row = planted.rows[word];
    std::uint8_t& n = next[word];
    const bool first = row.frames == 0;
    const unsigned what = first ? 99 : random() % 100;
    if (what == 0) {  // dropped frames
      int dropped = 1 + static_cast<int>(random() % 5);
      if (advance(n, dropped) == 1) ++dropped;  // 01 would be a restart
      n = advance(n, dropped);
      ++row.gaps;
      row.missing += dropped;
      put(word, n, SequenceEvent::Gap);
      ++row.crc_failures;  // and a damaged frame, counted by its address as read
      auto bad = EncodeFrame(word, Hex("01 00 00 12 34"), -1, n);
      bad[bad.size() - 2] ^= 0x5A;
      if (bad[bad.size() - 2] >= 0xFD) bad[bad.size() - 2] = 0x11;
      planted.log.append(bad.begin(), bad.end());
      n = advance(n, 1);
    } else if (what == 1) {  // the last frame again
      put(word, advance(n, -1 + 255), SequenceEvent::Repeat);
      ++row.repeats;
    } else if (what == 2 && n > 4) {  // an old frame again, not 01
      put(word, advance(n, 255 - 3), SequenceEvent::Back);
      ++row.back;
    } else if (what == 3 && n > 2) {  // the sender starts again (01 is neither e nor p)
      n = 1;
      put(word, n, SequenceEvent::Restart);
      ++row.restarts;
      n = advance(n, 1);
    } else if (what == 4) {  // a frame without a counter
      put(word, 0, std::nullopt);
      ++row.uncounted;
    } else {
      put(word, n, std::nullopt);
      ++row.in_sequence;
      n = advance(n, 1);
    }
  }
  return planted;
}

class SequenceRecorder : public SequenceProblemSink {
 public:
  void TakeSequenceProblem(const SequenceProblem& problem) override {
    found.emplace_back(problem.event, problem.place.offset);
  }
  std::vector<std::pair<SequenceEvent, std::int64_t>> found;
};

TEST(LinkHealth, FindsExactlyThePlantedEvents) {
  const Planted planted = PlantedTraffic(3);
  testing::TempDir dir;
  for (bool text : {false, true}) {
    std::string log = planted.log;
    if (text) {  // the same bytes as text, a frame per line
      log.clear();
      for (unsigned char b : planted.log) {
        AppendHex2(log, b);
        log += b == 0xFF ? "\r\n" : " ";
      }
    }
    SequenceRecorder recorder;
    LinkHealth health(false, &recorder);
    testing::RecordingHost host;
    const auto stats =
        ListProblems(dir.Write("log", log), LogTypeSelection::Autodetect, host, health);
    ASSERT_TRUE(host.errors.empty());
    const std::vector<LinkRow> rows = health.Rows();
    ASSERT_EQ(rows.size(), planted.rows.size());
    std::int64_t frames = 0;
    for (const LinkRow& row : rows) {
      const LinkRow& want = planted.rows.at(*row.word);
      EXPECT_EQ(row.frames, want.frames);
      EXPECT_EQ(row.uncounted, want.uncounted);
      EXPECT_EQ(row.in_sequence, want.in_sequence);
      EXPECT_EQ(row.repeats, want.repeats);
      EXPECT_EQ(row.gaps, want.gaps);
      EXPECT_EQ(row.missing, want.missing);
      EXPECT_EQ(row.back, want.back);
      EXPECT_EQ(row.restarts, want.restarts);
      EXPECT_EQ(row.crc_failures, want.crc_failures);
      EXPECT_EQ(row.frames,
                row.uncounted + row.in_sequence + row.repeats + row.gaps + row.back + row.restarts);
      frames += row.frames;
    }
    EXPECT_EQ(frames, stats->GoodFrames);
    if (!text) {
      EXPECT_EQ(recorder.found, planted.events);
    } else {
      EXPECT_EQ(recorder.found.size(), planted.events.size());
    }
  }
}

TEST(LinkHealth, ByLinkTakesTheWholeLogAsOneSequence) {
  std::string log;
  for (auto [word, sqc] : std::vector<std::pair<std::uint16_t, std::uint8_t>>{
           {0x41, 1}, {0xC2, 2}, {0x41, 0}, {0xC2, 3}, {0x41, 5}}) {
    const auto frame = EncodeFrame(word, {}, -1, sqc);
    log.append(frame.begin(), frame.end());
  }
  testing::TempDir dir;
  testing::RecordingHost host;
  LinkHealth by_link(true);
  ListProblems(dir.Write("log", log), LogTypeSelection::Binary, host, by_link);
  const std::vector<LinkRow> rows = by_link.Rows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_FALSE(rows[0].word.has_value());
  EXPECT_EQ(rows[0].frames, 5);
  EXPECT_EQ(rows[0].in_sequence, 3);
  EXPECT_EQ(rows[0].uncounted, 1);
  EXPECT_EQ(rows[0].gaps, 1);
  EXPECT_EQ(rows[0].missing, 1);
}

}  // namespace
}  // namespace corvanel
