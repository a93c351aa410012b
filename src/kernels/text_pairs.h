// Bulk steps of the hexadecimal text decoder: runs of pairs "XY " decoded sixteen or
// eight at a time by byte shuffles, and stretches passed over while a start byte is
// sought. Each has a scalar twin that gives the same result. The vector forms are defined
// here, so that the decoder can inline them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "kernels/text_classes.h"
#include "util/processor.h"

namespace corvanel::kernels {

// Decodes kPairs (8 or 16) pairs of digits each followed by a blank (3 kPairs
// characters) into kPairs bytes; returns false, writing nothing, when the characters are
// anything else. The shuffled form (DecodePairRunShuffled, below) reads 16 bytes for every
// 16 characters begun, and runs only where the processor has byte shuffles
// (kHasByteShuffle).
template <int kPairs>
bool DecodePairRunScalar(const std::uint8_t* text, std::uint8_t* out);

// While a start byte is sought, with no digit pending at text[i], passes over stretches
// with no pair FE and no closing delimiter, sixteen characters at a time, up to the last
// character before them that is no digit, so that no digit is pending where it stops.
// Returns where it stopped (i when it cannot pass over anything). The vector form is
// PassOverWhileSeeking, below.
std::size_t PassOverWhileSeekingScalar(const std::uint8_t* text, std::size_t i, std::size_t count);

#if defined(CORVANEL_X86_EXTENSIONS)

namespace detail {

// All ones where low <= v <= low + span, as unsigned bytes.
inline __m128i InRange(__m128i v, char low, int span) {
  const __m128i offset = _mm_sub_epi8(v, _mm_set1_epi8(low));
  return _mm_cmpeq_epi8(_mm_min_epu8(offset, _mm_set1_epi8(static_cast<char>(span))), offset);
}

inline constexpr auto kClosers = MembersOfClass<kCloser>();
static_assert(!kClosers.empty());

// Shuffle masks that gather the characters at 3 j + offset (j = 0 to 15) of 48 characters
// held in three vectors: kGather[offset][v] takes those in vector v; -1 gives zero.
inline constexpr auto kGather = [] {
  std::array<std::array<std::array<std::int8_t, 16>, 3>, 3> masks{};
  for (int offset = 0; offset < 3; ++offset) {
    for (int v = 0; v < 3; ++v) {
      for (int j = 0; j < 16; ++j) {
        const int at = 3 * j + offset - 16 * v;
        masks[offset][v][j] = static_cast<std::int8_t>(at >= 0 && at < 16 ? at : -1);
      }
    }
  }
  return masks;
}();

template <int kVectors>
[[gnu::target("ssse3")]] inline __m128i Gather(const __m128i (&text)[kVectors], int offset) {
  __m128i result = _mm_setzero_si128();
  for (int v = 0; v < kVectors; ++v) {
    const __m128i mask =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(kGather[offset][v].data()));
    result = _mm_or_si128(result, _mm_shuffle_epi8(text[v], mask));
  }
  return result;
}

// The values of sixteen characters that are all hexadecimal digits (0-9, A-F); `valid`
// gets all ones where a character is one.
inline __m128i DigitValues(__m128i ch, __m128i& valid) {
  const __m128i is_digit = detail::InRange(ch, '0', 9);
  const __m128i is_letter = detail::InRange(ch, 'A', 5);
  valid = _mm_or_si128(is_digit, is_letter);
  const __m128i digit = _mm_sub_epi8(ch, _mm_set1_epi8('0'));
  const __m128i letter = _mm_sub_epi8(ch, _mm_set1_epi8('A' - 10));
  return _mm_or_si128(_mm_and_si128(is_digit, digit), _mm_and_si128(is_letter, letter));
}

}  // namespace detail

template <int kPairs>
[[gnu::target("ssse3")]] inline bool DecodePairRunShuffled(const std::uint8_t* text,
                                                           std::uint8_t* out) {
  constexpr int kVectors = (3 * kPairs + 15) / 16;
  __m128i chars[kVectors];
  for (int v = 0; v < kVectors; ++v) {
    chars[v] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + 16 * v));
  }
  __m128i high_valid, low_valid;
  const __m128i high = detail::DigitValues(detail::Gather<kVectors>(chars, 0), high_valid);
  const __m128i low = detail::DigitValues(detail::Gather<kVectors>(chars, 1), low_valid);
  const __m128i blanks = _mm_cmpeq_epi8(detail::Gather<kVectors>(chars, 2), _mm_set1_epi8(' '));
  const __m128i all = _mm_and_si128(_mm_and_si128(high_valid, low_valid), blanks);
  constexpr int kAll = (1 << kPairs) - 1;
  if ((_mm_movemask_epi8(all) & kAll) != kAll) return false;
  // Digit values are below 16, so shifting 16-bit lanes by 4 moves nothing across bytes.
  const __m128i bytes = _mm_or_si128(_mm_slli_epi16(high, 4), low);
  if constexpr (kPairs == 16) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), bytes);
  } else {
    static_assert(kPairs == 8);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), bytes);
  }
  return true;
}

// While it seeks, only a pair FE or a closing delimiter changes what the decoder does
// after it; every other character only pairs digits up or drops them.
inline std::size_t PassOverWhileSeeking(const std::uint8_t* text, std::size_t i,
                                        std::size_t count) {
  auto equal = [](__m128i v, char ch) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(ch)); };
  while (count - i >= 17) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
    const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i + 1));
    __m128i closer = equal(v, detail::kClosers[0]);
    for (std::size_t k = 1; k < detail::kClosers.size(); ++k) {
      closer = _mm_or_si128(closer, equal(v, detail::kClosers[k]));
    }
    const __m128i start_pair = _mm_and_si128(equal(v, 'F'), equal(next, 'E'));
    const auto stops = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(closer, start_pair)));
    const unsigned before_stop = stops == 0 ? 0xFFFF : (1u << __builtin_ctz(stops)) - 1;
    const auto digits = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_or_si128(detail::InRange(v, '0', 9), detail::InRange(v, 'A', 5))));
    const unsigned others = ~digits & before_stop;
    if (others == 0) return i;  // a digit right here: the pairs start from it
    i += 32 - static_cast<std::size_t>(__builtin_clz(others));
    if (stops != 0) return i;
  }
  return i;
}

#else

template <int kPairs>
bool DecodePairRunShuffled(const std::uint8_t* text, std::uint8_t* out) {
  return DecodePairRunScalar<kPairs>(text, out);
}

inline std::size_t PassOverWhileSeeking(const std::uint8_t* text, std::size_t i,
                                        std::size_t count) {
  return PassOverWhileSeekingScalar(text, i, count);
}

#endif

}  // namespace corvanel::kernels
