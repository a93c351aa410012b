// The health of the links to the encoders, per address word (or for the whole log as one
// link): how the sequence counter (SQC, the frame's fourth byte) of the good frames runs
// (in sequence, repeated, gaps, back, restarts), and the damaged frames by address.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/frame_record.h"
#include "engine/problem.h"
#include "uecp/frame.h"

namespace corvanel {

enum class SequenceEvent : std::uint8_t { Uncounted, InSequence, Repeat, Gap, Back, Restart };

// The counter of one sequence. SQC 00 marks a frame without a counter; numbered frames
// run 01 to FF and after FF comes 01.
class SequenceCounter {
 public:
  struct Step {
    SequenceEvent event;
    std::uint8_t expected;  // for a numbered frame after the first
    int missing;            // for a gap
  };
  // Takes the next good frame's SQC and tells what it was.
  Step Take(std::uint8_t sqc);

 private:
  std::optional<std::uint8_t> last_;  // the last numbered value that moved it on
};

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

// Gathers the rows from a listing of problems: a ProblemSink that the listing feeds.
class LinkHealth final : public ProblemSink {
 public:
  // `by_link`: the whole log as one sequence; otherwise one per address word.
  explicit LinkHealth(bool by_link, SequenceProblemSink* problems = nullptr);

  void TakeProblem(const Problem& problem) override;
  void TakeGoodFrame(const Frame& frame, const FrameRecord& record, const Place& start) override;

  // The rows in word order (one row when by link).
  std::vector<LinkRow> Rows() const;
  // All rows added up (word none).
  LinkRow Totals() const;

 private:
  struct Link {
    LinkRow row;
    SequenceCounter counter;
  };
  Link& LinkOf(std::uint16_t word);

  bool by_link_;
  SequenceProblemSink* problems_;
  std::vector<Link> links_;
  std::vector<std::int32_t> index_ = std::vector<std::int32_t>(65536);  // 1 + its link, or 0
};

}  // namespace corvanel
