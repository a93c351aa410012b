// What the encoders were told, as it changed: every element of every good frame is keyed
// by its frame's address word, its code and, where its catalogue row has them and its
// detail shows them, its DSN and PSN; each time an element's detail text (the line an
// export with details writes for it) differs from the last one with the same key, that is
// a change, placed at its frame's start byte. Fed by the listing of problems.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/frame_record.h"
#include "engine/problem.h"
#include "uecp/frame.h"

namespace corvanel {

struct TimelineKey {
  std::uint16_t address = 0;
  std::uint8_t code = 0;
  std::optional<std::uint8_t> dsn;
  std::optional<std::uint8_t> psn;

  bool operator==(const TimelineKey&) const = default;
};

struct TimelineChange {
  Place place;  // of the frame's start byte
  TimelineKey key;
  std::string_view detail;  // the element's detail text, valid during the call
};

// Where the changes go, in log order.
class TimelineChanges {
 public:
  virtual ~TimelineChanges() = default;
  virtual void TakeChange(const TimelineChange& change) = 0;
};

class Timeline final : public ProblemSink {
 public:
  explicit Timeline(TimelineChanges& changes) : changes_(changes) {}

  void TakeProblem(const Problem& /*problem*/) override {}
  void TakeGoodFrame(const Frame& frame, const FrameRecord& record, const Place& start) override;

  std::size_t KeyCount() const { return last_detail_.size(); }

 private:
  TimelineChanges& changes_;
  // The last detail of each key met, and nothing else: memory grows with the number of
  // distinct keys (address words, codes, DSNs and PSNs in the log), not with its length.
  std::unordered_map<std::uint64_t, std::string> last_detail_;  // by packed key
  std::string detail_;
};

}  // namespace corvanel
