// What a run needs from its front end: the gauge, error messages and report lines.
#pragma once

#include <optional>
#include <string>

#include "engine/report.h"
#include "engine/run_stats.h"

namespace corvanel {

class RunHost : public ReportLines {
 public:
  // Redraws the whole window once as the run starts; afterwards only the gauge redraws.
  virtual void RepaintWindow() {}
  // Moves the progress gauge to `position` (0 to 100); the gauge redraws itself at once.
  virtual void SetGauge(int position) = 0;
  // Shows an error; the text may hold line breaks ("\n").
  virtual void ShowError(const std::string& message) = 0;
  // Shows an error about one file, the log or an output: `message` as ShowError takes it,
  // and `cause`, the system's reason where the message hides one (empty otherwise).
  // Front ends that can name the file do; by default it is shown as ShowError shows it.
  virtual void ShowFileError(const std::string& /*file*/, const std::string& message,
                             const std::string& /*cause*/) {
    ShowError(message);
  }
  // The figures of an analysis, handed over just before its report is appended, for front
  // ends that show them in other forms too. `failure` is the text of the failure that
  // ended the run early (without the "Unable to finish" line), none after a whole read.
  virtual void TakeFigures(const RunStats& /*stats*/,
                           const std::optional<std::string>& /*failure*/) {}
};

}  // namespace corvanel
