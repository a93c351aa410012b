/*
 * Renders link health rows and sequence problems in two forms: fixed-width table lines for people
 * and ordered JSON objects for scripts. The table and JSON for a row share one column set, and
 * WordText names a row without an address word "link" (null in JSON). Sequence problems get their
 * kind name from SequenceProblemKind and their position from the problem_text place helpers, so a
 * problem reads alike in both listings.
 */
#include "engine/link_text.h"

#include <cstdio>

#include "catalogue/element_detail.h"
#include "engine/problem_text.h"
#include "util/number_text.h"

namespace corvanel {

namespace {

// Keeps exactly the first two characters Hex2Digits points at; the pointer is not read as a
// terminated string.
std::string Hex2(std::uint8_t value) {
  return std::string(Hex2Digits(value), 2);
}

// A row or problem without an address word stands for the link as a whole, so it is named "link";
// otherwise the word appears as four hex digits, e.g. "0041".
std::string WordText(const std::optional<std::uint16_t>& word) {
  if (!word) return "link";
  std::string text;
  AppendHex4(text, *word);
  return text;
}

std::string Row(const std::string& word, const std::string& site, const std::string& encoder,
                const LinkRow& r) {
  // Each field's width pairs with a header column, and the counts are cast to long long to match
  // %lld whatever their own type.
  char line[256];
  std::snprintf(line, sizeof line,
                "%-5s %5s %7s %9lld %9lld %9lld %8lld %6lld %8lld %6lld %8lld %8lld %7lld %8lld",
                word.c_str(), site.c_str(), encoder.c_str(), static_cast<long long>(r.frames),
                static_cast<long long>(r.uncounted), static_cast<long long>(r.in_sequence),
                static_cast<long long>(r.repeats), static_cast<long long>(r.gaps),
                static_cast<long long>(r.missing), static_cast<long long>(r.back),
                static_cast<long long>(r.restarts), static_cast<long long>(r.crc_failures),
                static_cast<long long>(r.field_length), static_cast<long long>(r.element_length));
  return line;
}

}  // namespace

std::vector<std::string> LinkTable(const std::vector<LinkRow>& rows, const LinkRow& totals) {
  std::vector<std::string> lines = {
      "CRC failures count under the address word as read from the damaged frame, which may "
      "itself be damaged.",
      "word   site encoder    frames uncounted  in_order  repeats   gaps  missing   back "
      "restarts      crc   field  element",
  };
  for (const LinkRow& row : rows) {
    // Rows without a word have no site or encoder to derive, so "-" marks those columns.
    const std::string site = row.word ? std::to_string(SiteAddress(*row.word)) : "-";
    const std::string encoder = row.word ? std::to_string(EncoderAddress(*row.word)) : "-";
    lines.push_back(Row(WordText(row.word), site, encoder, row));
  }
  // The totals row puts "total" in the word column and leaves site and encoder blank, padded to
  // width.
  lines.push_back(Row("total", "", "", totals));
  return lines;
}

void AddSequenceFigures(nlohmann::ordered_json& object, const LinkRow& row) {
  // ordered_json keeps insertion order, so these keys appear in this order in the output.
  object["uncounted"] = row.uncounted;
  object["in_sequence"] = row.in_sequence;
  object["repeats"] = row.repeats;
  object["gaps"] = row.gaps;
  object["missing"] = row.missing;
  object["back"] = row.back;
  object["restarts"] = row.restarts;
}

nlohmann::ordered_json LinkJson(const LinkRow& row) {
  nlohmann::ordered_json object;
  // Without a word, word, site and encoder are still written, as null, so every object has the
  // same keys in the same order.
  if (row.word) {
    object["word"] = WordText(row.word);
    object["site"] = SiteAddress(*row.word);
    object["encoder"] = EncoderAddress(*row.word);
  } else {
    object["word"] = nullptr;
    object["site"] = nullptr;
    object["encoder"] = nullptr;
  }
  object["frames"] = row.frames;
  AddSequenceFigures(object, row);
  object["crc_failures"] = row.crc_failures;
  object["field_length"] = row.field_length;
  object["element_length"] = row.element_length;
  return object;
}

std::string SequenceProblemKind(SequenceEvent event) {
  switch (event) {
    case SequenceEvent::Gap:
      return "sequence_gap";
    case SequenceEvent::Repeat:
      return "sequence_repeat";
    case SequenceEvent::Back:
      return "sequence_back";
    case SequenceEvent::Restart:
      return "sequence_restart";
    default:
      return "sequence";
  }
}

std::string SequenceProblemLine(const std::string& log, const SequenceProblem& p) {
  std::string line = PlaceText(log, p.place) + ": " + SequenceProblemKind(p.event) + ": ";
  // Both branches are std::string so the conditional has one type; the result is e.g. "address
  // 0041, " or "link, ".
  line += p.address ? "address " + WordText(p.address) + ", " : std::string("link, ");
  line += "expected " + Hex2(p.expected) + ", received " + Hex2(p.received);
  // Only a gap carries a missing count, appended as ", N missing".
  if (p.event == SequenceEvent::Gap) line += ", " + std::to_string(p.missing) + " missing";
  return line;
}

nlohmann::ordered_json SequenceProblemJson(const SequenceProblem& p) {
  nlohmann::ordered_json object;
  object["kind"] = SequenceProblemKind(p.event);
  AddPlace(object, p.place);
  if (p.address) {
    object["address"] = WordText(p.address);
  } else {
    object["address"] = nullptr;
  }
  object["expected"] = Hex2(p.expected);
  object["received"] = Hex2(p.received);
  // The missing key appears only for gaps, matching the text line.
  if (p.event == SequenceEvent::Gap) object["missing"] = p.missing;
  return object;
}

}  // namespace corvanel
