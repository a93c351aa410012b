/*
 * Fills the link rows two ways. TakeProblem counts CRC and length problems by the address word
 * read from the held bytes. Each good frame goes through its link's SequenceCounter, whose event
 * picks the row count to raise.
 */
#include "engine/link_health.h"

#include <algorithm>

namespace corvanel {

// Missing frames count both as trouble and as seen, being frames that should have arrived. For
// example, 98 frames, 1 CRC failure, 1 missing and 0 repeats give 2 / 100 = 0.02. A row with
// nothing seen gives 0.
double LinkRow::TroubleShare() const {
  const std::int64_t damaged = crc_failures + missing + repeats;
  const std::int64_t seen = frames + crc_failures + missing;
  return seen == 0 ? 0.0 : static_cast<double>(damaged) / static_cast<double>(seen);
}

LinkRow& LinkRow::operator+=(const LinkRow& other) {
  for (std::int64_t LinkRow::*count : kCounts) this->*count += other.*count;
  return *this;
}

LinkHealth::LinkHealth(bool by_link, SequenceProblemSink* problems)
    : problems_(problems), links_(by_link) {}

void LinkHealth::Add(std::uint16_t word, const LinkRow& counts,
                     std::optional<std::uint8_t> expected) {
  Link& link = links_.Of(word);
  link.row += counts;
  // With expected, the counter is replaced by one that expects that value, so the next frame of
  // this word goes on from it. Without it, the counter stays as it was.
  if (expected) link.counter = SequenceCounter(*expected);
}

void LinkHealth::TakeProblem(const Problem& problem) {
  // Frames with fewer than three bytes held carry no address word.
  if (problem.frame_length < 3) return;
  // Bytes 1 and 2 of the held frame, high byte first. Other kinds of problem are not counted by
  // link.
  const auto word = static_cast<std::uint16_t>(problem.frame[1] << 8 | problem.frame[2]);
  switch (problem.kind) {
    case ProblemKind::Crc:
      ++links_.Of(word).row.crc_failures;
      break;
    case ProblemKind::FieldLength:
      ++links_.Of(word).row.field_length;
      break;
    case ProblemKind::ElementLength:
      ++links_.Of(word).row.element_length;
      break;
    default:
      break;
  }
}

void LinkHealth::TakeGoodFrame(const Frame& frame, const FrameRecord& record, const Place& start) {
  const std::uint8_t sqc = frame.At(3);
  const SequenceCounter::Step step = CountGoodFrame(record.address, sqc);
  // Every good frame is counted in its row. Only events other than Uncounted and InSequence go to
  // the sequence sink, with no address when the whole log is one link.
  if (!problems_ || step.event == SequenceEvent::Uncounted ||
      step.event == SequenceEvent::InSequence) {
    return;
  }
  const std::optional<std::uint16_t> address =
      links_.ByLink() ? std::nullopt : std::optional<std::uint16_t>(record.address);
  problems_->TakeSequenceProblem({step.event, start, address, step.expected, sqc, step.missing});
}

std::vector<LinkRow> LinkHealth::Rows() const {
  std::vector<LinkRow> rows;
  rows.reserve(links_.Entries().size());
  for (const Link& link : links_.Entries()) rows.push_back(link.row);
  std::sort(rows.begin(), rows.end(),
            [](const LinkRow& a, const LinkRow& b) { return a.word < b.word; });
  return rows;
}

const LinkRow* LinkHealth::RowOf(std::uint16_t word) const {
  const Link* link = links_.ByLink() ? nullptr : links_.Find(word);
  return link ? &link->row : nullptr;
}

LinkRow LinkHealth::Totals() const {
  LinkRow total;
  for (const Link& link : links_.Entries()) total += link.row;
  return total;
}

}  // namespace corvanel
