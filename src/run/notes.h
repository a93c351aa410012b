// Notes on a run whose result is probably not what was meant: plain sentences for the
// front ends to show beside the result, which itself stays as it is.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/run_stats.h"
#include "run/run.h"

namespace corvanel {

// The notes on a run that read its log to the end, in this order:
// - a log with bytes in which no frame was found: the type it was read as and why (the
//   non-text bytes of the block that chose it when autodetected, and the tabs among them
//   when they made it binary), and the other type to try;
// - a log read as text that holds hexadecimal pairs in lower case, which are not read;
// - in an export of frames, an address filter that is not four upper-case hexadecimal
//   digits, or an element filter without two neighbouring ones: no frame can match;
// - in an export, how many frames, or bytes outside frames, it wrote, and how many good
//   frames the filters left out.
// `first_block` is the block of the log that chose its type (RunOutcome::first_block).
std::vector<std::string> RunNotes(const RunInputs& inputs, const RunStats& stats,
                                  std::span<const std::uint8_t> first_block);

}  // namespace corvanel
