/*
 * Turns log bytes into frames. Step is the byte-by-byte state machine: it opens a frame on a start
 * byte, counts bytes outside frames, undoes stuffing, stores bytes and judges the frame at its
 * stop byte. Assemble gets the same result faster by taking runs of ordinary bytes in bulk and
 * whole regular frames through TakeRegularFrame, and it falls back to Step on every special byte
 * and whenever an escape is pending. JudgeFrame checks length and CRC, and TakeGoodFrame chooses
 * how much analysis a good frame gets. in_frame_, escape_pending_ and the held frame carry over
 * between calls, so a frame may span blocks.
 */
#include "engine/frame_assembler.h"

#include <algorithm>
#include <cstring>

#include "engine/frame_analysis.h"
#include "kernels/special_bytes.h"
#include "uecp/crc.h"

namespace corvanel {

namespace {
constexpr std::uint8_t kEscape = kEscapeByte;
constexpr std::uint8_t kStart = kStartByte;
constexpr std::uint8_t kStop = kStopByte;
static_assert(Frame::kBufferSize >= 1 + kFrameCRCReadable, "the CRC reads past short frames");
using kernels::FindSpecialByte;
}  // namespace

// WantsRecord is asked only here, so the sink's answer at construction holds for the whole run.
FrameAssembler::FrameAssembler(Frame& frame, RunStats& stats, FrameSink* sink,
                               OutputBuffer* outside_data, bool figures)
    : frame_(frame),
      stats_(stats),
      sink_(sink),
      outside_data_(outside_data),
      sink_wants_record_(sink != nullptr && sink->WantsRecord()),
      figures_(figures) {}

void FrameAssembler::ListProblems(ProblemSink* problems, PlaceFinder* places) {
  problems_ = problems;
  places_ = places;
  // Asked once here rather than for each good frame.
  problems_want_frames_ = problems_ && problems_->WantsGoodFrames();
}

// A frame still open at the log's end counts as unclosed and is reported as ending at log_end with
// log_ended set. Otherwise a pending stretch of outside bytes is reported here, since no start
// byte will come to end it.
void FrameAssembler::Finish(std::int64_t log_end) {
  if (in_frame_) {
    ++stats_.Faults[Fault::UnclosedFrames];
    if (problems_) ReportFrame(ProblemKind::Unclosed, false, log_end, true);
  } else if (problems_) {
    EndOutsideRun();
  }
  in_frame_ = false;
}

void FrameAssembler::AssembleByte(std::uint8_t b) {
  Step<false>(b, nullptr);
}

template <bool kListing>
void FrameAssembler::Step(std::uint8_t b, const std::uint8_t* at) {
  // 1. A start byte opens a frame, cutting off one that is open.
  if (b == kStart) {
    // The cut-off frame is reported as ending where the new start byte lies. The outside stretch
    // ends because a frame opens.
    if constexpr (kListing) {
      const Place place = places_->PlaceOf(at);
      if (in_frame_) ReportFrame(ProblemKind::Unclosed, false, place.offset);
      EndOutsideRun();
      frame_start_ = place;
    }
    // A start byte inside an open frame cuts that frame off: one UnclosedFrames fault, and the
    // held bytes are discarded by resetting the length. Step 5 stores the start byte itself at
    // index 0.
    if (in_frame_) ++stats_.Faults[Fault::UnclosedFrames];
    frame_.FrameLength = 0;
    in_frame_ = true;
  } else if (!in_frame_) {
    // 2. Outside a frame.
    ++stats_.OutsideBytes;
    if (outside_data_) outside_data_->Write(&b, 1);
    if constexpr (kListing) CountOutside(at, 1);
  }
  // 3. A stop byte closes and judges the open frame.
  if (b == kStop) {
    // A stop byte outside a frame has already been counted as an outside byte in step 2; here it
    // also counts as an unopened frame and is never stored.
    if (!in_frame_) {
      ++stats_.Faults[Fault::UnopenedFrames];
      if constexpr (kListing)
        Report({.kind = ProblemKind::Unopened, .place = places_->PlaceOf(at)});
      return;  // a pending escape stays pending
    }
    // The frame is closed before it is judged, so step 5 never stores the stop byte. The held
    // frame runs from the start byte to the second CRC byte.
    in_frame_ = false;
    JudgeFrame<kListing>(at);
  }
  // 4. Destuffing, tested on the byte as it arrived.
  if (b == kEscape) {
    escape_pending_ = true;
    if constexpr (kListing) escape_at_ = places_->PlaceOf(at);
    return;
  }
  // 00, 01 and 02 decode to FD, FE and FF. Any other byte after an escape is a stuffing error and
  // is kept as it arrived. A start byte here has already opened a new frame in step 1, and a stop
  // byte has already been judged in step 3.
  if (escape_pending_) {
    if (b <= 0x02) {
      b = static_cast<std::uint8_t>(kEscape + b);
    } else {
      ++stats_.Faults[Fault::StuffingErrors];
      if constexpr (kListing)
        Report({.kind = ProblemKind::Stuffing, .place = escape_at_, .byte = b});
    }
    escape_pending_ = false;
  }
  // 5. Store while there is room.
  if (in_frame_ && frame_.FrameLength < Frame::kCapacity) {
    frame_.FrameBuffer[frame_.FrameLength++] = b;
  }
}

template <bool kListing>
void FrameAssembler::JudgeFrame(const std::uint8_t* stop) {
  const std::int32_t length = frame_.FrameLength;
  if (length < Frame::kShortest) {
    ++stats_.Faults[Fault::TooShortFrames];
    if constexpr (kListing) ReportFrame(ProblemKind::TooShort, true, places_->PlaceOf(stop).offset);
  } else if (length > Frame::kLongest) {
    ++stats_.Faults[Fault::TooLongFrames];
    if constexpr (kListing) ReportFrame(ProblemKind::TooLong, true, places_->PlaceOf(stop).offset);
  } else {
    // The last two held bytes are the CRC, high byte first, and it covers the bytes between the
    // start byte and the CRC. For example, with 7 bytes held, indices 5 and 6 are the CRC and
    // indices 1 to 4 (length - 3 = 4 bytes) are checked.
    const std::uint16_t received =
        static_cast<std::uint16_t>(frame_.At(length - 2) << 8 | frame_.At(length - 1));
    const std::uint16_t computed = ComputeFrameCRC(frame_.FrameBuffer.data() + 1, length - 3);
    if (received != computed) {
      ++stats_.Faults[Fault::CrcFailures];
      // A frame that fails its CRC goes to the sink as held, with no analysis and no record.
      if (sink_) sink_->TakeFailedFrame(frame_);
      if constexpr (kListing) ReportCrcFailure(received, computed, places_->PlaceOf(stop).offset);
    } else {
      TakeGoodFrame<kListing>(stop);
    }
  }
}

template <bool kListing>
void FrameAssembler::TakeGoodFrame(const std::uint8_t* stop) {
  // A listing run always analyses with a record, because ReportContent and the problem sink read
  // it.
  if constexpr (kListing) {
    AnalyzeFrame(frame_, stats_, record_);
    if (record_.HasContentProblem()) [[unlikely]]
      ReportContent(places_->PlaceOf(stop).offset);
    if (problems_want_frames_) problems_->TakeGoodFrame(frame_, record_, frame_start_);
    if (sink_) sink_->TakeFrame(frame_, sink_wants_record_ ? &record_ : nullptr);
  } else if (sink_ == nullptr) {
    AnalyzeFrame(frame_, stats_);  // an analysis: nothing reads the frame after it
  } else if (sink_wants_record_) {
    AnalyzeFrame(frame_, stats_, record_);
    sink_->TakeFrame(frame_, &record_);
  } else {
    if (figures_) {
      AnalyzeFrame(frame_, stats_);
    } else {
      ++stats_.GoodFrames;
    }
    sink_->TakeFrame(frame_, nullptr);
  }
}

template <bool kListing>
void FrameAssembler::TakeOrdinaryRun(const std::uint8_t* bytes, std::size_t count) {
  if (in_frame_) {
    // This is the same cap as step 5 of Step: bytes that do not fit are dropped. The run holds no
    // special byte and no escape is pending, so its bytes are stored as they are.
    const std::size_t room = static_cast<std::size_t>(Frame::kCapacity - frame_.FrameLength);
    const std::size_t kept = std::min(count, room);
    std::memcpy(frame_.FrameBuffer.data() + frame_.FrameLength, bytes, kept);
    frame_.FrameLength += static_cast<std::int32_t>(kept);
  } else {
    stats_.OutsideBytes += static_cast<std::int64_t>(count);
    if (outside_data_) outside_data_->Write(bytes, count);
    if constexpr (kListing) CountOutside(bytes, count);
  }
}

template <bool kListing>
const std::uint8_t* FrameAssembler::TakeRegularFrame(const std::uint8_t* start,
                                                     const std::uint8_t* end) {
  // The outside stretch ends at this start byte even if the fast path gives up, since Step on the
  // same start byte would end it as well.
  if constexpr (kListing) {
    EndOutsideRun();
    frame_start_ = places_->PlaceOf(start);
  }
  // Writes straight into the frame buffer. No frame is open here, so the buffer holds nothing
  // still needed, and FrameLength is set only when the frame closes.
  std::uint8_t* const buffer = frame_.FrameBuffer.data();
  buffer[0] = kStart;
  std::int32_t held = 1;
  for (const std::uint8_t* p = start + 1;;) {
    const std::uint8_t* special;
    std::int32_t run;
    // The vector step needs 64 input bytes and 64 bytes of room. Any special byte it finds then
    // lies at most 63 bytes on, so held stays below kCapacity and an escape pair still has room
    // for its decoded byte.
    if (kernels::kHasVectorCopyAndMark && end - p >= 64 && held + 64 <= Frame::kCapacity) {
      // Sixty-four bytes at a time, copied before it is known how many belong to the
      // frame; most frames end within the first step. Bytes copied past the frame's end
      // are not part of it, and nothing reads them as such.
      const std::uint64_t mask = kernels::CopyAndMarkSpecial64(p, buffer + held);
      if (mask == 0) {
        held += 64;
        p += 64;
        continue;
      }
      // Each set bit of mask marks a special byte among those copied, and the lowest set bit is
      // the first one. For example, mask 0b1000 gives run 3, with the special byte at p + 3.
      run = static_cast<std::int32_t>(__builtin_ctzll(mask));
      special = p + run;
      held += run;
    } else {
      special = FindSpecialByte(p, end);
      run = static_cast<std::int32_t>(special - p);
      // With no special byte before end, the frame goes on past the block. Giving up once held +
      // run reaches kCapacity keeps a byte of room for a decoded escape pair and leaves frames
      // that may need truncating to Step.
      if (special == end || held + run >= Frame::kCapacity) return nullptr;
      std::memcpy(buffer + held, p, static_cast<std::size_t>(run));
      held += run;
    }
    // As in Step, the stop byte is not stored.
    if (*special == kStop) {
      frame_.FrameLength = held;
      JudgeFrame<kListing>(special);
      return special + 1;
    }
    // Only an escape followed by 00, 01 or 02 is regular.
    if (*special != kEscape || special + 1 == end || special[1] > 0x02) return nullptr;
    // For example, FD 01 stores FE: the pair takes two input bytes and one held byte.
    buffer[held++] = static_cast<std::uint8_t>(kEscape + special[1]);
    p = special + 2;
  }
}

void FrameAssembler::AssembleBlock(const std::uint8_t* bytes, std::size_t count) {
  if (problems_ != nullptr) {
    Assemble<true>(bytes, count);
  } else {
    Assemble<false>(bytes, count);
  }
}

template <bool kListing>
void FrameAssembler::Assemble(const std::uint8_t* bytes, std::size_t count) {
  const std::uint8_t* p = bytes;
  const std::uint8_t* const end = bytes + count;
  while (p < end) {
    // A pending escape sends the next byte to Step whatever that byte is, since only Step decodes
    // the pair.
    if (!escape_pending_) {
      // A start byte outside a frame: a frame that ends in this block with no irregular
      // byte (only ordinary bytes and escape pairs up to its stop byte) is held and
      // judged in one go.
      if (*p == kStart && !in_frame_) {
        const std::uint8_t* after = TakeRegularFrame<kListing>(p, end);
        if (after != nullptr) {
          p = after;
          continue;
        }
      }
      // Without a pending escape, bytes below FD are only stored or counted as outside.
      const std::uint8_t* special = FindSpecialByte(p, end);
      // When p is itself special, including a start byte that the fast path gave back, there is no
      // run and Step takes the byte.
      if (special != p) {
        TakeOrdinaryRun<kListing>(p, static_cast<std::size_t>(special - p));
        p = special;
        if (p == end) break;
      }
    }
    Step<kListing>(*p, p);
    ++p;
  }
}

// A stretch begins at the first outside byte after the last stretch ended. It grows with every
// outside byte, stop bytes outside a frame included, until a start byte or Finish reports it as
// one problem with its byte count.
void FrameAssembler::CountOutside(const std::uint8_t* first, std::size_t count) {
  if (!in_outside_run_) {
    outside_run_ = {.kind = ProblemKind::Outside, .place = places_->PlaceOf(first)};
    in_outside_run_ = true;
  }
  outside_run_.count += static_cast<std::int64_t>(count);
}

void FrameAssembler::EndOutsideRun() {
  if (!in_outside_run_) return;
  in_outside_run_ = false;
  Report(outside_run_);
}

void FrameAssembler::Report(const Problem& problem) {
  problems_->TakeProblem(problem);
}

// The problem points into the held buffer, which later bytes overwrite.
void FrameAssembler::ReportFrame(ProblemKind kind, bool closed, std::int64_t end, bool log_ended) {
  Report({.kind = kind,
          .place = frame_start_,
          .frame = frame_.FrameBuffer.data(),
          .frame_length = frame_.FrameLength,
          .closed = closed,
          .log_ended = log_ended,
          .end = end});
}

void FrameAssembler::ReportCrcFailure(std::uint16_t received, std::uint16_t computed,
                                      std::int64_t end) {
  Report({.kind = ProblemKind::Crc,
          .place = frame_start_,
          .frame = frame_.FrameBuffer.data(),
          .frame_length = frame_.FrameLength,
          .closed = true,
          .end = end,
          .received = received,
          .computed = computed});
}

// The problems that the analysis of a good frame found, in the order of its walk.
void FrameAssembler::ReportContent(std::int64_t end) {
  // These fields are shared by every content problem of this frame. Each report below sets the
  // kind and its own fields on the same object.
  Problem problem{.place = frame_start_,
                  .frame = frame_.FrameBuffer.data(),
                  .frame_length = frame_.FrameLength,
                  .closed = true,
                  .end = end};
  if (record_.FieldLengthWrong()) {
    problem.kind = ProblemKind::FieldLength;
    problem.indicated = record_.indicated_length;
    problem.real = record_.real_length;
    Report(problem);
  }
  // An overrun is reported as ElementLength and an element without a length rule as
  // UnknownElement. Elements with a known end and no overrun are skipped.
  for (int i = 0; i < record_.element_count; ++i) {
    const WalkedElement& element = record_.elements[static_cast<std::size_t>(i)];
    if (element.overran) {
      problem.kind = ProblemKind::ElementLength;
    } else if (!element.last_index) {
      problem.kind = ProblemKind::UnknownElement;
    } else {
      continue;
    }
    problem.code = element.code;
    problem.index = element.index;
    Report(problem);
  }
}

}  // namespace corvanel
