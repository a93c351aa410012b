#include "export/frame_line.h"

#include <endian.h>

#include <array>
#include <cstdint>
#include <cstring>

#include "kernels/hex_pairs.h"
#include "kernels/special_bytes.h"
#include "util/number_text.h"
#include "util/processor.h"

namespace corvanel {

namespace {

// Bytes from the start byte to the stop byte.
std::size_t PairCount(const Frame& frame) {
  return static_cast<std::size_t>(frame.FrameLength + 1);
}

char* RenderEscapedFrameLine(const Frame& frame, char* out) {
  const std::int32_t stop = frame.FrameLength;
  const std::uint8_t* bytes = frame.FrameBuffer.data();
  auto put_pair = [&out](std::uint8_t value) {
    kernels::StoreLittleEndian(out, kernels::kPairAndBlank[value], 4);
    out += 3;
  };
  put_pair(bytes[0]);
  for (std::int32_t i = 1; i < stop; ++i) {
    const std::uint8_t b = bytes[i];
    if (b >= 0xFD) {
      put_pair(0xFD);
      put_pair(static_cast<std::uint8_t>(b - 0xFD));
    } else {
      put_pair(b);
    }
  }
  put_pair(kStopByte);
  return out - 1;
}

// Every group reads whole: sixteen bytes from the start byte for each group begun.
static_assert((Frame::kCapacity + 15) / 16 * 16 <= Frame::kBufferSize);

}  // namespace

char* RenderFrameLine(const Frame& frame, bool keep_stuffing, char* out) {
  const std::uint8_t* bytes = frame.FrameBuffer.data();
  const std::int32_t stop = frame.FrameLength;
  if (keep_stuffing && kernels::FindSpecialByte(bytes + 1, bytes + stop) != bytes + stop) {
    return RenderEscapedFrameLine(frame, out);
  }
  const std::size_t count = PairCount(frame);
  char* const end = kHasByteShuffle ? kernels::RenderHexPairsShuffled(bytes, count, out)
                                    : kernels::RenderHexPairsPortable(bytes, count, out);
  // The plain forms render the buffer's byte in the stop byte's place; the stop byte is
  // not held, so its pair is put there after.
  end[-2] = 'F';
  end[-1] = 'F';
  return end;
}

}  // namespace corvanel
