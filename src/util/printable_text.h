// Text from outside, such as a path, made safe to show within a line of the program's
// own text.
#pragma once

#include <string>
#include <string_view>

namespace corvanel {

// `text` with every control character (codes below 20 hexadecimal, and 7F) shown as '?',
// so that a line break or an escape sequence in a file name cannot start a line of its
// own or change how the rest is shown. Other bytes stay as they are.
inline std::string PrintableText(std::string_view text) {
  std::string shown(text);
  for (char& ch : shown) {
    const auto code = static_cast<unsigned char>(ch);
    if (code < 0x20 || code == 0x7F) ch = '?';
  }
  return shown;
}

}  // namespace corvanel
