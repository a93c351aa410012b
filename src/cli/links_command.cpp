// links: the health of the links to the encoders, one row per address word (or one for
// the whole log), from the sequence counter of the good frames and the damaged frames.
#include <memory>
#include <ostream>

#include "cli/cli.h"
#include "cli/cli_host.h"
#include "cli/command.h"
#include "engine/link_health.h"
#include "engine/link_text.h"
#include "run/run.h"

namespace corvanel {

namespace {

class LinksCommand final : public Command {
 public:
  void Define(CLI::App& app) override {
    AddLogTypeOption(app, type_);
    AddJsonOption(app, json_);
    static constexpr std::array<Choice<bool>, 2> kBy{{{"address", false}, {"link", true}}};
    AddChoiceOption(app, "--by", by_link_, kBy,
                    "one row per address word (default), or the whole log as one link");
    AddOperand(app, "LOG", log_path_, "the log file");
  }

  int Run(std::ostream& out, std::ostream& err) override {
    // An analysis that counts the links as well, its report dropped.
    CliHost host(out, err, CliHost::Lines::kDrop);
    RunInputs inputs;
    inputs.LogPath = log_path_;
    inputs.LogType = type_;
    inputs.Links = by_link_ ? LinkCounting::PerLink : LinkCounting::PerAddress;
    inputs.Report = false;
    const RunOutcome outcome = ProcessUECP(inputs, host);
    if (outcome.links) {
      const std::vector<LinkRow> rows = outcome.links->Rows();
      if (json_) {
        nlohmann::ordered_json array = nlohmann::ordered_json::array();
        for (const LinkRow& row : rows) array.push_back(LinkJson(row));
        out << array.dump(2) << '\n';
      } else {
        for (const std::string& line : LinkTable(rows, outcome.links->Totals())) {
          out << line << '\n';
        }
      }
    }
    const bool written = FlushOutput(out, err, "the links");
    return host.failed() || !written ? kExitFailure : kExitSuccess;
  }

 private:
  LogTypeSelection type_ = LogTypeSelection::Autodetect;
  bool json_ = false;
  bool by_link_ = false;
  std::string log_path_;
};

}  // namespace

std::unique_ptr<Command> MakeLinksCommand() {
  return std::make_unique<LinksCommand>();
}

}  // namespace corvanel
