#include "cli/cli_host.h"

#include <ostream>

#include "cli/cli_help.h"

namespace corvanel {

void CliHost::ShowError(const std::string& message) {
  err_ << message << "\n";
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

bool FlushOutput(std::ostream& out, std::ostream& err, const char* what) {
  out.flush();
  if (out) return true;
  err << kProgram << ": cannot write " << what << " to standard output\n";
  return false;
}

}  // namespace corvanel
