// Bytes as a line of upper-case hexadecimal pairs with a blank between them ("FE 00 41"),
// four pairs at a time from a table, or sixteen at a time by byte shuffles where the
// processor has them (kHasByteShuffle).
#pragma once

#include <endian.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "util/number_text.h"

namespace corvanel::kernels {

// "XX " of every byte value as the low three bytes of a word (little-endian order).
inline constexpr auto kPairAndBlank = [] {
  std::array<std::uint32_t, 256> table{};
  for (unsigned b = 0; b < 256; ++b) {
    table[b] = static_cast<std::uint8_t>(corvanel::detail::kHexPairs[2 * b]) |
               static_cast<std::uint8_t>(corvanel::detail::kHexPairs[2 * b + 1]) << 8 |
               std::uint32_t{' '} << 16;
  }
  return table;
}();

// Stores the first `count` bytes of `bytes`, lowest first.
inline void StoreLittleEndian(char* out, std::uint64_t bytes, std::size_t count) {
  bytes = htole64(bytes);
  std::memcpy(out, &bytes, count);
}

// Room that the two forms may write for `count` pairs: whole groups of sixteen pairs,
// and never less than two groups.
constexpr std::size_t HexPairsRoom(std::size_t count) {
  const std::size_t groups = count / 16 + 1;
  return 48 * (groups < 2 ? 2 : groups);
}

// Writes the `count` pairs (at least 1) of the bytes at `bytes` from `out` and returns
// the line's end, after the last pair. Both forms read whole groups: 16 bytes from
// `bytes` for every group begun (and at least 32), and write up to HexPairsRoom(count).
char* RenderHexPairsPortable(const std::uint8_t* bytes, std::size_t count, char* out);
char* RenderHexPairsShuffled(const std::uint8_t* bytes, std::size_t count, char* out);

}  // namespace corvanel::kernels
