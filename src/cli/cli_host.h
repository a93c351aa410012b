// The run host of the command line: errors to standard error, report lines to standard
// output or kept for a report file.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "run/run.h"
#include "run/run_host.h"

namespace corvanel {

class CliHost : public RunHost {
 public:
  enum class Lines { kPrint, kKeep, kDrop };

  CliHost(std::ostream& out, std::ostream& err, Lines lines)
      : out_(out), err_(err), lines_mode_(lines) {}

  void SetGauge(int) override {}
  // "corvanel-cli: ", the file where there is one, then the message as the window shows
  // it, and the cause on a line of its own.
  void ShowError(const std::string& message) override;
  void ShowFileError(const std::string& file, const std::string& message,
                     const std::string& cause) override;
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

// Prints the notes on a run that read its log to the end (run/notes.h), each on a line
// beginning "corvanel-cli: note: ".
void PrintNotes(std::ostream& err, const RunInputs& inputs, const RunOutcome& outcome);

// Flushes standard output; a failure to write it is told on `err` and fails the command.
bool FlushOutput(std::ostream& out, std::ostream& err, const char* what);

}  // namespace corvanel
