// analyze: the report of one run, or its figures as JSON, on standard output or in a file.
#include <optional>
#include <ostream>

#include "cli/cli.h"
#include "cli/cli_help.h"
#include "cli/cli_host.h"
#include "cli/command.h"
#include "cli/report_json.h"
#include "io/file_system.h"
#include "io/report_file.h"
#include "run/messages.h"
#include "run/run.h"
#include "util/printable_text.h"

namespace corvanel {

namespace {

// Keeps the failure that ended the run, for the JSON object, instead of the report's
// lines.
class JsonHost final : public CliHost {
 public:
  JsonHost(std::ostream& out, std::ostream& err) : CliHost(out, err, Lines::kDrop) {}

  void TakeFigures(const RunStats& /*stats*/, const std::optional<std::string>& failure) override {
    failure_ = failure;
  }

  const std::optional<std::string>& failure() const { return failure_; }

 private:
  std::optional<std::string> failure_;
};

class AnalyzeCommand final : public Command {
 public:
  void Define(CLI::App& app) override {
    AddLogTypeOption(app, inputs_.LogType);
    AddJsonOption(app, json_);
    report_option_ =
        AddValueOption(app, "-o", report_path_, "REPORT",
                       "write the report to REPORT with CR LF line ends (JSON as it is)");
    AddOperand(app, "LOG", inputs_.LogPath, "the log file");
  }

  int Run(std::ostream& out, std::ostream& err) override {
    to_file_ = report_option_->count() > 0;
    // Writing the report over the log would lose the log.
    if (to_file_ && PosixFileSystem().SameFile(inputs_.LogPath, report_path_)) {
      err << kProgram << ": " << PrintableText(report_path_) << ": " << messages::kReportIsLogFile
          << "\n";
      return kExitFailure;
    }
    bool failed = json_ ? RunForJson(out, err) : RunForReport(out, err);
    if (!FlushOutput(out, err, "the report")) failed = true;
    return failed ? kExitFailure : kExitSuccess;
  }

 private:
  // Each returns whether the command failed.
  bool RunForReport(std::ostream& out, std::ostream& err) {
    CliHost host(out, err, to_file_ ? CliHost::Lines::kKeep : CliHost::Lines::kPrint);
    PrintNotes(err, inputs_, ProcessUECP(inputs_, host));
    if (!to_file_ || host.lines().empty()) return host.failed();
    return !Save(err, [&] { WriteReportFile(host.lines(), report_path_); }) || host.failed();
  }

  bool RunForJson(std::ostream& out, std::ostream& err) {
    JsonHost host(out, err);
    RunInputs inputs = inputs_;
    inputs.Links = LinkCounting::PerAddress;  // for the sequence figures of each address
    const RunOutcome outcome = ProcessUECP(inputs, host);
    PrintNotes(err, inputs, outcome);
    if (!outcome.stats) return host.failed();  // it stopped before it read the log
    const std::string json =
        ReportJson(*outcome.stats, *outcome.links, inputs.LogPath, host.failure());
    if (!to_file_) {
      out << json;
      return host.failed();
    }
    return !Save(err, [&] { WriteTextFile(json, report_path_); }) || host.failed();
  }

  // Runs write(); tells a failure to write the file on `err`. Returns whether it worked.
  template <class Write>
  static bool Save(std::ostream& err, Write&& write) {
    try {
      write();
      return true;
    } catch (const CreationError& error) {
      err << kProgram << ": " << error.what() << ": " << error.cause() << "\n";
      return false;
    } catch (const FileError& error) {
      err << kProgram << ": " << error.what() << "\n";
      return false;
    }
  }

  RunInputs inputs_;
  bool json_ = false;
  std::string report_path_;
  CLI::Option* report_option_ = nullptr;
  bool to_file_ = false;
};

}  // namespace

std::unique_ptr<Command> MakeAnalyzeCommand() {
  return std::make_unique<AnalyzeCommand>();
}

}  // namespace corvanel
