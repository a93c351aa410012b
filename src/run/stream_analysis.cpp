#include "run/stream_analysis.h"

#include <algorithm>

namespace corvanel {

namespace {

// The most bytes handed to the feeder at once: its decoding buffer's size.
constexpr std::size_t kPiece = 64 * 1024;

AssemblyPlan Listing(ProblemSink& problems) {
  AssemblyPlan plan;
  plan.Problems = &problems;
  return plan;
}

}  // namespace

StreamAnalysis::StreamAnalysis(LogTypeSelection type, ProblemSink& problems, std::time_t start)
    : type_(type), problems_(problems), assembly_(Listing(problems), nullptr) {
  assembly_.Stats().LogFileDate = start;
  // A type that is forced needs no bytes to be decided.
  if (type != LogTypeSelection::Autodetect) Decide();
}

void StreamAnalysis::Feed(const std::uint8_t* bytes, std::size_t count) {
  received_ += static_cast<std::int64_t>(count);
  assembly_.Stats().LogFileSize = received_;
  if (!decided_) {
    const std::size_t taken = std::min(count, kDetectionBlockSize - held_.size());
    held_.insert(held_.end(), bytes, bytes + taken);
    bytes += taken;
    count -= taken;
    if (held_.size() < kDetectionBlockSize) return;
    Decide();
  }
  Assemble(bytes, count);
}

void StreamAnalysis::End() {
  if (ended_) return;
  Stop();
  ended_ = true;
  if (decided_) assembly_.Assembler().Finish(received_);
}

void StreamAnalysis::Stop() {
  if (!decided_ && !held_.empty()) Decide();
  // An empty stream has no block, so its type stays binary whatever was asked.
  if (received_ == 0) assembly_.Stats().LogIsBinary = true;
}

void StreamAnalysis::Decide() {
  RunStats& stats = assembly_.Stats();
  LogTypeDetector(type_).DetectLogType(held_.data(), held_.size(), stats.LogIsBinary);
  decided_ = true;
  decoded_.resize(stats.LogIsBinary ? 0 : kPiece);
  feeder_.emplace(decoded_, assembly_.Assembler());
  feeder_->TrackPlaces(places_);
  assembly_.Assembler().ListProblems(&problems_, &places_);
  Assemble(held_.data(), held_.size());
  held_ = {};
}

void StreamAnalysis::Assemble(const std::uint8_t* bytes, std::size_t count) {
  for (std::size_t done = 0; done < count;) {
    const std::size_t piece = std::min(kPiece, count - done);
    feeder_->Feed(bytes + done, piece);
    done += piece;
  }
}

}  // namespace corvanel
