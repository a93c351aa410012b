// Fuzzes the element detail rendering over arbitrary frames: the walk of the frame
// content analysis with the detail line of every element, the real time clock at every
// position near the end of the buffer, any code at any position, and the frame export
// with details.
//
// Input: two bytes of frame length, two bytes of element position, a code, a last index,
// then the frame's bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "catalogue/element_detail.h"
#include "catalogue/mec_table.h"
#include "engine/frame_analysis.h"
#include "engine/run_stats.h"
#include "export/frame_exporter.h"
#include "io/output_buffer.h"
#include "uecp/frame.h"

namespace {

using corvanel::Frame;

void Require(bool condition) {
  if (!condition) std::abort();
}

// Renders a detail into a string kept from input to input, and checks that it is one
// line that begins with a blank.
void CheckDetail(const Frame& frame, std::int32_t index, std::uint8_t code,
                 std::optional<std::int32_t> last_index) {
  static std::string detail;
  detail.clear();
  corvanel::AppendMECDetail(detail, frame, index, code, last_index);
  Require(detail.rfind(" MEC ", 0) == 0);
  Require(detail.find_first_of("\r\n") == std::string::npos);
}

void Walk(const Frame& frame) {
  for (std::int32_t pos = 5; pos <= frame.FrameLength - 3;) {
    const std::uint8_t code = frame.At(pos);
    const corvanel::ElementEnd end = corvanel::FindNextElement(frame, pos, code);
    Require(end.next > pos);
    CheckDetail(frame, pos, code, end.LastIndex());
    pos = end.next;
  }
}

// The analysis and the export of one frame, by exporters and into memory that live from
// input to input.
void ExportWithDetails(const Frame& frame, bool keep_stuffing) {
  static auto stats = std::make_unique<corvanel::RunStats>();
  static auto record = std::make_unique<corvanel::FrameRecord>();
  static corvanel::RecordBuffer file;
  static std::int64_t written = 0;
  static corvanel::FrameExporter keeping(corvanel::kFramesKeepStuffing, corvanel::ExportSettings{},
                                         file, written);
  static corvanel::FrameExporter removing(corvanel::kFramesRemoveStuffing,
                                          corvanel::ExportSettings{}, file, written);
  file.Clear();
  corvanel::AnalyzeFrame(frame, *stats, *record);
  (keep_stuffing ? keeping : removing).TakeFrame(frame, record.get());
  Require(file.Contents().rfind("[FE ", 0) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 6) return 0;
  static auto frame = std::make_unique<Frame>();
  *frame = Frame{};
  frame->FrameLength = (data[0] | data[1] << 8) % (Frame::kCapacity + 1);
  const std::int32_t position = (data[2] | data[3] << 8) % (Frame::kCapacity + 1);
  const std::uint8_t code = data[4];
  const std::int32_t last_index = static_cast<std::int32_t>(data[5]) * 2 - 40;
  std::memcpy(frame->FrameBuffer.data(), data + 6,
              std::min<std::size_t>(size - 6, Frame::kCapacity));

  Walk(*frame);

  // The real time clock reads eight bytes past its code, wherever the code stands: also
  // at the end of the buffer.
  CheckDetail(*frame, Frame::kCapacity - 12 + data[2] % 13, 0x0D, last_index);
  CheckDetail(*frame, position, code, data[5] == 0 ? std::nullopt : std::optional(last_index));

  // The analysis and the export take frames of 7 to 262 bytes that begin with the start
  // byte, as every frame the assembler hands over does.
  if (frame->FrameLength >= 7 && frame->FrameLength <= 262) {
    frame->FrameBuffer[0] = corvanel::kStartByte;
    ExportWithDetails(*frame, data[4] & 1);
  }
  return 0;
}
