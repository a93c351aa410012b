// problems: every counted problem of a log with its place, one line or one JSON object
// each, in the order in which the log reveals them.
#include <memory>
#include <ostream>
#include <set>
#include <string>

#include "cli/cli.h"
#include "cli/cli_host.h"
#include "cli/command.h"
#include "engine/link_health.h"
#include "engine/link_text.h"
#include "engine/problem_text.h"
#include "run/problem_listing.h"
#include "util/printable_text.h"

namespace corvanel {

namespace {

// These names are accepted by --kind besides kProblemKindNames. Naming any of them makes Run build
// a LinkHealth, whose sequence problems come back through TakeSequenceProblem.
constexpr std::array<std::string_view, 4> kSequenceKinds = {"sequence_gap", "sequence_repeat",
                                                            "sequence_back", "sequence_restart"};

// Prints the problems of the kinds asked for as they come.
class ProblemPrinter final : public ProblemSink, public SequenceProblemSink {
 public:
  ProblemPrinter(std::ostream& out, std::string log, bool json, std::set<std::string> kinds)
      : out_(out), log_(std::move(log)), json_(json), kinds_(std::move(kinds)) {}

  // Hands every problem and good frame on to `links` too, for the sequence kinds.
  void Follow(LinkHealth* links) { links_ = links; }

  // Every problem goes to links_ before the kind filter, so the link figures include problems
  // whose kind was not asked for.
  void TakeProblem(const Problem& problem) override {
    if (links_) links_->TakeProblem(problem);
    if (!Wanted(std::string(NameOf(problem.kind)))) return;
    if (json_) {
      out_ << ProblemJson(problem).dump() << '\n';
    } else {
      out_ << ProblemLine(log_, problem) << '\n';
    }
  }

  // Only the sequence kinds need the good frames.
  bool WantsGoodFrames() const override { return links_ != nullptr; }
  // Good frames are never printed; they only feed links_. Since WantsGoodFrames is false without
  // links_, the caller need not deliver them then.
  void TakeGoodFrame(const Frame& frame, const FrameRecord& record, const Place& start) override {
    if (links_) links_->TakeGoodFrame(frame, record, start);
  }

  // The printer is the sink passed to LinkHealth in Run, so sequence events arrive here and are
  // filtered by their kind name like the other problems.
  void TakeSequenceProblem(const SequenceProblem& problem) override {
    if (!Wanted(SequenceProblemKind(problem.event))) return;
    if (json_) {
      out_ << SequenceProblemJson(problem).dump() << '\n';
    } else {
      out_ << SequenceProblemLine(log_, problem) << '\n';
    }
  }

 private:
  // Without --kind, every counted problem: the sequence kinds only when named.
  bool Wanted(const std::string& kind) const {
    // With --kind, names must match exactly. Without it, any kind starting with "sequence_" is
    // dropped, so "sequence_gap" prints only when named.
    if (!kinds_.empty()) return kinds_.count(kind) > 0;
    return kind.rfind("sequence_", 0) != 0;
  }

  std::ostream& out_;
  std::string log_;
  bool json_;
  std::set<std::string> kinds_;
  // Not owned: Run's unique_ptr holds the LinkHealth, and it lives past the ListProblems call.
  LinkHealth* links_ = nullptr;
};

class ProblemsCommand final : public Command {
 public:
  void Define(CLI::App& app) override {
    AddLogTypeOption(app, type_);
    AddJsonOption(app, json_);
    std::string kinds;
    for (std::string_view kind : kProblemKindNames)
      kinds += (kinds.empty() ? "" : ",") + std::string(kind);
    for (std::string_view kind : kSequenceKinds) kinds += "," + std::string(kind);
    AddValueOption(app, "--kind", kind_list_, "LIST",
                   "only the kinds in LIST, separated by commas: " + kinds);
    static constexpr std::array<Choice<bool>, 2> kBy{{{"address", false}, {"link", true}}};
    AddChoiceOption(app, "--by", by_link_, kBy,
                    "one sequence per address word (default), or the whole log as one link "
                    "(for the sequence kinds)");
    AddOperand(app, "LOG", log_path_, "the log file");
  }

  // Each comma-separated piece must match a name in one of the two lists; an empty piece from a
  // doubled or trailing comma is checked too.
  void Check() const override {
    for (const std::string& kind : Kinds()) {
      bool known = false;
      for (std::string_view name : kProblemKindNames) known = known || name == kind;
      for (std::string_view name : kSequenceKinds) known = known || name == kind;
      if (!known) throw UsageError("--kind: unknown kind '" + kind + "'");
    }
  }

  int Run(std::ostream& out, std::ostream& err) override {
    const std::set<std::string> kinds = Kinds();
    bool sequences = false;
    for (std::string_view kind : kSequenceKinds)
      sequences = sequences || kinds.count(std::string(kind));
    CliHost host(out, err, CliHost::Lines::kDrop);
    ProblemPrinter printer(out, PrintableText(log_path_), json_, kinds);
    std::unique_ptr<LinkHealth> links;
    if (sequences) {
      // The two objects refer to each other: LinkHealth reports to the printer, and Follow then
      // routes problems and good frames back to it.
      links = std::make_unique<LinkHealth>(by_link_, &printer);
      printer.Follow(links.get());
    }
    ListProblems(log_path_, type_, host, printer);
    const bool written = FlushOutput(out, err, "the problems");
    return host.failed() || !written ? kExitFailure : kExitSuccess;
  }

 private:
  // Splits on commas into a set, so duplicates collapse. For "a,b": the comma at 1 gives "a" and
  // from=2; find returns npos, clamped to 3, giving "b" and from=4, which ends the loop. "a," also
  // yields "". An empty list gives an empty set.
  std::set<std::string> Kinds() const {
    std::set<std::string> kinds;
    std::size_t from = 0;
    while (from <= kind_list_.size() && !kind_list_.empty()) {
      const std::size_t comma = std::min(kind_list_.find(',', from), kind_list_.size());
      kinds.insert(kind_list_.substr(from, comma - from));
      from = comma + 1;
    }
    return kinds;
  }

  LogTypeSelection type_ = LogTypeSelection::Autodetect;
  bool json_ = false;
  std::string kind_list_;
  bool by_link_ = false;
  std::string log_path_;
};

}  // namespace

std::unique_ptr<Command> MakeProblemsCommand() {
  return std::make_unique<ProblemsCommand>();
}

}  // namespace corvanel
