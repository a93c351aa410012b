#include "engine/link_records.h"

#include <cstring>
#include <new>
#include <utility>

#include "engine/frame_analysis.h"

namespace corvanel {

namespace {

// A record begins with its kind, then the address word (high byte first):
// - kFrame: a good frame, then its SQC; 4 bytes.
// - kSummary, kSettledSummary: then where the counter stands (settled only) and the
//   counts of LinkRow::kCounts, 8 bytes each in the machine's order.
constexpr std::uint8_t kFrame = 1;
constexpr std::uint8_t kSummary = 2;
constexpr std::uint8_t kSettledSummary = 3;

constexpr std::size_t kFrameSize = 4;
constexpr std::size_t kSummarySize = 4 + 8 * LinkRow::kCounts.size();

constexpr std::size_t kRoom = std::size_t{64} << 10;

std::uint16_t WordOf(const std::uint8_t* record) {
  return static_cast<std::uint16_t>(record[1] << 8 | record[2]);
}

bool HasCounts(const LinkRow& row) {
  for (std::int64_t LinkRow::*count : LinkRow::kCounts) {
    if (row.*count != 0) return true;
  }
  return false;
}

}  // namespace

LinkRecordWriter::LinkRecordWriter(OutputBuffer& output, LinkCounting counting)
    : output_(output), sequences_(counting == LinkCounting::PerLink) {}

void LinkRecordWriter::TakeFrame(const Frame& frame, const FrameRecord* /*record*/) {
  const std::uint16_t word = frame.AddressWord();
  const std::uint8_t sqc = frame.At(3);
  Sequence& sequence = sequences_.Of(word);
  const LengthProblems lengths = CheckLengths(frame);
  sequence.counts.field_length += lengths.field_length;
  sequence.counts.element_length += lengths.element_length;
  // A frame without a counter is one whatever the counter stands at.
  if (sequence.settled || sqc == 0) {
    sequence.counts.Count(sequence.counter.Take(sqc));
  } else {
    TakeUnsettled(sequence, word, sqc);
  }
}

void LinkRecordWriter::TakeUnsettled(Sequence& sequence, std::uint16_t word, std::uint8_t sqc) {
  const std::uint8_t record[kFrameSize] = {kFrame, static_cast<std::uint8_t>(word >> 8),
                                           static_cast<std::uint8_t>(word), sqc};
  output_.Write(record, kFrameSize);
  sequence.states.Take(sqc);
  if (const std::optional<std::uint8_t> settled = sequence.states.Settled()) {
    sequence.counter = SequenceCounter(*settled);
    sequence.settled = true;
    sequence.settled_since_pass_on = true;
  }
}

void LinkRecordWriter::TakeFailedFrame(const Frame& frame) {
  ++sequences_.Of(frame.AddressWord()).counts.crc_failures;
}

void LinkRecordWriter::PassOn() {
  for (Sequence& sequence : sequences_.Entries()) {
    // Where the counter stands is news only when it settled or moved on here.
    if (!sequence.settled_since_pass_on && !HasCounts(sequence.counts)) continue;
    std::uint8_t record[kSummarySize] = {sequence.settled ? kSettledSummary : kSummary,
                                         static_cast<std::uint8_t>(sequence.word >> 8),
                                         static_cast<std::uint8_t>(sequence.word),
                                         sequence.counter.Expected()};
    std::uint8_t* count = record + 4;
    for (std::int64_t LinkRow::*field : LinkRow::kCounts) {
      std::memcpy(count, &(sequence.counts.*field), 8);
      count += 8;
    }
    output_.Write(record, kSummarySize);
    sequence.counts = LinkRow{};
    sequence.settled_since_pass_on = false;
  }
}

void LinkRecordWriter::Reset() {
  sequences_.Clear();
}

LinkRecordCounter::LinkRecordCounter(LinkHealth& links) : OutputBuffer(kRoom), links_(links) {}

void LinkRecordCounter::Count(const std::uint8_t* records, std::size_t size) {
  for (const std::uint8_t* record = records; record < records + size;) {
    if (record[0] == kFrame) [[likely]] {
      links_.CountGoodFrame(WordOf(record), record[3]);
      record += kFrameSize;
    } else {
      record += CountSummary(record);
    }
  }
}

std::size_t LinkRecordCounter::CountSummary(const std::uint8_t* record) {
  LinkRow counts;
  const std::uint8_t* count = record + 4;
  for (std::int64_t LinkRow::*field : LinkRow::kCounts) {
    std::memcpy(&(counts.*field), count, 8);
    count += 8;
  }
  links_.Add(WordOf(record), counts,
             record[0] == kSettledSummary ? std::optional<std::uint8_t>(record[3]) : std::nullopt);
  return kSummarySize;
}

void LinkRecordCounter::Finish() {
  // Emptied first: a count that fails for want of memory does not count any record twice.
  Count(storage_.data(), std::exchange(used_, 0));
}

void LinkRecordCounter::FinishAfterFailure() noexcept {
  try {
    Finish();
  } catch (const std::bad_alloc&) {
  }
}

void LinkRecordCounter::MakeRoom(std::size_t /*count*/) {
  Finish();  // records are far smaller than the room
}

void LinkRecordCounter::Append(std::string_view records) {
  Finish();
  Count(reinterpret_cast<const std::uint8_t*>(records.data()), records.size());
}

}  // namespace corvanel
