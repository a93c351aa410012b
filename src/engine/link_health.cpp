#include "engine/link_health.h"

#include <algorithm>

namespace corvanel {

double LinkRow::TroubleShare() const {
  const std::int64_t damaged = crc_failures + missing + repeats;
  const std::int64_t seen = frames + crc_failures + missing;
  return seen == 0 ? 0.0 : static_cast<double>(damaged) / static_cast<double>(seen);
}

LinkHealth::LinkHealth(bool by_link, SequenceProblemSink* problems)
    : by_link_(by_link), problems_(problems) {}

LinkHealth::Link& LinkHealth::NewLink(std::uint16_t word) {
  links_.emplace_back();
  if (!by_link_) links_.back().row.word = word;
  index_[by_link_ ? 0 : word] = static_cast<std::int32_t>(links_.size());
  return links_.back();
}

void LinkHealth::TakeProblem(const Problem& problem) {
  // Frames with fewer than three bytes held carry no address word.
  if (problem.frame_length < 3) return;
  const auto word = static_cast<std::uint16_t>(problem.frame[1] << 8 | problem.frame[2]);
  switch (problem.kind) {
    case ProblemKind::Crc:
      CountCrcFailure(word);
      break;
    case ProblemKind::FieldLength:
      CountFieldLength(word);
      break;
    case ProblemKind::ElementLength:
      CountElementLength(word);
      break;
    default:
      break;
  }
}

void LinkHealth::TakeGoodFrame(const Frame& frame, const FrameRecord& record, const Place& start) {
  const std::uint8_t sqc = frame.At(3);
  const SequenceCounter::Step step = CountGoodFrame(record.address, sqc);
  if (!problems_ || step.event == SequenceEvent::Uncounted ||
      step.event == SequenceEvent::InSequence) {
    return;
  }
  const std::optional<std::uint16_t> address =
      by_link_ ? std::nullopt : std::optional<std::uint16_t>(record.address);
  problems_->TakeSequenceProblem({step.event, start, address, step.expected, sqc, step.missing});
}

std::vector<LinkRow> LinkHealth::Rows() const {
  std::vector<LinkRow> rows;
  rows.reserve(links_.size());
  for (const Link& link : links_) rows.push_back(link.row);
  std::sort(rows.begin(), rows.end(),
            [](const LinkRow& a, const LinkRow& b) { return a.word < b.word; });
  return rows;
}

const LinkRow* LinkHealth::RowOf(std::uint16_t word) const {
  const std::int32_t slot = by_link_ ? 0 : index_[word];
  return slot == 0 ? nullptr : &links_[static_cast<std::size_t>(slot - 1)].row;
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
