// A UECP frame as held while it is assembled: destuffed, from its start byte on.
#pragma once

#include <array>
#include <cstdint>

namespace corvanel {

// The special bytes of the wire format.
inline constexpr std::uint8_t kEscapeByte = 0xFD;
inline constexpr std::uint8_t kStartByte = 0xFE;
inline constexpr std::uint8_t kStopByte = 0xFF;

struct Frame {
  // Bytes a frame may hold: start byte, up to 259 bytes of address, counter, length and
  // message, two CRC bytes, plus one slot that marks a frame as too long.
  static constexpr std::int32_t kCapacity = 263;
  // Bytes held by a frame that passes the length checks.
  static constexpr std::int32_t kShortest = 7;
  static constexpr std::int32_t kLongest = 262;
  // Vector code reads and writes whole blocks from the start of the buffer, so it keeps
  // a tail past the capacity.
  static constexpr std::int32_t kBufferSize = 272;

  std::array<std::uint8_t, kBufferSize> FrameBuffer{};
  std::int32_t FrameLength = 0;  // bytes held, 0 to kCapacity

  // Every read of the buffer by index goes through here, so none leaves it.
  std::uint8_t At(std::int32_t index) const {
    return index >= 0 && index < kBufferSize ? FrameBuffer[index] : 0;
  }

  // A byte of the frame as sent, stop byte included: index FrameLength is the stop byte
  // and every index past it reads 0, whatever the buffer holds there.
  std::uint8_t SentAt(std::int32_t index) const {
    if (index < FrameLength) return At(index);
    return index == FrameLength ? kStopByte : 0;
  }

  std::uint16_t AddressWord() const { return static_cast<std::uint16_t>(At(1) << 8 | At(2)); }
};

}  // namespace corvanel
