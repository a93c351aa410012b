// The pieces that every reading of a log shares: chunks read from the file with the
// failure rule of 2048-byte blocks, and the hand-over of bytes to the frame assembler
// through the text decoder or as they are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/frame_assembler.h"
#include "engine/log_decoding.h"
#include "io/file_system.h"
#include "io/output_buffer.h"
#include "run/block_places.h"
#include "util/byte_buffer.h"

namespace corvanel {

// Bytes read into a chunk's buffer from one offset on.
struct Chunk {
  std::size_t size = 0;
  std::optional<std::string> failure;  // a read failed right after these bytes
};

// Reads up to `capacity` bytes at `offset` (a multiple of kDetectionBlockSize), going on
// after short reads until the buffer is full or the file ends. When a read fails, the
// chunk keeps only the bytes before the failing block of kDetectionBlockSize bytes
// counted from the start of the file, so that a run stops after the same bytes whatever
// the chunk size.
Chunk ReadChunk(LogReader& log, std::int64_t offset, std::size_t capacity, std::uint8_t* buffer);

// Hands log bytes to an assembler: text logs through a decoder, binary logs as they are.
class ByteFeeder {
 public:
  // `decoded` has room for the largest count fed at once in a text log; it is empty in a
  // binary log.
  ByteFeeder(ByteBuffer& decoded, FrameAssembler& assembler)
      : decoded_(decoded), assembler_(assembler) {}

  void Feed(const std::uint8_t* bytes, std::size_t count) {
    if (places_ != nullptr) [[unlikely]] {
      FeedWithPlaces(bytes, count);
      return;
    }
    if (decoded_.empty()) {
      assembler_.AssembleBlock(bytes, count);
    } else {
      assembler_.AssembleBlock(decoded_.data(),
                               decoder_.DecodeBlock(bytes, count, decoded_.data()));
    }
  }

  // From the start of the log on, tells `places` where each byte fed is, for the listing
  // of problems.
  void TrackPlaces(BlockPlaces& places) {
    places_ = &places;
    offsets_.resize(decoded_.size());
  }

  // Takes the state that a resume point leaves (see ResumePointScanner).
  void ResumeAfterStartByte() {
    assembler_.ResumeAfterStartByte();
    decoder_.ResumeAfterStartPair();
  }

 private:
  void FeedWithPlaces(const std::uint8_t* bytes, std::size_t count);

  TextDecoder decoder_;
  ByteBuffer& decoded_;
  FrameAssembler& assembler_;
  BlockPlaces* places_ = nullptr;
  std::vector<std::int64_t> offsets_;  // of the decoded bytes, while places are tracked
  std::int64_t fed_ = 0;               // bytes fed so far, while places are tracked
};

}  // namespace corvanel
