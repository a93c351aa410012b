#include "engine/log_decoding.h"

#include <array>

#include "kernels/text_classes.h"
#include "kernels/text_pairs.h"
#include "util/processor.h"

namespace corvanel {

namespace {

using kernels::kCloser;
using kernels::kLineEnd;
using kernels::kOpener;
using kernels::kOther;
constexpr std::array<std::uint8_t, 256> kClasses = kernels::kTextClasses;

// Bytes that do not occur in text: controls other than LF and CR, and FE, FF.
constexpr bool IsNonText(std::uint8_t b) {
  return (b < 0x20 && b != 0x0A && b != 0x0D) || b >= 0xFE;
}

// The shuffled decoding of a run of pairs, as a function of this file only: a call of a
// function that may be defined elsewhere (an inline one) must assume that it uses every
// scratch register, and would keep the decoder's state in memory across it.
template <int kPairs>
#if defined(CORVANEL_X86_EXTENSIONS)
[[gnu::target("ssse3")]]
#endif
bool DecodePairRun(const std::uint8_t* text, std::uint8_t* out) {
  return kernels::DecodePairRunShuffled<kPairs>(text, out);
}

// Takes a run of kPairs pairs "XY " at text[i] in one go if there is one and the
// processor can; the last blank is looked at first, as lines often end before it.
template <int kPairs>
bool TakePairRun(const std::uint8_t* text, std::size_t& i, std::size_t count, std::uint8_t* out,
                 std::size_t& produced) {
  constexpr std::size_t kChars = 3 * kPairs;
  constexpr std::size_t kRead = (kChars + 15) / 16 * 16;
  if (count - i < kRead || text[i + kChars - 1] != ' ') return false;
  if (!kHasByteShuffle || !DecodePairRun<kPairs>(text + i, out + produced)) {
    return false;
  }
  i += kChars;
  produced += kPairs;
  return true;
}

}  // namespace

NonTextCount CountNonText(const std::uint8_t* block, std::size_t count) {
  NonTextCount counted;
  for (std::size_t i = 0; i < count; ++i) {
    counted.non_text += IsNonText(block[i]);
    counted.tabs += block[i] == '\t';
  }
  return counted;
}

void LogTypeDetector::DetectLogType(const std::uint8_t* block, std::size_t count,
                                    bool& log_is_binary) {
  if (selection_ == LogTypeSelection::Text) {
    log_is_binary = false;
  } else if (selection_ == LogTypeSelection::Binary) {
    log_is_binary = true;
  } else if (detect_pending_) {
    if (LooksLikeText(CountNonText(block, count).non_text, count)) log_is_binary = false;
  }
  detect_pending_ = false;
}

// One character through the decoder; returns the byte a completed pair yields, or -1.
// Works on a local copy of the state so that stores of decoded bytes cannot alias it.
inline int Step(TextDecoder::State& state, std::uint8_t ch) {
  const std::uint8_t cls = kClasses[ch];
  if (cls < 16) {
    state.AfterCloser = false;
    if (state.DigitCount == 0) {
      state.PairValue = static_cast<std::uint8_t>(cls << 4);
      state.DigitCount = 1;
      return -1;
    }
    state.PairValue = static_cast<std::uint8_t>(state.PairValue + cls);
    state.DigitCount = 0;
    if (state.SeekingStart) {
      if (state.PairValue != 0xFE) return -1;  // dropped while seeking a start byte
      state.SeekingStart = false;
    }
    return state.PairValue;
  }
  state.DigitCount = 0;
  switch (cls) {
    case kOpener:
      state.SeekingStart = true;
      state.AfterCloser = false;
      break;
    case kLineEnd:
      if (!state.AfterCloser) state.SeekingStart = true;
      break;
    case kCloser:
      state.SeekingStart = false;
      state.AfterCloser = true;
      break;
    default:
      break;
  }
  return -1;
}

bool TextDecoder::IsHexDigit(std::uint8_t ch) {
  return kClasses[ch] < 16;
}

std::optional<std::uint8_t> TextDecoder::DecodeHexChar(std::uint8_t ch) {
  const int value = Step(state_, ch);
  if (value < 0) return std::nullopt;
  return static_cast<std::uint8_t>(value);
}

std::size_t TextDecoder::DecodeBlock(const std::uint8_t* text, std::size_t count,
                                     std::uint8_t* out) {
  return Decode<false>(text, count, out, 0, nullptr);
}

std::size_t TextDecoder::DecodeBlock(const std::uint8_t* text, std::size_t count, std::uint8_t* out,
                                     std::int64_t base, std::int64_t* offsets) {
  return Decode<true>(text, count, out, base, offsets);
}

template <bool kOffsets>
std::size_t TextDecoder::Decode(const std::uint8_t* text, std::size_t count, std::uint8_t* out,
                                std::int64_t base, std::int64_t* offsets) {
  // The offset of the pair whose first digit is text[i].
  auto note = [&](std::size_t produced, std::size_t i) {
    if constexpr (kOffsets) offsets[produced] = base + static_cast<std::int64_t>(i);
  };
  State state = state_;
  std::size_t produced = 0;
  std::size_t i = 0;
  while (i < count) {
    if (state.SeekingStart && state.DigitCount == 0) {
      i = kernels::PassOverWhileSeeking(text, i, count);
    }
    // Most text is pairs followed by a separator such as a blank ("FE 00 41 "): runs of
    // such pairs, with no digit pending, are taken three characters at a time.
    if (state.DigitCount == 0) {
      const std::size_t run_start = i;
      bool seeking = state.SeekingStart;
      while (count - i >= 3) {
        // Sixteen or eight pairs at a time while no start byte is sought.
        if (!seeking) {
          const std::size_t first = i;
          const std::size_t before = produced;
          if (TakePairRun<16>(text, i, count, out, produced) ||
              TakePairRun<8>(text, i, count, out, produced)) {
            for (std::size_t k = before; k < produced; ++k) note(k, first + 3 * (k - before));
            continue;
          }
        }
        const std::uint8_t high = kClasses[text[i]];
        const std::uint8_t low = kClasses[text[i + 1]];
        if ((high | low) >= 16 || kClasses[text[i + 2]] != kOther) break;
        const auto value = static_cast<std::uint8_t>(high << 4 | low);
        const bool start = value == 0xFE;
        out[produced] = value;
        note(produced, i);
        produced += !seeking || start;  // dropped while seeking a start byte
        seeking = seeking && !start;
        i += 3;
      }
      if (i != run_start) {
        state.SeekingStart = seeking;
        state.AfterCloser = false;
        if (i == count) break;
      }
    }
    const int value = Step(state, text[i++]);
    if (value >= 0) {
      // A pair's digits are adjacent: its first digit came right before, perhaps at the
      // end of the block before.
      if constexpr (kOffsets) offsets[produced] = base + static_cast<std::int64_t>(i) - 2;
      out[produced++] = static_cast<std::uint8_t>(value);
    }
  }
  state_ = state;
  return produced;
}

}  // namespace corvanel
