#include "engine/link_health.h"

#include <algorithm>

namespace corvanel {

SequenceCounter::Step SequenceCounter::Take(std::uint8_t sqc) {
  if (sqc == 0) return {SequenceEvent::Uncounted, 0, 0};
  if (!last_) {
    last_ = sqc;
    return {SequenceEvent::InSequence, sqc, 0};
  }
  const std::uint8_t p = *last_;
  const auto e = static_cast<std::uint8_t>(p == 0xFF ? 0x01 : p + 1);
  if (sqc == e) {
    last_ = sqc;
    return {SequenceEvent::InSequence, e, 0};
  }
  if (sqc == p) return {SequenceEvent::Repeat, e, 0};
  if (sqc == 0x01) {
    last_ = sqc;
    return {SequenceEvent::Restart, e, 0};
  }
  const int d = (sqc - e + 255) % 255;  // 01 to FF run on a circle of 255
  if (d < 128) {
    last_ = sqc;
    return {SequenceEvent::Gap, e, d};
  }
  return {SequenceEvent::Back, e, 0};
}

double LinkRow::TroubleShare() const {
  const std::int64_t damaged = crc_failures + missing + repeats;
  const std::int64_t seen = frames + crc_failures + missing;
  return seen == 0 ? 0.0 : static_cast<double>(damaged) / static_cast<double>(seen);
}

LinkHealth::LinkHealth(bool by_link, SequenceProblemSink* problems)
    : by_link_(by_link), problems_(problems) {}

LinkHealth::Link& LinkHealth::LinkOf(std::uint16_t word) {
  const std::uint16_t key = by_link_ ? 0 : word;
  std::int32_t& slot = index_[key];
  if (slot == 0) {
    links_.emplace_back();
    if (!by_link_) links_.back().row.word = word;
    slot = static_cast<std::int32_t>(links_.size());
  }
  return links_[static_cast<std::size_t>(slot - 1)];
}

void LinkHealth::TakeProblem(const Problem& problem) {
  // Frames with fewer than three bytes held carry no address word.
  if (problem.frame_length < 3) return;
  const auto word = static_cast<std::uint16_t>(problem.frame[1] << 8 | problem.frame[2]);
  switch (problem.kind) {
    case ProblemKind::Crc:
      ++LinkOf(word).row.crc_failures;
      break;
    case ProblemKind::FieldLength:
      ++LinkOf(word).row.field_length;
      break;
    case ProblemKind::ElementLength:
      ++LinkOf(word).row.element_length;
      break;
    default:
      break;
  }
}

void LinkHealth::TakeGoodFrame(const Frame& frame, const FrameRecord& record, const Place& start) {
  Link& link = LinkOf(record.address);
  LinkRow& row = link.row;
  ++row.frames;
  const std::uint8_t sqc = frame.At(3);
  const SequenceCounter::Step step = link.counter.Take(sqc);
  switch (step.event) {
    case SequenceEvent::Uncounted:
      ++row.uncounted;
      return;
    case SequenceEvent::InSequence:
      ++row.in_sequence;
      return;
    case SequenceEvent::Repeat:
      ++row.repeats;
      break;
    case SequenceEvent::Gap:
      ++row.gaps;
      row.missing += step.missing;
      break;
    case SequenceEvent::Back:
      ++row.back;
      break;
    case SequenceEvent::Restart:
      ++row.restarts;
      break;
  }
  if (problems_) {
    problems_->TakeSequenceProblem({step.event, start, row.word, step.expected, sqc, step.missing});
  }
}

std::vector<LinkRow> LinkHealth::Rows() const {
  std::vector<LinkRow> rows;
  rows.reserve(links_.size());
  for (const Link& link : links_) rows.push_back(link.row);
  std::sort(rows.begin(), rows.end(),
            [](const LinkRow& a, const LinkRow& b) { return a.word < b.word; });
  return rows;
}

LinkRow LinkHealth::Totals() const {
  LinkRow total;
  for (const Link& link : links_) {
    const LinkRow& r = link.row;
    total.frames += r.frames;
    total.uncounted += r.uncounted;
    total.in_sequence += r.in_sequence;
    total.repeats += r.repeats;
    total.gaps += r.gaps;
    total.missing += r.missing;
    total.back += r.back;
    total.restarts += r.restarts;
    total.crc_failures += r.crc_failures;
    total.field_length += r.field_length;
    total.element_length += r.element_length;
  }
  return total;
}

}  // namespace corvanel
