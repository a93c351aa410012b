// Reading the log once from start to end: blocks from the file, the log type chosen on
// the first block, text decoded, bytes handed to the frame assembler, the progress gauge
// moved as the bytes go by.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/log_decoding.h"
#include "engine/run_stats.h"
#include "io/file_system.h"
#include "run/assembly.h"
#include "run/run_host.h"
#include "run/segments.h"

namespace corvanel {

// Reads the whole log into assemblies built from `plan`, adding their figures to `stats`
// and writing their records to `output` (null in an analysis without link records) in
// log order. With one worker or more, a log of sizes.split_threshold bytes or more is
// read in segments on that many threads from its first resume point past the first share
// on (segments.h): figures, records and gauge are the same as from one pass. With no
// worker, or when none can be had, it is read in one pass. A read failure throws
// FileError after the bytes before the failing block of kDetectionBlockSize bytes have
// been handled, with the figures of those bytes added and no frame open at the failure
// counted. `first_block`, unless null, receives the block that chose the log type.
void ReadLog(LogReader& log, LogTypeSelection type, const AssemblyPlan& plan, OutputBuffer* output,
             RunStats& stats, RunHost& host, unsigned workers, const SegmentSizes& sizes,
             std::vector<std::uint8_t>* first_block = nullptr);

// The workers for the segments of a log: one per processor that this machine offers, at
// most 8, and none when it offers only one.
unsigned SegmentWorkerCount();

}  // namespace corvanel
