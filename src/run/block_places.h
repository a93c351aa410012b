// The places of the bytes being assembled, for the listing of problems: their offsets in
// the log and, in a text log, their lines and columns, counted as the blocks go by.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/problem.h"

namespace corvanel {

class BlockPlaces final : public PlaceFinder {
 public:
  // The bytes at `begin` are those of a binary log from `base` on.
  void SetBinary(const std::uint8_t* begin, std::int64_t base) {
    binary_begin_ = begin;
    base_ = base;
    offsets_ = nullptr;
  }
  // The bytes at `decoded` were decoded from the `count` characters at `text`, which
  // begin at `base`; offsets[i] is the place of decoded byte i.
  void SetText(const std::uint8_t* text, std::size_t count, std::int64_t base,
               const std::uint8_t* decoded, const std::int64_t* offsets);
  // The characters set last are done with: their line ends are counted.
  void EndText();

  Place PlaceOf(const std::uint8_t* byte) override;

 private:
  // Counts the line ends before `offset`, which lies in the characters set.
  void CountLinesUpTo(std::int64_t offset);

  const std::uint8_t* binary_begin_ = nullptr;
  std::int64_t base_ = 0;
  const std::uint8_t* text_ = nullptr;
  std::size_t count_ = 0;
  const std::uint8_t* decoded_ = nullptr;
  const std::int64_t* offsets_ = nullptr;
  std::int64_t counted_to_ = 0;  // line ends before this offset are counted
  std::int64_t line_ends_ = 0;
  std::int64_t last_line_end_ = -1;
};

}  // namespace corvanel
