// What the content analysis found in a good frame, for those that read frames after it
// (the export writer, listings): the frame's bytes stay in the frame itself.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace corvanel {

// One element as the walk met it.
struct WalkedElement {
  std::int32_t index = 0;  // of its code byte in the frame
  // Index of its last byte by the catalogue's length rule; none for a code without one,
  // which ends the walk.
  std::optional<std::int32_t> last_index;
  std::uint8_t code = 0;
  bool overran = false;  // runs past the message field
};

struct FrameRecord {
  // Every element takes at least two bytes of a message field of at most 255.
  static constexpr int kMostElements = 128;

  std::uint16_t address = 0;
  std::int32_t indicated_length = 0;  // the MFL byte
  std::int32_t real_length = 0;       // the message field's bytes
  int element_count = 0;
  std::array<WalkedElement, kMostElements> elements{};

  bool FieldLengthWrong() const { return indicated_length != real_length; }
  // Whether the field length is wrong, or an element overran the field or has no length
  // rule: the problems that a listing reports of a good frame.
  bool HasContentProblem() const {
    if (FieldLengthWrong()) return true;
    for (int i = 0; i < element_count; ++i) {
      const WalkedElement& element = elements[static_cast<std::size_t>(i)];
      if (element.overran || !element.last_index) return true;
    }
    return false;
  }
};

struct Frame;

// Receives every good frame of a run, after its analysis, and the frames that failed
// their CRC.
class FrameSink {
 public:
  virtual ~FrameSink() = default;
  // Whether TakeFrame reads the record; the analysis makes none otherwise.
  virtual bool WantsRecord() const = 0;
  // `record` is null unless WantsRecord.
  virtual void TakeFrame(const Frame& frame, const FrameRecord* record) = 0;
  // A frame that failed its CRC, as held; for sinks that count damaged frames.
  virtual void TakeFailedFrame(const Frame& /*frame*/) {}
};

}  // namespace corvanel
