// The fuzz targets' reading of their input: bytes, counted texts and the rest.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace corvanel::fuzzing {

// Stops the run with a crash that the fuzzer reports, keeping the input.
inline void Require(bool condition) {
  if (!condition) std::abort();
}

class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  // The next byte, 0 past the end.
  std::uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  // A text of up to `most` bytes, its length taken from a byte.
  std::string Text(std::size_t most) {
    std::string text;
    for (std::size_t n = Byte() % (most + 1); n > 0 && pos_ < size_; --n) {
      text += static_cast<char>(data_[pos_++]);
    }
    return text;
  }
  std::string Rest() {
    return std::string(reinterpret_cast<const char*>(data_ + pos_), size_ - pos_);
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

}  // namespace corvanel::fuzzing
