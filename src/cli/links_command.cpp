// links: the health of the links to the encoders, one row per address word (or one for
// the whole log), from the sequence counter of the good frames and the damaged frames.
#include <memory>
#include <ostream>

#include "cli/cli.h"
#include "cli/cli_host.h"
#include "cli/command.h"
#include "engine/link_health.h"
#include "engine/link_text.h"
#include "run/problem_listing.h"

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
    CliHost host(out, err, CliHost::Lines::kDrop);
    auto links = std::make_unique<LinkHealth>(by_link_);
    const std::unique_ptr<RunStats> stats = ListProblems(log_path_, type_, host, *links);
    if (stats) {
      const std::vector<LinkRow> rows = links->Rows();
      if (json_) {
        nlohmann::ordered_json array = nlohmann::ordered_json::array();
        for (const LinkRow& row : rows) array.push_back(LinkJson(row));
        out << array.dump(2) << '\n';
      } else {
        for (const std::string& line : LinkTable(rows, links->Totals())) out << line << '\n';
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
