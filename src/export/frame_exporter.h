// Writes the good frames of an export run (keep or remove stuffing): the frame line in
// hexadecimal, filtered by address word and element codes, optionally followed by the
// decoded details of its address and elements. It reads each frame with the record of
// its analysis.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "engine/frame_record.h"
#include "export/export_settings.h"
#include "io/output_buffer.h"
#include "uecp/frame.h"

namespace corvanel {

class FrameExporter final : public FrameSink {
 public:
  // Adds one to `written_frames` for every frame it writes.
  FrameExporter(ExportMode mode, const ExportSettings& settings, OutputBuffer& file,
                std::int64_t& written_frames);

  // Without details and without the element filter a frame's record is its line alone,
  // which the frame's bytes give.
  bool WantsRecord() const override { return settings_.IncludeDetails || settings_.FilterMecs; }
  void TakeFrame(const Frame& frame, const FrameRecord* record) override;

 private:
  bool PassesFilters(const Frame& frame, const FrameRecord* record) const;
  // The frame line straight into the file's buffer, with its line end.
  void WriteFrameLine(const Frame& frame);
  // The frame's block of lines with details, gathered in FrameBlock.
  void WriteFrameBlock(const Frame& frame, const FrameRecord& record);
  void AppendFieldLengthWarning(const FrameRecord& record);
  void AppendAddressDetail(std::uint16_t address);
  void AppendElementDetail(const Frame& frame, const WalkedElement& element);
  void AppendElementLengthWarning();

  bool keep_stuffing_;
  ExportSettings settings_;
  OutputBuffer& file_;
  std::int64_t& written_frames_;
  // The address filter's text as a word, when it can match one at all.
  std::optional<std::uint16_t> selected_address_;
  // Whether each code's two hexadecimal digits occur in the element filter's text.
  std::array<bool, 256> code_listed_{};
  // The record of a frame with details, gathered before it is written whole.
  std::string FrameBlock;
};

}  // namespace corvanel
