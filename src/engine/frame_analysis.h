// Content analysis of a good frame: counts it, checks its message field length, counts
// its address word and walks its message elements by the catalogue's length rule.
#pragma once

#include "engine/frame_record.h"
#include "engine/run_stats.h"
#include "uecp/frame.h"

namespace corvanel {

// Analyses the frame (7 to 262 bytes held, CRC checked) into the figures, and into
// `record` when one is given.
void AnalyzeFrame(const Frame& frame, RunStats& stats, FrameRecord* record = nullptr);

}  // namespace corvanel
