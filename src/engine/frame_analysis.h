// Content analysis of a good frame: counts it, checks its message field length, counts
// its address word and walks its message elements by the catalogue's length rule.
#pragma once

#include "engine/frame_record.h"
#include "engine/run_stats.h"
#include "uecp/frame.h"

namespace corvanel {

// Analyses the frame (7 to 262 bytes held, CRC checked) into the figures.
void AnalyzeFrame(const Frame& frame, RunStats& stats);
// The same, and tells what it found in `record`.
void AnalyzeFrame(const Frame& frame, RunStats& stats, FrameRecord& record);

// The length problems that the analysis counts in a good frame: a message field length
// byte that differs from the field's real length, and an element that runs past the field
// (which ends the walk, so there is one at most).
struct LengthProblems {
  bool field_length = false;
  bool element_length = false;
};
// Finds them alone, for runs that gather no figures.
LengthProblems CheckLengths(const Frame& frame);

}  // namespace corvanel
