#include "export/timeline.h"

#include <algorithm>

#include "catalogue/element_detail.h"
#include "catalogue/mec_table.h"

namespace corvanel {

namespace {

// The byte at `position` of the element (1: its code byte), when the catalogue gives the
// element one there and the detail shows it: within the element and the message field.
std::optional<std::uint8_t> LabelledByte(const Frame& frame, const WalkedElement& element,
                                         std::int32_t position) {
  if (position <= 0) return std::nullopt;
  const std::int32_t field_end = frame.FrameLength - 3;
  const std::int32_t last = std::min(element.last_index.value_or(field_end), field_end);
  const std::int32_t index = element.index + position - 1;
  if (index > last) return std::nullopt;
  return frame.At(index);
}

// Address 16 bits, code 8, then DSN and PSN with 9 bits each (one for whether it is there).
std::uint64_t Packed(const TimelineKey& key) {
  auto part = [](std::optional<std::uint8_t> value) -> std::uint64_t {
    return value ? 0x100u | *value : 0;
  };
  return std::uint64_t{key.address} << 26 | std::uint64_t{key.code} << 18 | part(key.dsn) << 9 |
         part(key.psn);
}

// The key of the element walked as `element` in the frame.
TimelineKey KeyOfElement(const Frame& frame, const WalkedElement& element) {
  TimelineKey key;
  key.address = frame.AddressWord();
  key.code = element.code;
  const std::int32_t row = FindMECIndex(element.code);
  if (row >= 0) {
    key.dsn = LabelledByte(frame, element, MECTable[row].DSNPos);
    key.psn = LabelledByte(frame, element, MECTable[row].PSNPos);
  }
  return key;
}

}  // namespace

void Timeline::TakeGoodFrame(const Frame& frame, const FrameRecord& record, const Place& start) {
  for (int i = 0; i < record.element_count; ++i) {
    const WalkedElement& element = record.elements[static_cast<std::size_t>(i)];
    detail_.clear();
    AppendMECDetail(detail_, frame, element.index, element.code, element.last_index);
    const TimelineKey key = KeyOfElement(frame, element);
    const auto [last, first_time] = last_detail_.try_emplace(Packed(key));
    if (!first_time && last->second == detail_) continue;
    last->second = detail_;
    changes_.TakeChange({start, key, detail_});
  }
}

}  // namespace corvanel
