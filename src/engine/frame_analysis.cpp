#include "engine/frame_analysis.h"

#include "catalogue/mec_table.h"

namespace corvanel {

namespace {

// With kRecording false the record drops out at compile time: runs that nobody reads
// frames after pay nothing for it.
template <bool kRecording>
void Analyze(const Frame& frame, RunStats& stats, FrameRecord* record) {
  ++stats.GoodFrames;
  const std::int32_t length = frame.FrameLength;
  if (length + 1 > stats.LongestFrame) stats.LongestFrame = length + 1;

  const std::int32_t indicated = frame.At(4);
  const std::int32_t real = length - 7;
  if (indicated != real) ++stats.Faults[Fault::BadFieldLengths];

  const std::uint16_t address = frame.AddressWord();
  ++stats.AddressCounts[address];
  if constexpr (kRecording) {
    record->address = address;
    record->indicated_length = indicated;
    record->real_length = real;
  }

  int elements = 0;
  for (std::int32_t pos = 5; pos <= length - 3;) {
    const std::uint8_t code = frame.At(pos);
    ++stats.MecCounts[code];
    const ElementEnd end = FindNextElement(frame, pos, code);
    // A code without a length rule steps past any frame, which ends the walk.
    const bool overran = end.HasLengthRule() && end.next > length - 2;
    if (overran) ++stats.Faults[Fault::BadElementLengths];
    if constexpr (kRecording) {
      WalkedElement& element = record->elements[static_cast<std::size_t>(elements)];
      element.index = pos;
      element.code = code;
      element.overran = overran;
      element.last_index = end.LastIndex();
    }
    ++elements;
    pos = end.next;
  }
  if constexpr (kRecording) record->element_count = elements;
  stats.TotalElements += elements;
  if (elements > stats.MaxElementsPerFrame) stats.MaxElementsPerFrame = elements;
}

}  // namespace

void AnalyzeFrame(const Frame& frame, RunStats& stats, FrameRecord* record) {
  if (record != nullptr) {
    Analyze<true>(frame, stats, record);
  } else {
    Analyze<false>(frame, stats, nullptr);
  }
}

}  // namespace corvanel
