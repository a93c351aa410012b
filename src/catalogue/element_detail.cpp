/*
 * Turns one message element of a frame into a line of readable text, and an address word into its
 * site and encoder parts. AppendMECDetail writes the code and its catalogue label, then picks one
 * of three renderings: the real time clock as date and time, an uncatalogued code as hex bytes, or
 * a catalogued row through detail::AppendElementBytes. The helpers append to the caller's string;
 * MECDetail and DecodeADD are returning forms of the append functions.
 */
#include "catalogue/element_detail.h"

#include <algorithm>

#include "catalogue/mec_table.h"
#include "util/number_text.h"

namespace corvanel {

namespace {

constexpr std::uint8_t kRealTimeClock = 0x0D;

// Most significant bit first, like ByteToBinary, but appended in place.
void AppendBinary(std::string& out, std::uint8_t value) {
  for (int bit = 7; bit >= 0; --bit) {
    out += IsBitSet(value, static_cast<std::uint8_t>(bit)) ? '1' : '0';
  }
}

void AppendLabelled(std::string& out, const char* label, std::uint8_t value) {
  out += label;
  out += " (";
  AppendDecimal(out, value);
  out += "); ";
}

// "(YY/MM/DD hh:mm:ss.cc +hh:mm)" from the eight bytes after the code byte, which may
// reach past the message field: the frame is read as sent there, so what earlier frames
// left in the buffer never shows.
void AppendRealTimeClock(std::string& out, const Frame& frame, std::int32_t index) {
  const std::int32_t first = index + 1;
  // Each field is preceded by its separator: (YY/MM/DD hh:mm:ss.cc
  constexpr char kSeparators[] = "(// ::.";
  // Seven two-digit fields: bytes 24, 3, 9, 14, 5, 7, 50 give "(24/03/09 14:05:07.50".
  for (int i = 0; i < 7; ++i) {
    out += kSeparators[i];
    AppendZeroPadded(out, frame.SentAt(first + i), 2);
  }
  const std::uint8_t offset_byte = frame.SentAt(first + 7);
  // 0xFF leaves the offset out. Example: 0x23 masks to 35, which is at least 0x20, so it is
  // negative, 3 half hours, " -01:30".
  if (offset_byte != 0xFF) {
    const int offset = offset_byte & 0x3F;  // bits 0-4 half hours, bit 5 the sign
    const bool negative = offset >= 0x20;
    const int half_hours = negative ? offset - 32 : offset;
    out += negative ? " -" : " +";
    AppendZeroPadded(out, half_hours / 2, 2);
    out += ':';
    AppendZeroPadded(out, (half_hours % 2) * 30, 2);
  }
  out += ")";
}

// Whether no position from p on is labelled or shown in binary, so that all the bytes
// from there are shown as characters.
bool OnlyTextFollows(const TME& row, std::int32_t p) {
  return p > row.DSNPos && p > row.PSNPos && p > row.MELPos && p > row.BinaryPos &&
         row.BinaryStep == 0;
}

// Bytes `first` to `last` as characters, control characters as '.', in one append.
void AppendAsText(std::string& out, const Frame& frame, std::int32_t first, std::int32_t last) {
  // Sized once, then filled by index; last must not be below first, as the single caller ensures.
  const std::size_t start = out.size();
  out.resize(start + static_cast<std::size_t>(last - first + 1));
  for (std::int32_t k = first; k <= last; ++k) {
    const std::uint8_t b = frame.At(k);
    out[start + static_cast<std::size_t>(k - first)] = b < 32 ? '.' : static_cast<char>(b);
  }
}

}  // namespace

namespace detail {

void AppendElementBytes(std::string& out, const Frame& frame, std::int32_t index, const TME& row,
                        std::int32_t last) {
  bool text_begun = false;
  std::int32_t last_binary = 0;
  // Positions count the code byte as 1, so the first byte after it is position 2.
  for (std::int32_t k = index + 1; k <= last; ++k) {
    const std::uint8_t b = frame.At(k);
    const std::int32_t p = k - index + 1;
    // DSN, PSN and MEL take precedence over binary, and binary over text or hex.
    if (p == row.DSNPos) {
      AppendLabelled(out, "DSN", b);
    } else if (p == row.PSNPos) {
      AppendLabelled(out, "PSN", b);
    } else if (p == row.MELPos) {
      AppendLabelled(out, "MEL", b);
    } else if (p == row.BinaryPos ||
               (row.BinaryStep > 0 && last_binary > 0 && p - last_binary == row.BinaryStep)) {
      // A step repeats only after BinaryPos has been met, since last_binary starts at 0; with
      // BinaryPos 2 and step 4, positions 2 and 6 are binary.
      out += '\'';
      AppendBinary(out, b);
      out += "' ";
      last_binary = p;
    } else {
      if (p == row.TextPos) {
        text_begun = true;
        out += '"';
        // When nothing later is labelled or binary, the rest goes in one append and the loop ends;
        // the closing quote is still added after it.
        if (OnlyTextFollows(row, p)) {
          AppendAsText(out, frame, k, last);
          break;
        }
      }
      if (text_begun) {
        out += b < 32 ? '.' : static_cast<char>(b);
      } else {
        // Bytes before the text part, or in a row without one, are hex, each followed by a blank.
        AppendHex2(out, b);
        out += ' ';
      }
    }
  }
  if (text_begun) out += '"';
}

}  // namespace detail

std::string MECDetail(const Frame& frame, std::int32_t index, std::uint8_t code,
                      std::optional<std::int32_t> last_index) {
  std::string out;
  AppendMECDetail(out, frame, index, code, last_index);
  return out;
}

void AppendMECDetail(std::string& out, const Frame& frame, std::int32_t index, std::uint8_t code,
                     std::optional<std::int32_t> last_index) {
  out += " MEC ";
  AppendHex2(out, code);
  AppendMECLabel(out, code);
  out += ": ";
  // The message field ends three bytes before the frame's end; a last_index past it is cut back,
  // and none means the end of the field.
  const std::int32_t field_end = frame.FrameLength - 3;
  const std::int32_t last = last_index ? std::min(*last_index, field_end) : field_end;
  const std::int32_t row = FindMECIndex(code);
  // Checked before the row lookup, so the clock ignores last and always reads its eight bytes.
  if (code == kRealTimeClock) {
    AppendRealTimeClock(out, frame, index);
  } else if (row < 0) {
    // Nothing is shown when last comes before the byte after the code.
    for (std::int32_t k = index + 1; k <= last; ++k) {
      AppendHex2(out, frame.At(k));
      out += ' ';
    }
  } else {
    detail::AppendElementBytes(out, frame, index, MECTable[row], last);
  }
}

std::string ByteToBinary(std::uint8_t value) {
  std::string digits;
  for (int bit = 7; bit >= 0; --bit)
    digits += IsBitSet(value, static_cast<std::uint8_t>(bit)) ? '1' : '0';
  return digits;
}

std::string DecodeADD(std::uint16_t address, bool parenthesised) {
  std::string out;
  AppendADD(out, address, parenthesised);
  return out;
}

void AppendADD(std::string& out, std::uint16_t address, bool parenthesised) {
  const char* open = parenthesised ? "(" : "";
  const char* close = parenthesised ? ")" : "";
  out += "Site address ";
  out += open;
  // For address 0x0041, site 1 and encoder 1.
  AppendDecimal(out, SiteAddress(address));
  out += close;
  out += ", Encoder address ";
  out += open;
  AppendDecimal(out, EncoderAddress(address));
  out += close;
}

}  // namespace corvanel
