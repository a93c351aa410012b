// Frame assembly: finds frames between start byte FE and stop byte FF, undoes the byte
// stuffing (FD 00/01/02 for FD/FE/FF), judges each frame by its length and CRC at its
// stop byte and hands good frames to the content analysis. Every irregularity is counted.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/frame_record.h"
#include "engine/problem.h"
#include "engine/run_stats.h"
#include "io/output_buffer.h"
#include "uecp/frame.h"

namespace corvanel {

class FrameAssembler {
 public:
  // `sink` receives every good frame after its analysis, and every frame that failed its
  // CRC; `outside_data` receives the bytes outside frames as they arrive. Either may be
  // null. Without `figures` good frames handed to a sink are only counted, not analysed:
  // for runs whose sink is all they want.
  FrameAssembler(Frame& frame, RunStats& stats, FrameSink* sink, OutputBuffer* outside_data,
                 bool figures = true);

  // Handles one log byte.
  void AssembleByte(std::uint8_t b);

  // Handles `count` log bytes in order; same result as AssembleByte on each, but takes
  // runs of ordinary bytes in bulk.
  void AssembleBlock(const std::uint8_t* bytes, std::size_t count);

  // The end of the log: a frame still open there was never closed. `log_end` is the
  // log's size, the end of such a frame in a listing of problems.
  void Finish(std::int64_t log_end = 0);

  // Lists every problem with its place into `problems` from here on (AssembleBlock
  // only), `places` telling the place of each byte. Costs nothing when not asked for.
  void ListProblems(ProblemSink* problems, PlaceFinder* places);

  bool InFrame() const { return in_frame_; }

  // Takes the state that every start byte leaves, whatever came before it: a frame open
  // with the start byte held, no escape pending. Lets a part of the log be assembled on
  // its own from the byte after a start byte.
  void ResumeAfterStartByte() {
    frame_.FrameBuffer[0] = kStartByte;
    frame_.FrameLength = 1;
    in_frame_ = true;
    escape_pending_ = false;
  }

 private:
  // The hot path comes in two forms: kListing true reports every problem to the listing,
  // kListing false has no trace of it, so runs without a listing pay nothing for it.
  template <bool kListing>
  void Assemble(const std::uint8_t* bytes, std::size_t count);
  template <bool kListing>
  void TakeOrdinaryRun(const std::uint8_t* bytes, std::size_t count);
  // Holds and judges the frame whose start byte is at `start` when it ends before `end`
  // with nothing but ordinary bytes and escape pairs; returns the byte after its stop
  // byte, or nullptr (nothing counted) when the byte-by-byte path must take it.
  template <bool kListing>
  const std::uint8_t* TakeRegularFrame(const std::uint8_t* start, const std::uint8_t* end);
  // One byte at `at` (null outside AssembleBlock, where no problems are listed).
  template <bool kListing>
  void Step(std::uint8_t b, const std::uint8_t* at);
  template <bool kListing>
  void JudgeFrame(const std::uint8_t* stop);
  // Analyses a good frame and hands it to the sink and the problem listing.
  template <bool kListing>
  void TakeGoodFrame(const std::uint8_t* stop);
  // The problem listing: bytes outside frames gathered into stretches, and records.
  [[gnu::cold]] void CountOutside(const std::uint8_t* first, std::size_t count);
  [[gnu::cold]] void EndOutsideRun();
  [[gnu::cold]] void Report(const Problem& problem);
  [[gnu::cold]] void ReportFrame(ProblemKind kind, bool closed, std::int64_t end,
                                 bool log_ended = false);
  [[gnu::cold]] void ReportCrcFailure(std::uint16_t received, std::uint16_t computed,
                                      std::int64_t end);
  [[gnu::cold]] void ReportContent(std::int64_t end);

  Frame& frame_;
  RunStats& stats_;
  FrameSink* sink_;
  OutputBuffer* outside_data_;
  bool sink_wants_record_;
  bool figures_;
  bool in_frame_ = false;
  bool escape_pending_ = false;
  FrameRecord record_;

  ProblemSink* problems_ = nullptr;
  PlaceFinder* places_ = nullptr;
  bool problems_want_frames_ = false;
  Place frame_start_;  // of the open frame's start byte
  Place escape_at_;    // of the pending escape byte
  bool in_outside_run_ = false;
  Problem outside_run_;
};

}  // namespace corvanel
