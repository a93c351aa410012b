// Resume points: places after which decoding and assembly are in the same state whatever
// came before, so that a log can be cut there and its parts read on their own. In a
// binary log that is right after a start byte FE; in a text log right after the pair FE
// when it follows a character that is no hexadecimal digit. Either leaves a frame open
// with its start byte held, no escape and no digit pending, and no start byte sought.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace corvanel {

// Finds the first resume point past every multiple of a share size, over the bytes of a
// log handed to it in order.
class ResumePointScanner {
 public:
  ResumePointScanner(bool text, std::int64_t share);

  // Scans the `count` bytes at `offset`, which follow the bytes scanned before. Returns
  // the offset right after the first resume point sought among them, having scanned the
  // bytes up to there only (the rest is to be handed to it again); nullopt, having
  // scanned them all, when there is none.
  std::optional<std::int64_t> Next(const std::uint8_t* bytes, std::int64_t offset,
                                   std::size_t count);

 private:
  // The offset of the last byte of the first resume point in [from, to), or -1.
  std::int64_t Find(const std::uint8_t* bytes, std::int64_t offset, std::int64_t from,
                    std::int64_t to) const;
  // The byte at `at`, which may be one of the two scanned before `offset`.
  std::uint8_t ByteAt(const std::uint8_t* bytes, std::int64_t offset, std::int64_t at) const;
  void NextShare();

  bool text_;
  std::int64_t share_;
  std::int64_t sought_from_;  // the share sought: [sought_from_, sought_to_)
  std::int64_t sought_to_;
  // The two bytes before the next one to scan; at the log's start two digits, which
  // make no resume point.
  std::array<std::uint8_t, 2> before_{'0', '0'};
};

}  // namespace corvanel
