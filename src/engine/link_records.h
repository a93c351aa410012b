// The link health of a log read in segments side by side. A sequence counter can only be
// followed in log order, so every good frame and every frame that failed its CRC becomes
// a record of a few bytes, written to an output buffer: the segments hand those over in
// log order as they do the records of an export, and the records are counted into a
// LinkHealth as they arrive. They carry what the rows need, not the places of problems.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/frame_record.h"
#include "engine/link_health.h"
#include "engine/run_stats.h"
#include "io/output_buffer.h"
#include "uecp/frame.h"

namespace corvanel {

// A record: what the frame was (below), its address word (high byte first) and its SQC.
inline constexpr std::size_t kLinkRecordSize = 4;

// Writes the link record of every frame it is handed to `output`. A good frame's length
// problems are those that its analysis added to `figures`.
class LinkRecordWriter final : public FrameSink {
 public:
  LinkRecordWriter(OutputBuffer& output, const RunStats& figures);

  bool WantsRecord() const override { return false; }
  void TakeFrame(const Frame& frame, const FrameRecord* record) override;
  void TakeFailedFrame(const Frame& frame) override;

 private:
  void Write(std::uint8_t what, const Frame& frame);

  OutputBuffer& output_;
  const RunStats& figures_;
  // The figures' length problems up to the frame before.
  std::int64_t field_lengths_;
  std::int64_t element_lengths_;
};

// Counts the link records written or appended to it into `links`, in the order they
// come.
class LinkRecordCounter final : public OutputBuffer {
 public:
  explicit LinkRecordCounter(LinkHealth& links);

  // Counts those written before, then these.
  void Append(std::string_view records) override;
  // Counts the records it still holds; call it once the log is read.
  void Finish();
  // The same after the run failed elsewhere. Records that no memory could be had for stay
  // uncounted (then the run fails for want of memory).
  void FinishAfterFailure() noexcept;

 private:
  void MakeRoom(std::size_t count) override;
  void Count(const std::uint8_t* records, std::size_t size);
  // A record other than of a good frame without problems.
  [[gnu::cold]] void CountRare(const std::uint8_t* record);

  LinkHealth& links_;
};

}  // namespace corvanel
