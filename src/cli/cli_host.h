// The run host of the command line: errors to standard error, report lines to standard
// output or kept for a report file.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "run/run_host.h"

namespace corvanel {

class CliHost : public RunHost {
 public:
  enum class Lines { kPrint, kKeep, kDrop };

  CliHost(std::ostream& out, std::ostream& err, Lines lines)
      : out_(out), err_(err), lines_mode_(lines) {}

  void SetGauge(int) override {}
  void ShowError(const std::string& message) override;
  void AppendReportLine(const std::string& line) override;

  bool failed() const { return failed_; }
  const std::vector<std::string>& lines() const { return lines_; }

 private:
  std::ostream& out_;
  std::ostream& err_;
  Lines lines_mode_;
  bool failed_ = false;
  std::vector<std::string> lines_;
};

// Flushes standard output; a failure to write it is told on `err` and fails the command.
bool FlushOutput(std::ostream& out, std::ostream& err, const char* what);

}  // namespace corvanel
