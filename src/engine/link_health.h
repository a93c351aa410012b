// The health of the links to the encoders, per address word (or for the whole log as one
// link): how the sequence counter (SQC, the frame's fourth byte) of the good frames runs
// (in sequence, repeated, gaps, back, restarts; sequence_counter.h), and the damaged
// frames by address.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/frame_record.h"
#include "engine/problem.h"
#include "engine/sequence_counter.h"
#include "engine/sequence_table.h"
#include "uecp/frame.h"

namespace corvanel {

// Whether a run counts the health of the links: per address word, or the whole log as
// one link.
enum class LinkCounting : std::uint8_t { None, PerAddress, PerLink };

struct LinkRow {
  std::optional<std::uint16_t> word;  // none for the whole log as one link
  std::int64_t frames = 0;
  std::int64_t uncounted = 0;
  std::int64_t in_sequence = 0;
  std::int64_t repeats = 0;
  std::int64_t gaps = 0;
  std::int64_t missing = 0;
  std::int64_t back = 0;
  std::int64_t restarts = 0;
  std::int64_t crc_failures = 0;  // by the address word as read from the damaged frame
  std::int64_t field_length = 0;
  std::int64_t element_length = 0;

  // The share of this row's frames that were damaged, missing or repeated.
  double TroubleShare() const;
  // Adds the other row's counts (not its word).
  LinkRow& operator+=(const LinkRow& other);
  // A good frame taken in its sequence.
  void Count(const SequenceCounter::Step& step) {
    ++frames;
    ++(this->*kEventCounts[static_cast<std::size_t>(step.event)]);
    missing += step.missing;
  }

  bool operator==(const LinkRow& other) const = default;

  // The counts of a row, every one.
  static constexpr std::array<std::int64_t LinkRow::*, 11> kCounts = {
      &LinkRow::frames,       &LinkRow::uncounted,    &LinkRow::in_sequence,   &LinkRow::repeats,
      &LinkRow::gaps,         &LinkRow::missing,      &LinkRow::back,          &LinkRow::restarts,
      &LinkRow::crc_failures, &LinkRow::field_length, &LinkRow::element_length};

 private:
  // The count of each event, in the order of SequenceEvent.
  static constexpr std::array<std::int64_t LinkRow::*, kSequenceEvents> kEventCounts = {
      &LinkRow::uncounted, &LinkRow::in_sequence, &LinkRow::repeats,
      &LinkRow::gaps,      &LinkRow::back,        &LinkRow::restarts};
};

// A sequence problem with its place, for the listing of problems.
struct SequenceProblem {
  SequenceEvent event;
  Place place;  // of the frame's start byte
  std::optional<std::uint16_t> address;
  std::uint8_t expected;
  std::uint8_t received;
  int missing;
};

class SequenceProblemSink {
 public:
  virtual ~SequenceProblemSink() = default;
  virtual void TakeSequenceProblem(const SequenceProblem& problem) = 0;
};

// Gathers the rows: from a listing of problems, as a ProblemSink that the listing feeds
// (with the places of the sequence problems), or from the frames counted one by one in
// log order (link_records.h).
class LinkHealth final : public ProblemSink {
 public:
  // `by_link`: the whole log as one sequence; otherwise one per address word.
  explicit LinkHealth(bool by_link, SequenceProblemSink* problems = nullptr);

  // A good frame of address word `word` with counter `sqc`, taken in its sequence.
  SequenceCounter::Step CountGoodFrame(std::uint16_t word, std::uint8_t sqc) {
    Link& link = links_.Of(word);
    const SequenceCounter::Step step = link.counter.Take(sqc);
    link.row.Count(step);
    return step;
  }
  // Counts counted elsewhere, for the row of `word`; with `expected`, its counter goes on
  // from there.
  void Add(std::uint16_t word, const LinkRow& counts, std::optional<std::uint8_t> expected);

  void TakeProblem(const Problem& problem) override;
  void TakeGoodFrame(const Frame& frame, const FrameRecord& record, const Place& start) override;

  // The rows in word order (one row when by link).
  std::vector<LinkRow> Rows() const;
  // The row of the address word (per address word), null when no frame of it was met.
  const LinkRow* RowOf(std::uint16_t word) const;
  // All rows added up (word none).
  LinkRow Totals() const;

 private:
  struct Link {
    explicit Link(std::optional<std::uint16_t> word) { row.word = word; }
    LinkRow row;
    SequenceCounter counter;
  };

  SequenceProblemSink* problems_;
  SequenceTable<Link> links_;
};

}  // namespace corvanel
