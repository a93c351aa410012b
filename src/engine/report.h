// The analysis report: a header and three sections (errors, content, addressing),
// appended line by line.
#pragma once

#include <array>
#include <string>

#include "engine/run_stats.h"
#include "util/regional.h"

namespace corvanel {

// Where the report's lines go: the results pane of a front end.
class ReportLines {
 public:
  virtual ~ReportLines() = default;
  // Appends one line.
  virtual void AppendReportLine(const std::string& line) = 0;
};

// The faults of the error analysis, in the order of its lines.
inline constexpr std::array<Fault, 6> kErrorAnalysisFaults{
    Fault::TooShortFrames, Fault::TooLongFrames,  Fault::CrcFailures,
    Fault::UnclosedFrames, Fault::UnopenedFrames, Fault::StuffingErrors};

// What the report works out from the counters before it writes them.
struct DerivedFigures {
  std::int64_t corrupted_frames = 0;  // frames of the five kinds that corrupt a frame
  std::int64_t total_frames = 0;      // corrupted frames and good frames
  float corrupted_share = 0;          // percent of the total, 0 without frames
  float average_elements = 0;         // elements per good frame, 0 without good frames
};

DerivedFigures DeriveFigures(const RunStats& stats);

void AppendReport(const RunStats& stats, const std::string& log_path,
                  const RegionalSettings& regional, ReportLines& lines);

}  // namespace corvanel
