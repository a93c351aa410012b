#include "engine/link_records.h"

#include <new>
#include <utility>

namespace corvanel {

namespace {

// The first byte of a record.
constexpr std::uint8_t kGoodFrame = 1;      // else it failed its CRC
constexpr std::uint8_t kFieldLength = 2;    // its length byte differs from its message field
constexpr std::uint8_t kElementLength = 4;  // an element runs past its message field

constexpr std::size_t kRoom = std::size_t{64} << 10;

}  // namespace

LinkRecordWriter::LinkRecordWriter(OutputBuffer& output, const RunStats& figures)
    : output_(output),
      figures_(figures),
      field_lengths_(figures.Faults[Fault::BadFieldLengths]),
      element_lengths_(figures.Faults[Fault::BadElementLengths]) {}

void LinkRecordWriter::TakeFrame(const Frame& frame, const FrameRecord* /*record*/) {
  // A frame has one length byte, and an element that runs past the message field ends the
  // walk: one problem of each kind at most.
  const std::int64_t field_lengths = figures_.Faults[Fault::BadFieldLengths];
  const std::int64_t element_lengths = figures_.Faults[Fault::BadElementLengths];
  const auto what =
      static_cast<std::uint8_t>(kGoodFrame | (field_lengths != field_lengths_ ? kFieldLength : 0) |
                                (element_lengths != element_lengths_ ? kElementLength : 0));
  field_lengths_ = field_lengths;
  element_lengths_ = element_lengths;
  Write(what, frame);
}

void LinkRecordWriter::TakeFailedFrame(const Frame& frame) {
  Write(0, frame);
}

void LinkRecordWriter::Write(std::uint8_t what, const Frame& frame) {
  const std::uint8_t record[kLinkRecordSize] = {what, frame.At(1), frame.At(2), frame.At(3)};
  output_.Write(record, kLinkRecordSize);
}

LinkRecordCounter::LinkRecordCounter(LinkHealth& links) : OutputBuffer(kRoom), links_(links) {}

void LinkRecordCounter::Count(const std::uint8_t* records, std::size_t size) {
  for (const std::uint8_t* record = records; record < records + size; record += kLinkRecordSize) {
    if (record[0] != kGoodFrame) [[unlikely]] {
      CountRare(record);
    } else {
      links_.CountGoodFrame(static_cast<std::uint16_t>(record[1] << 8 | record[2]), record[3]);
    }
  }
}

void LinkRecordCounter::CountRare(const std::uint8_t* record) {
  const auto word = static_cast<std::uint16_t>(record[1] << 8 | record[2]);
  if (!(record[0] & kGoodFrame)) {
    links_.CountCrcFailure(word);
    return;
  }
  if (record[0] & kFieldLength) links_.CountFieldLength(word);
  if (record[0] & kElementLength) links_.CountElementLength(word);
  links_.CountGoodFrame(word, record[3]);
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
