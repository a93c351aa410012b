/*
 * Finds the first FD, FE or FF byte in a range. With x86 extensions it tests 32 and then 16 bytes
 * at a time through vector masks, and it always finishes a byte at a time. It also copies 64 bytes
 * while marking where those bytes are.
 */
#include "kernels/special_bytes.h"

namespace corvanel::kernels {

const std::uint8_t* FindSpecialByteScalar(const std::uint8_t* begin, const std::uint8_t* end) {
  while (begin < end && *begin < 0xFD) ++begin;
  return begin;
}

const std::uint8_t* FindSpecialByte(const std::uint8_t* begin, const std::uint8_t* end) {
#if defined(CORVANEL_X86_EXTENSIONS)
  auto load = [](const std::uint8_t* at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  };
  // 32 bytes per step: most frames end within the first step.
  while (end - begin >= 32) {
    const unsigned mask =
        detail::SpecialMask16(load(begin)) | detail::SpecialMask16(load(begin + 16)) << 16;
    // The lowest set bit of the mask is the earliest special byte: a mask of 0x10000 gives begin +
    // 16.
    if (mask != 0) return begin + __builtin_ctz(mask);
    begin += 32;
  }
  if (end - begin >= 16) {
    const unsigned mask = detail::SpecialMask16(load(begin));
    if (mask != 0) return begin + __builtin_ctz(mask);
    begin += 16;
  }
#endif
  // Fewer than 16 bytes remain here, or all of them without vector instructions.
  return FindSpecialByteScalar(begin, end);
}

std::uint64_t CopyAndMarkSpecial64Scalar(const std::uint8_t* from, std::uint8_t* to) {
  std::memcpy(to, from, 64);
  std::uint64_t mask = 0;
  for (int i = 0; i < 64; ++i) mask |= std::uint64_t{from[i] >= 0xFD} << i;
  return mask;
}

}  // namespace corvanel::kernels
