/*
 * Scalar twins of the vector text steps. They decode runs of "XY " pairs through the character
 * class table, and pass over text while a start byte is sought.
 */
#include "kernels/text_pairs.h"

#include <array>

#include "kernels/text_classes.h"
#include "util/processor.h"

namespace corvanel::kernels {

template <int kPairs>
bool DecodePairRunScalar(const std::uint8_t* text, std::uint8_t* out) {
  // The bytes are gathered locally first, so `out` stays untouched when a later pair fails.
  std::array<std::uint8_t, kPairs> bytes{};
  for (int j = 0; j < kPairs; ++j) {
    const std::uint8_t high = kTextClasses[text[3 * j]];
    const std::uint8_t low = kTextClasses[text[3 * j + 1]];
    // Classes 16 and up are no digits, so OR-ing both classes catches either one being no digit.
    if ((high | low) >= 16 || text[3 * j + 2] != ' ') return false;
    bytes[static_cast<std::size_t>(j)] = static_cast<std::uint8_t>(high << 4 | low);
  }
  std::copy(bytes.begin(), bytes.end(), out);
  return true;
}

template bool DecodePairRunScalar<8>(const std::uint8_t*, std::uint8_t*);
template bool DecodePairRunScalar<16>(const std::uint8_t*, std::uint8_t*);

std::size_t PassOverWhileSeekingScalar(const std::uint8_t* text, std::size_t i, std::size_t count) {
  // At least 17 characters are needed because the FE check at j = 15 reads text[i + 16].
  while (count - i >= 17) {
    int first_stop = 16;
    for (int j = 0; j < 16; ++j) {
      const std::uint8_t* at = text + i + j;
      if (kTextClasses[*at] == kCloser || (at[0] == 'F' && at[1] == 'E')) {
        first_stop = j;
        break;
      }
    }
    int last_other = -1;
    for (int j = 0; j < first_stop; ++j) {
      // Stopping just after the last character that is no digit leaves no digit pending.
      if (kTextClasses[text[i + j]] >= 16) last_other = j;
    }
    if (last_other < 0) return i;  // a digit right here: the pairs start from it
    i += static_cast<std::size_t>(last_other + 1);
    // A closer at j = 5, with a blank at j = 3 and a digit at j = 4, returns i + 4.
    if (first_stop < 16) return i;
  }
  return i;
}

}  // namespace corvanel::kernels
