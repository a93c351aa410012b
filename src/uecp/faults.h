// The irregularities a run counts, in one table with the report line that shows each
// one's count and the name a problem of that kind goes by.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace corvanel {

enum class Fault : std::uint8_t {
  TooShortFrames,     // a frame closed with fewer than 7 bytes held
  TooLongFrames,      // a frame closed with more than 262 bytes held
  CrcFailures,        // a frame whose check sequence does not match
  UnclosedFrames,     // a frame cut by a start byte or by the end of the log
  UnopenedFrames,     // a stop byte outside a frame
  StuffingErrors,     // an escape byte followed by a byte other than 00, 01, 02
  BadFieldLengths,    // a good frame whose length byte differs from its message field
  BadElementLengths,  // an element that runs past the message field of a good frame
};

inline constexpr std::size_t kFaultKinds = 8;

struct FaultInfo {
  Fault fault;
  std::string_view report_label;  // the report line, up to its count
  std::string_view kind;          // the name of a problem of this kind
  bool corrupts_frame;            // counted among the corrupted frames of the report
};

// clang-format off
inline constexpr std::array<FaultInfo, kFaultKinds> kFaultTable{{
  {Fault::TooShortFrames,    "1.1  Corrupted UECP frames (too short): ",   "too_short",      true},
  {Fault::TooLongFrames,     "1.2  Corrupted UECP frames (too long): ",    "too_long",       true},
  {Fault::CrcFailures,       "1.3  Corrupted UECP frames (CRC failure): ", "crc",            true},
  {Fault::UnclosedFrames,    "1.4  Un-closed frames (0xFF missing): ",     "unclosed",       true},
  {Fault::UnopenedFrames,    "1.5  Un-opened frames (0xFE missing): ",     "unopened",       true},
  {Fault::StuffingErrors,    "1.6  Stuffing errors: ",                     "stuffing",       false},
  {Fault::BadFieldLengths,   "2.6  Invalid Message Field Length: ",        "field_length",   false},
  {Fault::BadElementLengths, "2.7  Invalid Message Element Length: ",      "element_length", false},
}};
// clang-format on

constexpr const FaultInfo& InfoOf(Fault fault) {
  return kFaultTable[static_cast<std::size_t>(fault)];
}

// The table is indexed by the enum.
constexpr bool TableFollowsEnum() {
  for (std::size_t i = 0; i < kFaultKinds; ++i) {
    if (static_cast<std::size_t>(kFaultTable[i].fault) != i) return false;
  }
  return true;
}
static_assert(TableFollowsEnum());

}  // namespace corvanel
