// Reading a large log in segments side by side. The run reads the log in one pass until
// the first resume point past the first share size; from there on segments split off.
// The file is read once, in order, as the pass would read it, by the worker of the
// newest segment, which decides where the next one begins: at the first resume point
// sought past each multiple of the share size. Every byte read goes to the one segment
// it belongs to; workers decode and assemble the segments on their own, and the
// segments are handed over in log order: their records to the export file, their
// figures to the run's. The segment first in log order writes straight to the file; one
// that gathers more records than its cap waits until it is first. Figures, records and
// gauge are those of one pass over the bytes read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/run_stats.h"
#include "io/file_system.h"
#include "io/output_buffer.h"
#include "run/assembly.h"
#include "run/log_chunks.h"
#include "run/progress_rule.h"
#include "run/resume_points.h"

namespace corvanel {

struct SegmentSizes {
  // Logs of this size or more, as taken at opening, are read in segments.
  std::int64_t split_threshold = std::int64_t{32} << 20;
  // A segment begins at the first resume point past each multiple of this.
  std::int64_t share = std::int64_t{1} << 20;
  // Bytes read from the file at a time; a multiple of kDetectionBlockSize.
  std::size_t chunk = std::size_t{256} << 10;
  // The records a segment keeps in memory while an earlier one is still being read.
  std::size_t record_cap = std::size_t{32} << 20;

  // The sizes of a run: exports with details take many times the room of the log for
  // their records, so their shares are smaller.
  static SegmentSizes For(const AssemblyPlan& plan);
};

// The chunk of the log that the pass has in hand where segments split off.
struct ChunkInHand {
  ByteBuffer& bytes;        // room for one chunk, which the reading takes over
  std::int64_t offset = 0;  // where the chunk begins in the log
  Chunk chunk;
};

// Reads the rest of the log, from the resume point `split` in the chunk in hand on, in
// segments on up to `workers` threads, into assemblies built from `plan`; the resume
// points past `split` are sought by `resume_points`, which found `split`. Adds their
// figures to `stats`, writes their records to `output` (null in an analysis without link
// records) and moves the gauge over the bytes handled in log order. A read failure
// throws FileError once the bytes before it are handed over, with no frame open at the
// failure counted. Returns false, having read and handled nothing, when not even one
// worker and its memory can be had.
bool ReadRestInSegments(LogReader& log, bool text, ChunkInHand& hand, std::int64_t split,
                        ResumePointScanner& resume_points, unsigned workers,
                        const SegmentSizes& sizes, const AssemblyPlan& plan, OutputBuffer* output,
                        RunStats& stats, ProgressRule& progress);

}  // namespace corvanel
