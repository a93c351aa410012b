/*
 * Scans the log bytes handed to it in order for resume points, seeking one share at a time, first
 * [share, 2·share). It stops at the first point found there and then seeks in the next share. Find
 * looks for the last byte of a point with memchr. In a text log Find checks the two bytes before
 * that byte, which may lie in the bytes of the previous call, kept in before_.
 */
#include "run/resume_points.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "engine/log_decoding.h"
#include "uecp/frame.h"

namespace corvanel {

namespace {

constexpr std::int64_t kLast = std::numeric_limits<std::int64_t>::max();

// a + b for non-negative values, held at the largest offset instead of overflowing.
std::int64_t SaturatingAdd(std::int64_t a, std::int64_t b) {
  return a > kLast - b ? kLast : a + b;
}

}  // namespace

ResumePointScanner::ResumePointScanner(bool text, std::int64_t share)
    : text_(text), share_(share), sought_from_(share), sought_to_(SaturatingAdd(share, share)) {}

void ResumePointScanner::NextShare() {
  sought_from_ = sought_to_;
  sought_to_ = SaturatingAdd(sought_to_, share_);
}

std::uint8_t ResumePointScanner::ByteAt(const std::uint8_t* bytes, std::int64_t offset,
                                        std::int64_t at) const {
  return at >= offset ? bytes[at - offset] : before_[static_cast<std::size_t>(at - offset + 2)];
}

std::int64_t ResumePointScanner::Find(const std::uint8_t* bytes, std::int64_t offset,
                                      std::int64_t from, std::int64_t to) const {
  const std::uint8_t last = text_ ? 'E' : kStartByte;
  for (std::int64_t at = from; at < to; ++at) {
    // An 'E' that does not complete a text resume point sends the search on from the byte after
    // it.
    const void* found = std::memchr(bytes + (at - offset), last, static_cast<std::size_t>(to - at));
    if (found == nullptr) return -1;
    at = offset + (static_cast<const std::uint8_t*>(found) - bytes);
    if (!text_) return at;
    if (ByteAt(bytes, offset, at - 1) == 'F' &&
        !TextDecoder::IsHexDigit(ByteAt(bytes, offset, at - 2))) {
      return at;
    }
  }
  return -1;
}

std::optional<std::int64_t> ResumePointScanner::Next(const std::uint8_t* bytes, std::int64_t offset,
                                                     std::size_t count) {
  const std::int64_t end = offset + static_cast<std::int64_t>(count);
  std::optional<std::int64_t> resume;
  for (;;) {
    const std::int64_t from = std::max(offset, sought_from_);
    const std::int64_t to = std::min(end, sought_to_);
    if (from < to) {
      const std::int64_t last = Find(bytes, offset, from, to);
      if (last >= 0) {
        resume = last + 1;
        NextShare();
        break;
      }
    }
    // A share that runs past these bytes is sought on in the next call. A share scanned to its end
    // without a point is left for the next: with a share of 1000 and no point in [1000, 2000), the
    // search moves to [2000, 3000).
    if (end < sought_to_ || sought_to_ == kLast) break;  // the share sought goes on
    NextShare();
  }
  // Keeps the two bytes before the next one to scan.
  const std::int64_t scanned = resume.value_or(end);
  // The two bytes before the next one to scan are kept for the next call.
  for (std::int64_t at = scanned - 2; at < scanned; ++at) {
    before_[static_cast<std::size_t>(at - scanned + 2)] = ByteAt(bytes, offset, at);
  }
  return resume;
}

}  // namespace corvanel
