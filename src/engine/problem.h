// A problem of a log with its place: every counted irregularity, an element code that
// ends the walk of a good frame, and each stretch of bytes outside frames.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace corvanel {

enum class ProblemKind : std::uint8_t {
  TooShort,        // a frame closed with fewer than 7 bytes
  TooLong,         // a frame closed with more than 262 bytes
  Crc,             // a frame whose check sequence does not match
  FieldLength,     // a good frame whose length byte differs from its message field
  ElementLength,   // an element of a good frame that runs past the message field
  UnknownElement,  // a code without a length rule that ends the walk of a good frame
  Unclosed,        // a frame cut by a start byte or by the end of the log
  Unopened,        // a stop byte outside a frame
  Stuffing,        // an escape byte followed by a byte other than 00, 01, 02
  Outside,         // a stretch of bytes outside frames with no frame between
};

inline constexpr std::size_t kProblemKinds = 10;

// The names problems go by in listings, in the order of the enum.
inline constexpr std::array<std::string_view, kProblemKinds> kProblemKindNames = {
    "too_short",       "too_long", "crc",      "field_length", "element_length",
    "unknown_element", "unclosed", "unopened", "stuffing",     "outside",
};

constexpr std::string_view NameOf(ProblemKind kind) {
  return kProblemKindNames[static_cast<std::size_t>(kind)];
}

// A position in the log file: the byte's offset, and in a text log (where a byte is
// the pair of digits that begins there) its line and column, both from 1.
struct Place {
  std::int64_t offset = 0;
  std::int64_t line = 0;  // 0 in a binary log
  std::int64_t column = 0;
};

struct Problem {
  ProblemKind kind = ProblemKind::TooShort;
  Place place;
  // Frame problems: the frame as held (destuffed), whether a stop byte closed it, and the
  // offset of the stop byte, or of what cut it (a start byte, or the log's size).
  const std::uint8_t* frame = nullptr;
  std::int32_t frame_length = 0;
  bool closed = false;
  bool log_ended = false;  // unclosed: the end of the log cut it, not a start byte
  std::int64_t end = 0;
  std::uint16_t received = 0;  // crc
  std::uint16_t computed = 0;
  std::int32_t indicated = 0;  // field_length
  std::int32_t real = 0;
  std::uint8_t code = 0;  // element_length, unknown_element
  std::int32_t index = 0;
  std::uint8_t byte = 0;   // stuffing: the byte after the escape
  std::int64_t count = 0;  // outside: the bytes of the stretch
};

struct Frame;
struct FrameRecord;

// Receives the problems of a run in the order in which the log's bytes reveal them.
class ProblemSink {
 public:
  virtual ~ProblemSink() = default;
  virtual void TakeProblem(const Problem& problem) = 0;
  // Whether it reads the good frames (TakeGoodFrame); asked once, as the listing begins. A
  // listing of problems alone saves the call per frame.
  virtual bool WantsGoodFrames() const { return true; }
  // Every good frame with the place of its start byte, after its problems; for listings
  // that follow the frames themselves.
  virtual void TakeGoodFrame(const Frame& /*frame*/, const FrameRecord& /*record*/,
                             const Place& /*start*/) {}
};

// Tells the place of a byte that the assembler is handling, given by its address in the
// block being assembled. Asked in the order of the log, so it can count lines as it goes.
class PlaceFinder {
 public:
  virtual ~PlaceFinder() = default;
  virtual Place PlaceOf(const std::uint8_t* byte) = 0;
};

}  // namespace corvanel
