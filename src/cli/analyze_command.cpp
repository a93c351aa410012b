// analyze: the report of one run, on standard output or in a report file.
#include <ostream>

#include "cli/cli.h"
#include "cli/cli_host.h"
#include "cli/command.h"
#include "io/file_system.h"
#include "io/report_file.h"
#include "run/messages.h"
#include "run/run.h"

namespace corvanel {

namespace {

class AnalyzeCommand final : public Command {
 public:
  void Define(CLI::App& app) override {
    AddLogTypeOption(app, inputs_.LogType);
    report_option_ = AddValueOption(app, "-o", report_path_, "REPORT",
                                    "write the report to REPORT with CR LF line ends");
    AddOperand(app, "LOG", inputs_.LogPath, "the log file");
  }

  int Run(std::ostream& out, std::ostream& err) override {
    const bool to_file = report_option_->count() > 0;
    // Writing the report over the log would lose the log.
    if (to_file && PosixFileSystem().SameFile(inputs_.LogPath, report_path_)) {
      err << messages::kReportIsLogFile << "\n";
      return kExitFailure;
    }
    CliHost host(out, err, to_file ? CliHost::Lines::kKeep : CliHost::Lines::kPrint);
    ProcessUECP(inputs_, host);
    bool failed = host.failed();
    if (to_file && !host.lines().empty()) {
      try {
        WriteReportFile(host.lines(), report_path_);
      } catch (const FileError& error) {
        err << error.what() << "\n";
        failed = true;
      }
    }
    if (!FlushOutput(out, err, "the report")) failed = true;
    return failed ? kExitFailure : kExitSuccess;
  }

 private:
  RunInputs inputs_;
  std::string report_path_;
  CLI::Option* report_option_ = nullptr;
};

}  // namespace

std::unique_ptr<Command> MakeAnalyzeCommand() {
  return std::make_unique<AnalyzeCommand>();
}

}  // namespace corvanel
