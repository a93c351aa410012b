/*
 * Reads the log into chunk buffers for the reading passes and hands their bytes on. ReadChunk
 * fills a buffer from an offset, and when a read fails it reads again block by block, then cuts
 * the chunk at the start of the failing block. FeedWithPlaces is the feeding path taken once
 * places are tracked: it tells the places object where each byte lies before the assembler sees
 * it.
 */
#include "run/log_chunks.h"

#include <algorithm>
#include <limits>

namespace corvanel {

Chunk ReadChunk(LogReader& log, std::int64_t offset, std::size_t capacity, std::uint8_t* buffer) {
  // No read reaches past the largest offset there is.
  capacity = static_cast<std::size_t>(std::min<std::int64_t>(
      static_cast<std::int64_t>(capacity), std::numeric_limits<std::int64_t>::max() - offset));
  Chunk chunk;
  auto at = [&] { return offset + static_cast<std::int64_t>(chunk.size); };
  try {
    while (chunk.size < capacity) {
      const std::size_t n = log.ReadAt(at(), buffer + chunk.size, capacity - chunk.size);
      if (n == 0) return chunk;
      chunk.size += n;
    }
    return chunk;
  } catch (const FileError&) {
  }
  // Again block by block, to find the block that fails.
  while (chunk.size < capacity) {
    // into_block is nonzero only after a short read stopped inside a block, and the next read then
    // ends at that block's boundary: at() 4100 gives into_block 4 and a read of at most 2044
    // bytes.
    const auto into_block = static_cast<std::size_t>(at() % kDetectionBlockSize);
    try {
      const std::size_t n =
          log.ReadAt(at(), buffer + chunk.size,
                     std::min(kDetectionBlockSize - into_block, capacity - chunk.size));
      if (n == 0) break;
      chunk.size += n;
    } catch (const FileError& error) {
      chunk.size -= into_block;  // short reads may have taken part of the failing block
      chunk.failure = error.what();
      break;
    }
  }
  return chunk;
}

void ByteFeeder::FeedWithPlaces(const std::uint8_t* bytes, std::size_t count) {
  if (decoded_.empty()) {
    // Binary bytes go to the assembler as they are, so places map them straight from fed_, the log
    // offset of the first one.
    places_->SetBinary(bytes, fed_);
    assembler_.AssembleBlock(bytes, count);
  } else {
    const std::size_t produced =
        decoder_.DecodeBlock(bytes, count, decoded_.data(), fed_, offsets_.data());
    places_->SetText(bytes, count, fed_, decoded_.data(), offsets_.data());
    assembler_.AssembleBlock(decoded_.data(), produced);
    places_->EndText();
  }
  fed_ += static_cast<std::int64_t>(count);
}

}  // namespace corvanel
