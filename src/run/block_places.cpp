#include "run/block_places.h"

#include <algorithm>
#include <cstring>

namespace corvanel {

void BlockPlaces::SetText(const std::uint8_t* text, std::size_t count, std::int64_t base,
                          const std::uint8_t* decoded, const std::int64_t* offsets) {
  text_ = text;
  count_ = count;
  base_ = base;
  decoded_ = decoded;
  offsets_ = offsets;
}

void BlockPlaces::EndText() {
  CountLinesUpTo(base_ + static_cast<std::int64_t>(count_));
}

void BlockPlaces::CountLinesUpTo(std::int64_t offset) {
  if (offset <= counted_to_) return;
  const std::uint8_t* p = text_ + (counted_to_ - base_);
  const std::uint8_t* const end = text_ + (offset - base_);
  while (const void* found = std::memchr(p, '\n', static_cast<std::size_t>(end - p))) {
    p = static_cast<const std::uint8_t*>(found);
    ++line_ends_;
    last_line_end_ = base_ + (p - text_);
    ++p;
  }
  counted_to_ = offset;
}

Place BlockPlaces::PlaceOf(const std::uint8_t* byte) {
  if (offsets_ == nullptr) return {.offset = base_ + (byte - binary_begin_)};
  // A pair split over two blocks begins just before the characters set, at a digit, so
  // the line ends counted so far are those before it.
  const std::int64_t offset = offsets_[byte - decoded_];
  CountLinesUpTo(offset);
  return {.offset = offset, .line = line_ends_ + 1, .column = offset - last_line_end_};
}

}  // namespace corvanel
