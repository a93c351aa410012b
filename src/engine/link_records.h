// The link health of a log read in segments side by side. A sequence counter can only be
// followed in log order, so each segment counts what it can on its own and leaves the
// rest as records in its output, which the segments hand over in log order as they do
// the records of an export:
// - the good frames of each sequence up to the one after which its counter stands the
//   same whatever it stood at when the segment began (sequence_counter.h): a record each;
// - once the segment is read, a summary for each sequence: the counts of the frames that
//   the segment counted itself, and where its counter then stands, where known.
// Counted in log order into a LinkHealth, they give the rows of one pass. In traffic
// that numbers its frames, a sequence settles within a few hundred frames of a segment,
// so almost every frame is counted by the segment's own worker.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "engine/frame_record.h"
#include "engine/link_health.h"
#include "engine/sequence_counter.h"
#include "engine/sequence_table.h"
#include "io/output_buffer.h"
#include "uecp/frame.h"

namespace corvanel {

// Counts the link health of the frames it is handed, and writes what needs the counters
// as they stood before them to `output`.
class LinkRecordWriter final : public FrameSink {
 public:
  LinkRecordWriter(OutputBuffer& output, LinkCounting counting);

  bool WantsRecord() const override { return false; }
  void TakeFrame(const Frame& frame, const FrameRecord* record) override;
  void TakeFailedFrame(const Frame& frame) override;

  // Writes the summaries of what it counted since it began or last passed on; the
  // frames after that go on from there.
  void PassOn();
  // As new, for frames that follow none it was handed (figures at zero).
  void Reset();

 private:
  struct Sequence {
    explicit Sequence(std::optional<std::uint16_t> address) : word(address.value_or(0)) {}
    LinkRow counts;  // counted here since the last pass on
    SequenceStates states;
    SequenceCounter counter;  // once settled
    std::uint16_t word;       // 0 when by link
    bool settled = false;
    bool settled_since_pass_on = false;
  };
  void TakeUnsettled(Sequence& sequence, std::uint16_t word, std::uint8_t sqc);

  OutputBuffer& output_;
  SequenceTable<Sequence> sequences_;
};

// Counts the records written or appended to it into `links`, in the order they come.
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
  // A summary; returns its size.
  [[gnu::cold]] std::size_t CountSummary(const std::uint8_t* record);

  LinkHealth& links_;
};

}  // namespace corvanel
