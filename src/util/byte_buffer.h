// A buffer of bytes whose added room is left uninitialised: it is written right after,
// and a buffer of megabytes should cost nothing to make, whatever the build does with
// element-wise construction (sanitizer and coverage builds keep such loops).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace corvanel {

class ByteBuffer {
 public:
  ByteBuffer() = default;
  explicit ByteBuffer(std::size_t size) : bytes_(Allocate(size)), size_(size), capacity_(size) {}

  std::uint8_t* data() { return bytes_.get(); }
  const std::uint8_t* data() const { return bytes_.get(); }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  // Keeps the first min(size, size()) bytes.
  void resize(std::size_t size) {
    if (size <= capacity_) {
      size_ = size;
      return;
    }
    std::unique_ptr<std::uint8_t[]> larger = Allocate(size);
    if (size_ > 0) std::memcpy(larger.get(), bytes_.get(), size_);
    bytes_ = std::move(larger);
    size_ = capacity_ = size;
  }

  // Gives back the room beyond size().
  void shrink_to_fit() {
    if (capacity_ == size_) return;
    std::unique_ptr<std::uint8_t[]> smaller = Allocate(size_);
    if (size_ > 0) std::memcpy(smaller.get(), bytes_.get(), size_);
    bytes_ = std::move(smaller);
    capacity_ = size_;
  }

 private:
  static std::unique_ptr<std::uint8_t[]> Allocate(std::size_t size) {
    return size == 0 ? nullptr : std::unique_ptr<std::uint8_t[]>(new std::uint8_t[size]);
  }

  std::unique_ptr<std::uint8_t[]> bytes_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace corvanel
