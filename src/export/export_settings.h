// What an export run writes: the export type and the five options of the export dialog.
#pragma once

#include <string>

namespace corvanel {

// The kind of a run: analysis, or one of the three kinds of export.
enum class ExportMode {
  kAnalysis,
  kFramesKeepStuffing,
  kFramesRemoveStuffing,
  kOutsideData,
};
using enum ExportMode;

inline bool WritesFrames(ExportMode mode) {
  return mode == kFramesKeepStuffing || mode == kFramesRemoveStuffing;
}

// The export dialog's option controls, with their initial states.
struct ExportSettings {
  bool IncludeDetails = true;  // "Include Details"
  bool FilterAddress = false;  // "Export only frames with address word:"
  std::string AddressText = "0000";
  bool FilterMecs = false;  // "Export only frames with some of these MECs:"
  std::string MecText = "02,0A";
};

}  // namespace corvanel
