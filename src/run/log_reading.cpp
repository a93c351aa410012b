#include "run/log_reading.h"

#include <algorithm>
#include <new>
#include <optional>
#include <thread>
#include <vector>

#include "run/log_chunks.h"
#include "run/progress_rule.h"
#include "run/resume_points.h"
#include "run/segments.h"

namespace corvanel {

namespace {

constexpr unsigned kMostWorkers = 8;

// The pass over the log from its start, with the gauge moving as the bytes go by.
class Pass {
 public:
  Pass(const AssemblyPlan& plan, OutputBuffer* output, RunStats& stats, bool text,
       std::size_t chunk, ProgressRule& progress)
      : assembly_(plan, output),
        decoded_(text ? chunk : 0),
        feeder_(decoded_, assembly_.Assembler()),
        stats_(stats),
        progress_(progress) {
    if (plan.Problems) {
      feeder_.TrackPlaces(places_);
      assembly_.Assembler().ListProblems(plan.Problems, &places_);
    }
  }
  // What it counted adds to the run's figures however it ends: a failed read or write
  // ends it too, with the figures counted before it.
  ~Pass() {
    AddFigures(stats_, assembly_.Stats());
    try {
      assembly_.PassOn();              // after a failure: what it gathered since it last passed on
    } catch (const std::bad_alloc&) {  // the failure stands; this one is not reported
    }
  }

  void Feed(const std::uint8_t* bytes, std::size_t count) {
    while (count > 0) {
      const auto run = static_cast<std::size_t>(
          std::min<std::int64_t>(progress_.Advance(), static_cast<std::int64_t>(count)));
      feeder_.Feed(bytes, run);
      progress_.Consumed(static_cast<std::int64_t>(run));
      bytes += run;
      count -= run;
    }
  }
  // Room to decode chunks of `chunk` bytes (text logs).
  void MakeRoom(std::size_t chunk) {
    if (!decoded_.empty()) decoded_.resize(chunk);
  }
  // The end of the log, `log_end` bytes from its start.
  void Finish(std::int64_t log_end) {
    assembly_.Assembler().Finish(log_end);
    PassOn();
  }
  // What it gathered besides records goes to the output: the bytes after it are read
  // elsewhere, or it ends.
  void PassOn() { assembly_.PassOn(); }

 private:
  Assembly assembly_;
  ByteBuffer decoded_;
  ByteFeeder feeder_;
  BlockPlaces places_;  // for a listing of problems
  RunStats& stats_;
  ProgressRule& progress_;
};

}  // namespace

unsigned SegmentWorkerCount() {
  const unsigned processors = std::min(std::thread::hardware_concurrency(), kMostWorkers);
  return processors > 1 ? processors : 0;
}

void ReadLog(LogReader& log, LogTypeSelection type, const AssemblyPlan& plan, OutputBuffer* output,
             RunStats& stats, RunHost& host, unsigned workers, const SegmentSizes& sizes,
             std::vector<std::uint8_t>* first_block) {
  ProgressRule progress(stats.LogFileSize, host);
  // A listing of problems follows the log in one pass.
  const bool may_split =
      workers > 0 && stats.LogFileSize >= sizes.split_threshold && !plan.Problems;
  // A log smaller than a chunk is read in a chunk of its size rounded up to blocks, which a
  // run over many small logs (a fuzzer's) does not pay a whole chunk for. One that grows
  // meanwhile goes on in whole chunks to its new end.
  std::size_t chunk =
      may_split || stats.LogFileSize >= static_cast<std::int64_t>(sizes.chunk)
          ? sizes.chunk
          : std::min(sizes.chunk,
                     (static_cast<std::size_t>(stats.LogFileSize) / kDetectionBlockSize + 1) *
                         kDetectionBlockSize);

  // The first chunk is read once: its first block decides the log type.
  ByteBuffer buffer(chunk);
  ChunkInHand hand{buffer, 0, ReadChunk(log, 0, chunk, buffer.data())};
  if (hand.chunk.size == 0) {
    if (hand.chunk.failure) throw FileError(*hand.chunk.failure);
    return;  // an empty log: no block, the type stays binary
  }
  const std::size_t block = std::min(hand.chunk.size, kDetectionBlockSize);
  LogTypeDetector(type).DetectLogType(buffer.data(), block, stats.LogIsBinary);
  if (first_block) first_block->assign(buffer.data(), buffer.data() + block);
  const bool text = !stats.LogIsBinary;

  // A large log is read in one pass up to its first resume point past the first share,
  // and in segments from there on; when they cannot be had, in one pass to its end.
  Pass pass(plan, output, stats, text, chunk, progress);
  std::optional<ResumePointScanner> resume_points;
  if (may_split) resume_points.emplace(text, sizes.share);
  for (;;) {
    std::size_t fed = 0;
    if (resume_points) {
      if (const auto split = resume_points->Next(buffer.data(), hand.offset, hand.chunk.size)) {
        fed = static_cast<std::size_t>(*split - hand.offset);
        pass.Feed(buffer.data(), fed);
        pass.PassOn();
        if (ReadRestInSegments(log, text, hand, *split, *resume_points, workers, sizes, plan,
                               output, stats, progress)) {
          return;
        }
        resume_points.reset();
      }
    }
    pass.Feed(buffer.data() + fed, hand.chunk.size - fed);
    if (hand.chunk.failure) throw FileError(*hand.chunk.failure);
    if (hand.chunk.size < chunk) break;
    if (chunk < sizes.chunk) {  // grown past its size at opening
      chunk = sizes.chunk;
      buffer.resize(chunk);
      pass.MakeRoom(chunk);
    }
    hand.offset += static_cast<std::int64_t>(hand.chunk.size);
    hand.chunk = ReadChunk(log, hand.offset, chunk, buffer.data());
  }
  pass.Finish(hand.offset + static_cast<std::int64_t>(hand.chunk.size));
}

}  // namespace corvanel
