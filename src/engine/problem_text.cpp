/*
 * Turns a Problem into a listing line or a JSON object. ProblemMessage picks words and evidence by
 * kind and ends with the frame's bytes from FrameText, and ProblemLine puts PlaceText and the
 * kind's name before it. ProblemJson writes the kind and place through AddPlace, then the fields
 * that the kind fills, so both forms carry the same evidence.
 */
#include "engine/problem_text.h"

#include <cstdio>

#include "util/number_text.h"

namespace corvanel {

namespace {

std::string Hex2(std::uint8_t value) {
  return std::string(Hex2Digits(value), 2);
}

std::string Hex4(std::uint16_t value) {
  std::string text;
  AppendHex4(text, value);
  return text;
}

}  // namespace

std::string FrameText(const Problem& problem) {
  std::string text;
  // Bytes are separated by single blanks with none before the first; a frame_length of 0 leaves
  // frame unread.
  for (std::int32_t i = 0; i < problem.frame_length; ++i) {
    if (i > 0) text += ' ';
    AppendHex2(text, problem.frame[i]);
  }
  // The stop byte is not among the held bytes, so it is added when it closed the frame; an empty
  // closed frame gives " FF".
  if (problem.closed) text += " FF";
  return text;
}

std::string ProblemMessage(const Problem& p) {
  const std::string frame = "; frame " + FrameText(p);
  switch (p.kind) {
    case ProblemKind::TooShort:
      return "frame too short: " + std::to_string(p.frame_length) + " bytes held, at least 7" +
             frame;
    case ProblemKind::TooLong:
      return "frame too long: more than 262 bytes held" + frame;
    case ProblemKind::Crc:
      return "CRC failure: received " + Hex4(p.received) + ", computed " + Hex4(p.computed) + frame;
    case ProblemKind::FieldLength:
      return "invalid message field length: indicated " + std::to_string(p.indicated) + ", real " +
             std::to_string(p.real) + frame;
    case ProblemKind::ElementLength:
      return "element " + Hex2(p.code) + " at index " + std::to_string(p.index) +
             " runs past the message field" + frame;
    case ProblemKind::UnknownElement:
      return "element code " + Hex2(p.code) + " at index " + std::to_string(p.index) +
             " is not catalogued; the rest of the message field is not walked" + frame;
    case ProblemKind::Unclosed:
      return (p.log_ended ? "frame not closed: the log ends at offset "
                          : "frame not closed: a start byte cuts it at offset ") +
             std::to_string(p.end) + frame;
    case ProblemKind::Unopened:
      return "stop byte FF outside a frame";
    case ProblemKind::Stuffing:
      return "escape byte FD followed by " + Hex2(p.byte) + ", not 00, 01 or 02";
    case ProblemKind::Outside:
      // Singular for a count of 1: "1 byte outside frames", but "12 bytes outside frames".
      return std::to_string(p.count) + (p.count == 1 ? " byte" : " bytes") + " outside frames";
  }
  // Reached only if kind holds a value outside the enumerators.
  return {};
}

std::string PlaceText(const std::string& log, const Place& place) {
  // A line above 0 marks a text log, e.g. "run.log:12:7"; a binary log falls back to the offset,
  // so 255 gives "run.log: offset 255 (0xFF)".
  if (place.line > 0) {
    return log + ':' + std::to_string(place.line) + ':' + std::to_string(place.column);
  }
  // 24 characters hold the at most 16 hex digits of a 64-bit offset and the terminator.
  char hex[24];
  std::snprintf(hex, sizeof hex, "%llX", static_cast<unsigned long long>(place.offset));
  return log + ": offset " + std::to_string(place.offset) + " (0x" + hex + ")";
}

void AddPlace(nlohmann::ordered_json& object, const Place& place) {
  object["offset"] = place.offset;
  // In a binary log, line and column are left out rather than written as 0.
  if (place.line > 0) {
    object["line"] = place.line;
    object["column"] = place.column;
  }
}

std::string ProblemLine(const std::string& log, const Problem& problem) {
  std::string line = PlaceText(log, problem.place);
  line += ": ";
  line += NameOf(problem.kind);
  line += ": " + ProblemMessage(problem);
  return line;
}

nlohmann::ordered_json ProblemJson(const Problem& p) {
  nlohmann::ordered_json object;
  object["kind"] = NameOf(p.kind);
  AddPlace(object, p.place);
  // Stuffing, Outside and Unopened are not frame problems: they return with only their own key, or
  // none, and skip end and frame.
  switch (p.kind) {
    case ProblemKind::Stuffing:
      object["byte"] = Hex2(p.byte);
      return object;
    case ProblemKind::Outside:
      object["count"] = p.count;
      return object;
    case ProblemKind::Unopened:
      return object;
    default:
      break;
  }
  // Every frame kind gets end and frame. Crc, FieldLength and the two element kinds add their
  // evidence below, while TooShort, TooLong and Unclosed stop here.
  object["end"] = p.end;
  object["frame"] = FrameText(p);
  if (p.kind == ProblemKind::Crc) {
    object["received"] = Hex4(p.received);
    object["computed"] = Hex4(p.computed);
  } else if (p.kind == ProblemKind::FieldLength) {
    object["indicated"] = p.indicated;
    object["real"] = p.real;
  } else if (p.kind == ProblemKind::ElementLength || p.kind == ProblemKind::UnknownElement) {
    object["code"] = Hex2(p.code);
    object["index"] = p.index;
  }
  return object;
}

}  // namespace corvanel
