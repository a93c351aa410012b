/*
 * Builds the machine-readable form of an analysis: ReportJson gathers RunStats, the figures
 * DeriveFigures computes from them, and the per-address rows of a LinkHealth into one ordered
 * object, and dumps it indented or on one line. The helpers in the anonymous namespace each build
 * one section: frame counts, error counts, element codes and addresses. Rounded values go through
 * AsReported, so the JSON numbers match the digits of the text report.
 */
#include "cli/report_json.h"

#include <charconv>
#include <nlohmann/json.hpp>

#include "catalogue/element_detail.h"
#include "catalogue/mec_table.h"
#include "engine/link_text.h"
#include "engine/report.h"
#include "util/number_text.h"
#include "util/regional.h"

namespace corvanel {

namespace {

// Keys stay in the order they are set, which is the order of the report.
using Json = nlohmann::ordered_json;

// The value as the report rounds it, as a number: the report's own text of it read back.
double AsReported(float value, int decimals) {
  // Classic settings give a '.' decimal point, which from_chars needs; for example 0.12345f with 3
  // decimals becomes "0.123" and reads back as 0.123 rather than the float's longer expansion. If
  // the parse fails, number keeps its 0.
  const std::string text = RegionalSettings::Classic().FormatFixed(value, decimals);
  double number = 0;
  std::from_chars(text.data(), text.data() + text.size(), number);
  return number;
}

Json Frames(const RunStats& stats, const DerivedFigures& figures) {
  Json frames;
  frames["total"] = figures.total_frames;
  frames["good"] = stats.GoodFrames;
  frames["corrupted"] = figures.corrupted_frames;
  frames["corrupted_share"] = AsReported(figures.corrupted_share, 3);
  return frames;
}

Json Errors(const RunStats& stats) {
  Json errors = Json::object();
  // There is one key per fault in kErrorAnalysisFaults, zero counts included, so scripts always
  // find the same keys.
  for (Fault fault : kErrorAnalysisFaults) {
    errors[std::string(InfoOf(fault).kind)] = stats.Faults[fault];
  }
  return errors;
}

Json Elements(const RunStats& stats) {
  Json elements = Json::array();
  // Codes with no count are skipped; each remaining code is written as two hex digits with its
  // catalogue name.
  for (unsigned code = 0; code < stats.MecCounts.size(); ++code) {
    if (stats.MecCounts[code] <= 0) continue;
    std::string hex;
    AppendHex2(hex, static_cast<std::uint8_t>(code));
    Json element;
    element["code"] = hex;
    element["name"] = std::string(MECName(static_cast<std::uint8_t>(code)));
    element["count"] = stats.MecCounts[code];
    elements.push_back(std::move(element));
  }
  return elements;
}

Json Addresses(const RunStats& stats, const LinkHealth& links) {
  // An address with frames but no row in `links` gets the figures of a default-built LinkRow.
  static const LinkRow kNoRow;
  Json addresses = Json::array();
  stats.AddressCounts.ForEachCount([&](std::size_t word, std::int64_t count) {
    if (count <= 0) return;
    // The counter's index is the 16-bit address word, so narrowing it loses nothing; site and
    // encoder are both derived from that word.
    const auto address = static_cast<std::uint16_t>(word);
    const LinkRow* const found = links.RowOf(address);
    const LinkRow& row = found ? *found : kNoRow;
    std::string hex;
    AppendHex4(hex, address);
    Json entry;
    entry["word"] = hex;
    entry["site"] = SiteAddress(address);
    entry["encoder"] = EncoderAddress(address);
    entry["frames"] = count;
    // The sequence figures of the word, as `links` gives them.
    AddSequenceFigures(entry["sequence"], row);
    entry["crc_failures_as_read"] = row.crc_failures;
    addresses.push_back(std::move(entry));
  });
  return addresses;
}

}  // namespace

std::string ReportJson(const RunStats& stats, const LinkHealth& links, const std::string& log_path,
                       const std::optional<std::string>& failure, JsonLayout layout) {
  const DerivedFigures figures = DeriveFigures(stats);
  Json report;
  report["log"] = log_path;
  report["type"] = stats.LogIsBinary ? "binary" : "text";
  report["size"] = stats.LogFileSize;
  report["modified"] = FormatIsoDateTime(stats.LogFileDate);
  report["failure"] = failure ? Json(*failure) : Json(nullptr);
  report["frames"] = Frames(stats, figures);
  report["errors"] = Errors(stats);
  report["elements"] = Elements(stats);
  report["longest_frame"] = stats.LongestFrame;
  report["max_elements_per_frame"] = stats.MaxElementsPerFrame;
  report["average_elements_per_frame"] = AsReported(figures.average_elements, 2);
  report["invalid_field_length"] = stats.Faults[Fault::BadFieldLengths];
  report["invalid_element_length"] = stats.Faults[Fault::BadElementLengths];
  report["outside_bytes"] = stats.OutsideBytes;
  report["addresses"] = Addresses(stats, links);
  // An indent of -1 gives one line with no breaks. The replace handler turns invalid UTF-8, as in
  // a path, into U+FFFD instead of throwing.
  const int indent = layout == JsonLayout::kIndented ? 2 : -1;
  return report.dump(indent, ' ', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace corvanel
