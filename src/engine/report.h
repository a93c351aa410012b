// The analysis report: a header and three sections (errors, content, addressing),
// appended line by line.
#pragma once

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

void AppendReport(const RunStats& stats, const std::string& log_path,
                  const RegionalSettings& regional, ReportLines& lines);

}  // namespace corvanel
