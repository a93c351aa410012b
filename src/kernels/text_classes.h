// Character classes of the hexadecimal text form of a log, shared by the text decoder
// and the vector scans that pass over text in bulk.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace corvanel::kernels {

// Values 0 to 15 are hexadecimal digits (0-9, A-F), by their value.
enum : std::uint8_t { kOpener = 16, kLineEnd = 17, kCloser = 18, kOther = 19 };

constexpr std::array<std::uint8_t, 256> BuildTextClasses() {
  std::array<std::uint8_t, 256> classes{};
  for (auto& c : classes) c = kOther;
  for (int ch = '0'; ch <= '9'; ++ch) classes[ch] = static_cast<std::uint8_t>(ch - '0');
  for (int ch = 'A'; ch <= 'F'; ++ch) classes[ch] = static_cast<std::uint8_t>(ch - 'A' + 10);
  for (char ch : {'"', '(', '<', '['}) classes[static_cast<std::uint8_t>(ch)] = kOpener;
  for (char ch : {'\r', '\n'}) classes[static_cast<std::uint8_t>(ch)] = kLineEnd;
  for (char ch : {')', ',', ';', '>', ']'}) classes[static_cast<std::uint8_t>(ch)] = kCloser;
  return classes;
}

inline constexpr std::array<std::uint8_t, 256> kTextClasses = BuildTextClasses();

constexpr std::size_t CountOfClass(std::uint8_t text_class) {
  std::size_t count = 0;
  for (std::uint8_t c : kTextClasses) count += c == text_class;
  return count;
}

// The characters of a class, in code order.
template <std::uint8_t kClass>
constexpr std::array<char, CountOfClass(kClass)> MembersOfClass() {
  std::array<char, CountOfClass(kClass)> members{};
  std::size_t n = 0;
  for (std::size_t ch = 0; ch < kTextClasses.size(); ++ch) {
    if (kTextClasses[ch] == kClass) members[n++] = static_cast<char>(ch);
  }
  return members;
}

}  // namespace corvanel::kernels
