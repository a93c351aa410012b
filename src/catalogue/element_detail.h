// Readable text for frame content: one message element, an address word, a byte.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "uecp/frame.h"

namespace corvanel {

struct TME;

// One line for the element whose code byte `code` stands at `index` of the frame: its
// code, name and bytes labelled, in binary, as characters or in hexadecimal; the real
// time clock as date and time. last_index is the index of the element's last byte as the
// walk sees it, none for a code not catalogued (its bytes are shown to the end of the
// message field); nothing past the message field is shown, except by the real time
// clock, which reads the frame as sent (stop byte, then zeros). The text begins with a
// blank and has no line end.
std::string MECDetail(const Frame& frame, std::int32_t index, std::uint8_t code,
                      std::optional<std::int32_t> last_index);
void AppendMECDetail(std::string& out, const Frame& frame, std::int32_t index, std::uint8_t code,
                     std::optional<std::int32_t> last_index);

namespace detail {
// The bytes after the code byte at `index` up to index `last`, by the positions of a
// catalogue row. Open to tests: in today's catalogue every text part runs to the end of
// its element and is taken in one go, so only a row made up by a test reaches the text
// shown byte by byte.
void AppendElementBytes(std::string& out, const Frame& frame, std::int32_t index, const TME& row,
                        std::int32_t last);
}  // namespace detail

// The eight binary digits of value, most significant bit first.
std::string ByteToBinary(std::uint8_t value);

// The two parts of an address word: its upper 10 bits are the site address, its lower 6
// bits the encoder address.
constexpr int SiteAddress(std::uint16_t address) {
  return address >> 6;
}
constexpr int EncoderAddress(std::uint16_t address) {
  return address & 0x3F;
}

// "Site address S, Encoder address E" for the upper 10 and lower 6 bits of address,
// with the two numbers in parentheses when parenthesised.
std::string DecodeADD(std::uint16_t address, bool parenthesised);
void AppendADD(std::string& out, std::uint16_t address, bool parenthesised);

}  // namespace corvanel
