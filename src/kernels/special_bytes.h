// The search for the special bytes of the UECP wire format (FD, FE, FF) in a run of
// bytes, sixteen or more at a time where the processor has vector instructions.
#pragma once

#include <cstdint>
#include <cstring>

#include "util/processor.h"

namespace corvanel::kernels {

// First byte in [begin, end) that is FD, FE or FF, or end.
const std::uint8_t* FindSpecialByte(const std::uint8_t* begin, const std::uint8_t* end);
// The same search a byte at a time; the reference for FindSpecialByte.
const std::uint8_t* FindSpecialByteScalar(const std::uint8_t* begin, const std::uint8_t* end);

// Copies the 64 bytes at `from` to `to` and returns a mask with bit i set where byte i
// is FD, FE or FF: a search and a copy with no call and no length to wait for.
std::uint64_t CopyAndMarkSpecial64Scalar(const std::uint8_t* from, std::uint8_t* to);

#if defined(CORVANEL_X86_EXTENSIONS)

inline constexpr bool kHasVectorCopyAndMark = true;

namespace detail {
// Bit i set where byte i of the sixteen is FD, FE or FF: max(b, FD) == b exactly when
// b >= FD.
inline unsigned SpecialMask16(__m128i bytes) {
  const __m128i escape = _mm_set1_epi8(static_cast<char>(0xFD));
  return static_cast<unsigned>(
      _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(bytes, escape), bytes)));
}
}  // namespace detail

inline std::uint64_t CopyAndMarkSpecial64(const std::uint8_t* from, std::uint8_t* to) {
  std::uint64_t mask = 0;
  for (int part = 0; part < 4; ++part) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 16 * part));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 16 * part), bytes);
    mask |= std::uint64_t{detail::SpecialMask16(bytes)} << (16 * part);
  }
  return mask;
}

#else

// Without vector instructions the copy is no faster than the search that it would save.
inline constexpr bool kHasVectorCopyAndMark = false;

inline std::uint64_t CopyAndMarkSpecial64(const std::uint8_t* from, std::uint8_t* to) {
  return CopyAndMarkSpecial64Scalar(from, to);
}

#endif

}  // namespace corvanel::kernels
