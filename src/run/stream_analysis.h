// The analysis of a live stream: bytes handed over as they arrive, in pieces of any size,
// assembled as one log would be, with every problem listed as soon as the bytes reveal it
// and the figures available at any moment.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <optional>
#include <vector>

#include "engine/log_decoding.h"
#include "engine/problem.h"
#include "engine/run_stats.h"
#include "run/assembly.h"
#include "run/block_places.h"
#include "run/log_chunks.h"
#include "util/byte_buffer.h"

namespace corvanel {

class StreamAnalysis {
 public:
  // `problems` receives every problem in the order the stream reveals them. `start` is
  // the report's date.
  StreamAnalysis(LogTypeSelection type, ProblemSink& problems, std::time_t start);

  // Takes the next `count` bytes of the stream. Until the log type is decided (on the
  // first kDetectionBlockSize bytes) they are held.
  void Feed(const std::uint8_t* bytes, std::size_t count);

  // The end of the stream: Stop, and a frame still open is unclosed.
  void End();
  // The stream broke off: the type is decided on what came if it is not yet and the bytes
  // held are assembled, but a frame still open is left out of the figures. Nothing may be
  // fed afterwards.
  void Stop();

  // The figures so far: those of the bytes assembled (a frame still open is not counted
  // until End), with the bytes received as the size.
  const RunStats& Figures() const { return assembly_.Stats(); }
  std::int64_t Received() const { return received_; }

 private:
  void Decide();
  void Assemble(const std::uint8_t* bytes, std::size_t count);

  LogTypeSelection type_;
  ProblemSink& problems_;
  Assembly assembly_;
  std::vector<std::uint8_t> held_;  // before the type is decided
  bool decided_ = false;
  bool ended_ = false;
  std::int64_t received_ = 0;
  ByteBuffer decoded_;
  std::optional<ByteFeeder> feeder_;
  BlockPlaces places_;
};

}  // namespace corvanel
