// Link health: the sequence counter's rule, and the events planted in generated traffic
// found exactly, per address word and for the whole log as one link.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "engine/link_health.h"
#include "engine/sequence_counter.h"
#include "planted_traffic.h"
#include "run/problem_listing.h"
#include "test_support.h"

namespace corvanel {
namespace {

using testing::EncodeFrame;
using testing::Hex;
using testing::Planted;
using testing::PlantedTraffic;

TEST(SequenceCounter, FollowsTheRuleInItsOrder) {
  using E = SequenceEvent;
  // Each case feeds its values to a fresh counter in order. events lists the expected event of
  // every frame, and missing the count reported with the last one.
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
    // Kept outside the loop so the last frame's step is left for the missing check.
    SequenceCounter::Step step{};
    for (std::size_t i = 0; i < c.sqcs.size(); ++i) {
      step = counter.Take(c.sqcs[i]);
      ASSERT_EQ(step.event, c.events[i]) << c.name << ", frame " << i;
    }
    // Missing is counted from the value expected next. After 5, a 9 skips 6, 7 and 8, so 3; after
    // FE, 02 skips FF and 01, so 2. After 1, 129 is 127 past the expected 2 and a gap of 127,
    // while 130 is 128 past and counts as back.
    EXPECT_EQ(step.missing, c.missing) << c.name;
  }
}

// The states kept for a counter whose start is unknown are exactly those that the 256
// counters, one from each start, stand at after the same frames; once one is left, it is
// where every one of them stands. Over counted traffic, random values, retransmissions
// of one value (which never settles) and restarts.
TEST(SequenceStates, AreWhereTheCountersFromEveryStartStand) {
  std::mt19937 random(7);
  // Each case gives frame i's value and whether the states should ever narrow to one. The repeated
  // 7 never does within 1000 frames; the restarting case counts 21 to 40 and then 1 to 40 again.
  const struct {
    const char* name;
    std::function<std::uint8_t(int)> sqc;  // of frame i
    bool settles;
  } cases[] = {
      {"in sequence", [](int i) { return static_cast<std::uint8_t>((i + 100) % 255 + 1); }, true},
      {"random", [&](int) { return static_cast<std::uint8_t>(random() % 256); }, true},
      {"one value again and again", [](int) { return std::uint8_t{7}; }, false},
      {"restarting every 40 frames",
       [](int i) { return static_cast<std::uint8_t>((i + 20) % 40 + 1); }, true},
  };
  for (const auto& c : cases) {
    std::vector<SequenceCounter> counters;
    // One counter for each of the 256 possible starting states.
    for (unsigned start = 0; start < 256; ++start) {
      counters.emplace_back(static_cast<std::uint8_t>(start));
    }
    SequenceStates states;
    bool settled = false;
    for (int i = 0; i < 1000; ++i) {
      const std::uint8_t sqc = c.sqc(i);
      // 00 goes only to the counters and the states are never told of it, as an uncounted frame
      // neither breaks nor continues the sequence.
      if (sqc != 0) states.Take(sqc);
      std::set<std::uint8_t> standing;
      for (SequenceCounter& counter : counters) {
        counter.Take(sqc);
        // Each counter's expected value after this frame; the set holds the states that any start
        // could lead to.
        standing.insert(counter.Expected());
      }
      for (unsigned state = 0; state < 256; ++state) {
        ASSERT_EQ(states.MayBe(static_cast<std::uint8_t>(state)), standing.count(state) == 1)
            << c.name << ", frame " << i << ", state " << state;
      }
      const std::optional<std::uint8_t> single = states.Settled();
      // Settled has a value only when all 256 counters agree, and the loop stops at the first
      // frame where they do.
      ASSERT_EQ(single.has_value(), standing.size() == 1) << c.name << ", frame " << i;
      if (single) {
        EXPECT_EQ(*single, *standing.begin()) << c.name << ", frame " << i;
        settled = true;
        break;
      }
    }
    EXPECT_EQ(settled, c.settles) << c.name;
  }
}

class SequenceRecorder : public SequenceProblemSink {
 public:
  // Keeps the event and byte offset of each reported problem, in order.
  void TakeSequenceProblem(const SequenceProblem& problem) override {
    found.emplace_back(problem.event, problem.place.offset);
  }
  std::vector<std::pair<SequenceEvent, std::int64_t>> found;
};

TEST(LinkHealth, FindsExactlyThePlantedEvents) {
  const Planted planted = PlantedTraffic(3);
  testing::TempDir dir;
  // The same planted traffic is read once as bytes and once turned into a text log, with the type
  // autodetected.
  for (bool text : {false, true}) {
    const std::string log = text ? testing::AsTextLog(planted.log) : planted.log;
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
      // Every row must carry a word that was planted; at() throws for any other.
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
      // Each frame falls in exactly one of these classes; missing frames and CRC failures are not
      // part of the sum.
      EXPECT_EQ(row.frames,
                row.uncounted + row.in_sequence + row.repeats + row.gaps + row.back + row.restarts);
      frames += row.frames;
    }
    // The rows together cover every good frame the listing reported.
    EXPECT_EQ(frames, stats->GoodFrames);
    // Offsets are compared only for the byte log; for the text log just the number of events must
    // match.
    if (!text) {
      EXPECT_EQ(recorder.found, planted.events);
    } else {
      EXPECT_EQ(recorder.found.size(), planted.events.size());
    }
  }
}

TEST(LinkHealth, ByLinkTakesTheWholeLogAsOneSequence) {
  std::string log;
  // Taken as one link, the values run 1, 2, 0, 3, 5 whatever the word. 1, 2 and 3 are in sequence,
  // 0 is uncounted, and 5 after 3 is a gap missing 4. That gives 5 frames, 3 in sequence, 1
  // uncounted, 1 gap and 1 missing.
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
  // The single whole-link row has no word.
  EXPECT_FALSE(rows[0].word.has_value());
  EXPECT_EQ(rows[0].frames, 5);
  EXPECT_EQ(rows[0].in_sequence, 3);
  EXPECT_EQ(rows[0].uncounted, 1);
  EXPECT_EQ(rows[0].gaps, 1);
  EXPECT_EQ(rows[0].missing, 1);
}

}  // namespace
}  // namespace corvanel
