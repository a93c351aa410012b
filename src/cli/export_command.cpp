// export: the export file of one run.
#include <ostream>

#include "cli/cli.h"
#include "cli/cli_host.h"
#include "cli/command.h"
#include "run/run.h"

namespace corvanel {

namespace {

// Options are bound to inputs_ while parsing; the kept option pointers let Check and Run ask which
// options were given, and Run turns that into export filters.
class ExportCommand final : public Command {
 public:
  void Define(CLI::App& app) override {
    static constexpr std::array<Choice<ExportMode>, 3> kModes{{
        {"keep", kFramesKeepStuffing},
        {"remove", kFramesRemoveStuffing},
        {"outside", kOutsideData},
    }};
    // Set before --mode is declared, because the choice callback runs only when --mode is given;
    // without it the mode stays remove-stuffing.
    inputs_.Mode = kFramesRemoveStuffing;
    AddLogTypeOption(app, inputs_.LogType);
    AddChoiceOption(
        app, "--mode", inputs_.Mode, kModes,
        "good frames keeping their stuffing, without it (default), or the data outside frames");
    no_details_option_ = AddFlag(app, "--no-details", no_details_,
                                 "write the frame lines only, without decoded details");
    address_option_ = AddValueOption(app, "--address", inputs_.Export.AddressText, "TEXT",
                                     "only frames whose address word in 4 hex digits is TEXT");
    mecs_option_ =
        AddValueOption(app, "--mecs", inputs_.Export.MecText, "TEXT",
                       "only frames with an element whose code (2 hex digits) is in TEXT");
    AddOperand(app, "LOG", inputs_.LogPath, "the log file");
    AddOperand(app, "OUTPUT", inputs_.ExportPath, "the export file, created or replaced");
  }

  // The data outside frames is written as it is: the options for frames would be ignored.
  void Check() const override {
    if (inputs_.Mode != kOutsideData) return;
    // The three pointers are set by Define, which always runs before Check.
    for (const CLI::Option* option : {no_details_option_, address_option_, mecs_option_}) {
      if (option->count() > 0) {
        throw UsageError("option '" + option->get_name() + "' has no effect with --mode outside");
      }
    }
  }

  int Run(std::ostream& out, std::ostream& err) override {
    inputs_.Export.IncludeDetails = !no_details_;
    // Filtering follows presence, not the text: "--address=" turns the filter on with an empty
    // TEXT.
    inputs_.Export.FilterAddress = address_option_->count() > 0;
    inputs_.Export.FilterMecs = mecs_option_->count() > 0;
    // The run's report lines go straight to standard output; the exit status depends only on
    // whether the host saw an error.
    CliHost host(out, err, CliHost::Lines::kPrint);
    PrintNotes(err, inputs_, ProcessUECP(inputs_, host));
    return host.failed() ? kExitFailure : kExitSuccess;
  }

 private:
  RunInputs inputs_;
  bool no_details_ = false;
  CLI::Option* no_details_option_ = nullptr;
  CLI::Option* address_option_ = nullptr;
  CLI::Option* mecs_option_ = nullptr;
};

}  // namespace

std::unique_ptr<Command> MakeExportCommand() {
  return std::make_unique<ExportCommand>();
}

}  // namespace corvanel
