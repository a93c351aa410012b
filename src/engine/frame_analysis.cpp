#include "engine/frame_analysis.h"

#include "catalogue/mec_table.h"

namespace corvanel {

namespace {

// The message field's length as the frame holds it: all but the start byte, address
// word, SQC, MFL byte and the CRC.
std::int32_t RealFieldLength(const Frame& frame) {
  return frame.FrameLength - 7;
}

// Whether an element that ends at `end` runs past the message field of a frame of
// `length` bytes held. A code without a length rule steps past any frame, which ends the
// walk, and is no overrun.
bool Overruns(ElementEnd end, std::int32_t length) {
  return end.HasLengthRule() && end.next > length - 2;
}

// The walk over the elements of a frame's message field by the catalogue's length rule.
// An element that runs past the field, or has no length rule, ends it.
class ElementWalk {
 public:
  explicit ElementWalk(const Frame& frame) : frame_(frame), last_(frame.FrameLength - 3) {}
  bool Done() const { return pos_ > last_; }
  // The element's code byte.
  std::int32_t Index() const { return pos_; }
  std::uint8_t Code() const { return frame_.At(pos_); }
  // The end of the element, whose code is `code`; the walk moves on to it.
  ElementEnd Step(std::uint8_t code) {
    const ElementEnd end = FindNextElement(frame_, pos_, code);
    pos_ = end.next;
    return end;
  }

 private:
  const Frame& frame_;
  std::int32_t last_;  // where the last element may begin: before the CRC, after a code
  std::int32_t pos_ = 5;
};

// With kRecording false the record drops out at compile time: runs that nobody reads
// frames after pay nothing for it.
template <bool kRecording>
void Analyze(const Frame& frame, RunStats& stats, FrameRecord* record) {
  ++stats.GoodFrames;
  const std::int32_t length = frame.FrameLength;
  if (length + 1 > stats.LongestFrame) stats.LongestFrame = length + 1;

  const std::int32_t indicated = frame.At(4);
  const std::int32_t real = RealFieldLength(frame);
  if (indicated != real) ++stats.Faults[Fault::BadFieldLengths];

  const std::uint16_t address = frame.AddressWord();
  ++stats.AddressCounts[address];
  if constexpr (kRecording) {
    record->address = address;
    record->indicated_length = indicated;
    record->real_length = real;
  }

  int elements = 0;
  for (ElementWalk walk(frame); !walk.Done(); ++elements) {
    const std::int32_t index = walk.Index();
    const std::uint8_t code = walk.Code();
    ++stats.MecCounts[code];
    const ElementEnd end = walk.Step(code);
    const bool overran = Overruns(end, length);
    if (overran) ++stats.Faults[Fault::BadElementLengths];
    if constexpr (kRecording) {
      WalkedElement& element = record->elements[static_cast<std::size_t>(elements)];
      element.index = index;
      element.code = code;
      element.overran = overran;
      element.last_index = end.LastIndex();
    }
  }
  if constexpr (kRecording) record->element_count = elements;
  stats.TotalElements += elements;
  if (elements > stats.MaxElementsPerFrame) stats.MaxElementsPerFrame = elements;
}

}  // namespace

void AnalyzeFrame(const Frame& frame, RunStats& stats) {
  Analyze<false>(frame, stats, nullptr);
}

void AnalyzeFrame(const Frame& frame, RunStats& stats, FrameRecord& record) {
  Analyze<true>(frame, stats, &record);
}

LengthProblems CheckLengths(const Frame& frame) {
  const std::int32_t length = frame.FrameLength;
  LengthProblems found{.field_length = frame.At(4) != RealFieldLength(frame)};
  for (ElementWalk walk(frame); !walk.Done();) {
    found.element_length = Overruns(walk.Step(walk.Code()), length);
  }
  return found;
}

}  // namespace corvanel
