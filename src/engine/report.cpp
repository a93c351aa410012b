/*
 * Writes the analysis report for one run from its RunStats, line by line, into a ReportLines sink.
 * DeriveFigures first works out the total frames, the corrupted share and the elements per good
 * frame. AppendReport then emits a header and the error, content and addressing sections in a
 * fixed order, with helpers adding the element and address lists and skipping zero counts. The
 * share and the average are formatted through RegionalSettings.
 */
#include "engine/report.h"

#include "catalogue/element_detail.h"
#include "catalogue/mec_table.h"
#include "util/number_text.h"
#include "util/printable_text.h"

namespace corvanel {

namespace {

// The number follows the label directly, so each label carries its own trailing separator, e.g.
// "2.1  Total frames analysed: 97".
std::string Numbered(std::string_view label, std::int64_t value) {
  std::string line(label);
  AppendDecimal(line, value);
  return line;
}

std::string FaultLine(const RunStats& stats, Fault fault) {
  return Numbered(InfoOf(fault).report_label, stats.Faults[fault]);
}

void AppendElementLines(const RunStats& stats, ReportLines& host) {
  // Walks every code index in MecCounts and skips codes that never occurred; no separator is added
  // between the hex code and the DecodeMEC text.
  for (unsigned code = 0; code < stats.MecCounts.size(); ++code) {
    if (stats.MecCounts[code] <= 0) continue;
    std::string line;
    AppendHex2(line, static_cast<std::uint8_t>(code));
    line += DecodeMEC(static_cast<std::uint8_t>(code));
    line += ": ";
    AppendDecimal(line, stats.MecCounts[code]);
    line += " element(s)";
    host.AppendReportLine(line);
  }
}

void AppendAddressLines(const RunStats& stats, ReportLines& host) {
  // Declared outside the callback and cleared for each word, so one buffer is reused across lines.
  std::string line;
  stats.AddressCounts.ForEachCount([&](std::size_t word, std::int64_t count) {
    if (count <= 0) return;
    line.clear();
    AppendHex4(line, static_cast<std::uint16_t>(word));
    line += " - ";
    line += DecodeADD(static_cast<std::uint16_t>(word), false);
    line += ": ";
    AppendDecimal(line, count);
    line += " frame(s)";
    host.AppendReportLine(line);
  });
}

}  // namespace

DerivedFigures DeriveFigures(const RunStats& stats) {
  DerivedFigures figures;
  figures.corrupted_frames = stats.Faults.CorruptedFrames();
  figures.total_frames = figures.corrupted_frames + stats.GoodFrames;
  // Guards the division, so with no frames the share stays 0. E.g. 3 corrupted and 97 good frames
  // give a total of 100 and a share of 3.0.
  if (figures.total_frames >= 1) {
    figures.corrupted_share =
        static_cast<float>(100.0 * static_cast<double>(figures.corrupted_frames) /
                           static_cast<double>(figures.total_frames));
  }
  // E.g. 250 elements over 97 good frames give about 2.58; without good frames the average stays
  // 0.
  if (stats.GoodFrames >= 1) {
    figures.average_elements = static_cast<float>(static_cast<double>(stats.TotalElements) /
                                                  static_cast<double>(stats.GoodFrames));
  }
  return figures;
}

void AppendReport(const RunStats& stats, const std::string& log_path,
                  const RegionalSettings& regional, ReportLines& host) {
  const DerivedFigures figures = DeriveFigures(stats);
  const std::int64_t corrupted = figures.corrupted_frames;
  const std::int64_t total = figures.total_frames;
  const float share = figures.corrupted_share;
  const float average = figures.average_elements;

  std::string size_line = "Opening as ";
  size_line += stats.LogIsBinary ? "binary" : "text";
  size_line += " file. File size: ";
  AppendDecimal(size_line, stats.LogFileSize);
  size_line += " bytes. Created at " + regional.FormatDateTime(stats.LogFileDate);

  // A blank line opens and closes the report and separates the sections.
  host.AppendReportLine("");
  host.AppendReportLine("*** Results for file " + PrintableText(log_path) + " ***");
  host.AppendReportLine(size_line);
  host.AppendReportLine(Numbered("TOTAL UECP FRAMES: ", total));
  host.AppendReportLine("");
  host.AppendReportLine("-= 1. Error Analysis =-");
  // The six faults of kErrorAnalysisFaults give the section's first lines, before the total line
  // numbered 1.7.
  for (Fault fault : kErrorAnalysisFaults) {
    host.AppendReportLine(FaultLine(stats, fault));
  }
  host.AppendReportLine(Numbered("1.7  TOTAL CORRUPTED UECP FRAMES: ", corrupted) + " (" +
                        regional.FormatFixed(share, 3) + " %)");
  host.AppendReportLine("");
  host.AppendReportLine("-= 2. Content Analysis =-");
  host.AppendReportLine(Numbered("2.1  Total frames analysed: ", stats.GoodFrames));
  host.AppendReportLine("2.2  Elements found:");
  AppendElementLines(stats, host);
  host.AppendReportLine(Numbered("2.3  Longest UECP frame (bytes): ", stats.LongestFrame));
  host.AppendReportLine(Numbered("2.4  Maximum elements per frame: ", stats.MaxElementsPerFrame));
  host.AppendReportLine("2.5  Average elements per frame: " + regional.FormatFixed(average, 2));
  // The bad field and element length counts are reported in the content section, after the
  // average.
  host.AppendReportLine(FaultLine(stats, Fault::BadFieldLengths));
  host.AppendReportLine(FaultLine(stats, Fault::BadElementLengths));
  host.AppendReportLine(
      Numbered("2.8  Bytes outside UECP frames (incl. 1.5): ", stats.OutsideBytes));
  host.AppendReportLine("");
  host.AppendReportLine("-= 3. Addressing Analysis =-");
  host.AppendReportLine("3.1  Address words found:");
  AppendAddressLines(stats, host);
  host.AppendReportLine("");
}

}  // namespace corvanel
