#include "run/log_reading.h"

#include <algorithm>
#include <thread>
#include <vector>

#include "run/log_chunks.h"
#include "run/progress_rule.h"

namespace corvanel {

namespace {

constexpr unsigned kMostWorkers = 8;

// One pass from the start, whose first chunk is read, with the gauge moving as the bytes
// go by. A failed write ends it too, with the figures counted before it.
void ReadInOnePass(LogReader& log, LogStart& start, const AssemblyPlan& plan, OutputBuffer* output,
                   RunStats& stats, ProgressRule& progress) {
  Assembly assembly(plan, output);
  ByteBuffer decoded(start.text ? start.bytes.size() : 0);
  ByteFeeder feeder(decoded, assembly.Assembler());
  BlockPlaces places;
  if (plan.Problems) {
    feeder.TrackPlaces(places);
    assembly.Assembler().ListProblems(plan.Problems, &places);
  }
  struct AddFiguresAtEnd {
    RunStats& total;
    Assembly& assembly;
    ~AddFiguresAtEnd() { AddFigures(total, assembly.Stats()); }
  } add_figures_at_end{stats, assembly};
  std::uint8_t* const buffer = start.bytes.data();
  Chunk chunk = start.chunk;
  std::int64_t offset = 0;
  for (;;) {
    for (std::size_t done = 0; done < chunk.size;) {
      const auto run = static_cast<std::size_t>(
          std::min<std::int64_t>(progress.Advance(), static_cast<std::int64_t>(chunk.size - done)));
      feeder.Feed(buffer + done, run);
      progress.Consumed(static_cast<std::int64_t>(run));
      done += run;
    }
    if (chunk.failure) throw FileError(*chunk.failure);
    offset += static_cast<std::int64_t>(chunk.size);
    if (chunk.size < start.bytes.size()) break;
    chunk = ReadChunk(log, offset, start.bytes.size(), buffer);
  }
  assembly.Assembler().Finish(offset);
}

}  // namespace

unsigned SegmentWorkerCount() {
  const unsigned processors = std::min(std::thread::hardware_concurrency(), kMostWorkers);
  return processors > 1 ? processors : 0;
}

void ReadLog(LogReader& log, LogTypeSelection type, const AssemblyPlan& plan, OutputBuffer* output,
             RunStats& stats, RunHost& host, unsigned workers, const SegmentSizes& sizes,
             std::vector<std::uint8_t>* first_block) {
  ProgressRule progress(stats.LogFileSize, host);

  // The first chunk is read once: its first block decides the log type.
  LogStart start;
  start.bytes.resize(sizes.chunk);
  start.chunk = ReadChunk(log, 0, sizes.chunk, start.bytes.data());
  if (start.chunk.size == 0) {
    if (start.chunk.failure) throw FileError(*start.chunk.failure);
    return;  // an empty log: no block, the type stays binary
  }
  const std::size_t block = std::min(start.chunk.size, kDetectionBlockSize);
  LogTypeDetector(type).DetectLogType(start.bytes.data(), block, stats.LogIsBinary);
  if (first_block) first_block->assign(start.bytes.data(), start.bytes.data() + block);
  start.text = !stats.LogIsBinary;

  if (workers > 0 && stats.LogFileSize >= sizes.split_threshold && !plan.Problems &&
      ReadInSegments(log, start, workers, sizes, plan, output, stats, progress)) {
    return;
  }
  ReadInOnePass(log, start, plan, output, stats, progress);
}

}  // namespace corvanel
