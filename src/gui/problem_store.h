// The problems of one listing, kept for a table of a million rows: one fixed-size record
// per problem and the frames' bytes one after another in a single buffer. Nothing is kept
// as text; a problem is made whole again when it is asked for.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/problem.h"

namespace corvanel::gui {

class ProblemStore final : public ProblemSink {
 public:
  static constexpr std::size_t kDefaultLimit = 1'000'000;

  // Keeps the first `limit` problems; those after them are only counted.
  explicit ProblemStore(std::size_t limit = kDefaultLimit) : limit_(limit) {}

  void TakeProblem(const Problem& problem) override;
  bool WantsGoodFrames() const override { return false; }

  std::size_t Size() const { return records_.size(); }
  std::size_t Limit() const { return limit_; }
  // Problem `index` in the order found; its frame points into the store.
  Problem At(std::size_t index) const;
  ProblemKind KindOf(std::size_t index) const { return records_[index].kind; }
  const Place& PlaceOf(std::size_t index) const { return records_[index].place; }
  // The problems of `kind` that are kept.
  std::size_t Kept(ProblemKind kind) const { return kept_[static_cast<std::size_t>(kind)]; }
  // The problems found once the limit was reached.
  std::uint64_t More() const { return more_; }
  // The memory the store holds.
  std::size_t HeldBytes() const;

  // A problem as kept: plain values only, the frame as a position in the frame buffer.
  struct Record {
    Place place;
    std::int64_t extent;     // end (frame problems) or count (outside)
    std::uint64_t frame_at;  // where the frame's bytes begin in the frame buffer
    std::int32_t index;      // element problems
    std::int32_t indicated;  // field_length
    std::int32_t real;
    std::uint16_t received;  // crc
    std::uint16_t computed;
    std::uint16_t frame_length;
    ProblemKind kind;
    std::uint8_t code;  // element problems
    std::uint8_t byte;  // stuffing
    bool closed;
    bool log_ended;
  };

 private:
  std::vector<Record> records_;
  std::vector<std::uint8_t> frames_;
  std::array<std::size_t, kProblemKinds> kept_{};
  std::uint64_t more_ = 0;
  std::size_t limit_;
};

}  // namespace corvanel::gui
