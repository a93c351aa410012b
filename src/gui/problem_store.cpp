/*
 * Packs each problem handed to the sink into a fixed-size Record and appends its frame's bytes to
 * one shared buffer, noting where they begin; At reverses this, rebuilding a Problem whose frame
 * points back into that buffer. Once the limit is reached, problems are only counted in more_.
 * Because the buffer only grows, a frame pointer from At is valid only until the next TakeProblem,
 * which may move the buffer.
 */
#include "gui/problem_store.h"

#include <type_traits>

namespace corvanel::gui {

// Records live in a vector and are copied as plain values, so no member may have copy logic of its
// own.
static_assert(std::is_trivially_copyable_v<ProblemStore::Record>);
static_assert(sizeof(ProblemStore::Record) <= 64, "a million records should stay near 64 MB");

void ProblemStore::TakeProblem(const Problem& problem) {
  if (records_.size() >= limit_) {
    ++more_;
    return;
  }
  Record record{};
  record.place = problem.place;
  // Outside problems carry a count where the others carry an end; one field holds either, and At
  // puts it back by the same kind test.
  record.extent = problem.kind == ProblemKind::Outside ? problem.count : problem.end;
  // The bytes start at the buffer's present end: after two earlier 150-byte frames, frame_at is
  // 300.
  record.frame_at = frames_.size();
  record.index = problem.index;
  record.indicated = problem.indicated;
  record.real = problem.real;
  record.received = problem.received;
  record.computed = problem.computed;
  record.frame_length = static_cast<std::uint16_t>(problem.frame_length);
  record.kind = problem.kind;
  record.code = problem.code;
  record.byte = problem.byte;
  record.closed = problem.closed;
  record.log_ended = problem.log_ended;
  // The frame is only lent for this call.
  if (problem.frame_length > 0) {
    frames_.insert(frames_.end(), problem.frame, problem.frame + problem.frame_length);
  }
  records_.push_back(record);
  // The per-kind counts cover kept problems only, not those counted in more_.
  ++kept_[static_cast<std::size_t>(problem.kind)];
}

Problem ProblemStore::At(std::size_t index) const {
  const Record& record = records_[index];
  Problem problem;
  problem.kind = record.kind;
  problem.place = record.place;
  problem.frame = record.frame_length > 0 ? frames_.data() + record.frame_at : nullptr;
  problem.frame_length = record.frame_length;
  problem.closed = record.closed;
  problem.log_ended = record.log_ended;
  (record.kind == ProblemKind::Outside ? problem.count : problem.end) = record.extent;
  problem.received = record.received;
  problem.computed = record.computed;
  problem.indicated = record.indicated;
  problem.real = record.real;
  problem.code = record.code;
  problem.index = record.index;
  problem.byte = record.byte;
  return problem;
}

std::size_t ProblemStore::HeldBytes() const {
  // Capacity rather than size, since spare room the vectors reserved is held too.
  return records_.capacity() * sizeof(Record) + frames_.capacity();
}

}  // namespace corvanel::gui
