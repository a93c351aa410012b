// The UECP frame check sequence: CRC-16/GENIBUS (polynomial 0x1021, initial value
// 0xFFFF, no reflection, final value inverted).
#pragma once

#include <cstddef>
#include <cstdint>

#include "kernels/frame_crc.h"
#include "util/processor.h"

namespace corvanel {

// The frame forms may read this many bytes from the start of a frame's bytes, whatever
// their count.
using kernels::kFrameCRCReadable;

// The CRC of any sequence of bytes, table-driven; frames use ComputeFrameCRC below.
inline std::uint16_t ComputeCRC(const std::uint8_t* bytes, std::size_t count) {
  const auto& t = kernels::detail::kCrcTables;
  std::uint16_t c = 0xFFFF;
  std::size_t i = 0;
  for (; i + 8 <= count; i += 8)
    c = kernels::detail::CrcStep(c, kernels::detail::LoadLittleEndian64(bytes + i));
  for (; i < count; ++i) c = static_cast<std::uint16_t>((c << 8) ^ t[0][(c >> 8) ^ bytes[i]]);
  return static_cast<std::uint16_t>(c ^ 0xFFFF);
}

// The CRC of the bytes of a frame, by the fastest form this processor has.
inline std::uint16_t ComputeFrameCRC(const std::uint8_t* bytes, std::size_t count) {
  return kHasCarrylessMultiply ? kernels::ComputeFrameCRCCarryless(bytes, count)
                               : kernels::ComputeFrameCRCTable(bytes, count);
}

// The byte-wise shift-and-XOR form without a table; the reference for ComputeCRC.
std::uint16_t ComputeCRCShiftXor(const std::uint8_t* bytes, std::size_t count);

}  // namespace corvanel
