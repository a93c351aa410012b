/*
 * Implements the command-line run host: errors go to err after the program name and mark the run
 * failed, and report lines are printed, kept or dropped by the mode fixed at construction. The
 * free helpers finish a command: notes after its run, then a flush of standard output that can
 * still fail it.
 */
#include "cli/cli_host.h"

#include <ostream>

#include "cli/cli_help.h"
#include "run/notes.h"
#include "util/printable_text.h"

namespace corvanel {

void CliHost::ShowError(const std::string& message) {
  err_ << kProgram << ": " << message << "\n";
  failed_ = true;
}

void CliHost::ShowFileError(const std::string& file, const std::string& message,
                            const std::string& cause) {
  err_ << kProgram << ": " << PrintableText(file) << ": " << message << "\n";
  // An empty cause adds no line.
  if (!cause.empty()) err_ << cause << "\n";
  failed_ = true;
}

void CliHost::AppendReportLine(const std::string& line) {
  switch (lines_mode_) {
    case Lines::kPrint:
      out_ << line << '\n';
      break;
    case Lines::kKeep:
      lines_.push_back(line);
      break;
    case Lines::kDrop:
      break;
  }
}

void PrintNotes(std::ostream& err, const RunInputs& inputs, const RunOutcome& outcome) {
  // Notes come only from a run that produced figures and did not fail.
  if (!outcome.stats || outcome.failed) return;
  for (const std::string& note : RunNotes(inputs, *outcome.stats, outcome.first_block)) {
    err << kProgram << ": note: " << note << "\n";
  }
}

bool FlushOutput(std::ostream& out, std::ostream& err, const char* what) {
  out.flush();
  if (out) return true;
  err << kProgram << ": cannot write " << what << " to standard output\n";
  return false;
}

}  // namespace corvanel
