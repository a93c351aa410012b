// timeline: each change of what the encoders were told, one line each, as text or JSON
// Lines, in log order.
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>

#include "cli/cli.h"
#include "cli/cli_host.h"
#include "cli/command.h"
#include "engine/problem_text.h"
#include "export/timeline.h"
#include "run/problem_listing.h"
#include "util/number_text.h"
#include "util/printable_text.h"

namespace corvanel {

namespace {

// Prints the changes as they come: "PLACE: ADDRESS CODE DSN PSN: DETAIL" with "-" for a
// DSN or PSN the key has not (the detail begins with its own blank), or one JSON object.
class TimelinePrinter final : public TimelineChanges {
 public:
  TimelinePrinter(std::ostream& out, std::string log, bool json)
      : out_(out), log_(std::move(log)), json_(json) {}

  void TakeChange(const TimelineChange& change) override {
    if (json_) {
      PrintJson(change);
    } else {
      PrintText(change);
    }
  }

 private:
  void PrintText(const TimelineChange& change) {
    line_ = PlaceText(log_, change.place);
    line_ += ": ";
    AppendHex4(line_, change.key.address);
    line_ += ' ';
    AppendHex2(line_, change.key.code);
    for (const std::optional<std::uint8_t>& number : {change.key.dsn, change.key.psn}) {
      line_ += ' ';
      if (number) {
        AppendDecimal(line_, *number);
      } else {
        line_ += '-';
      }
    }
    line_ += ':';
    line_ += change.detail;
    line_ += '\n';
    out_ << line_;
  }

  void PrintJson(const TimelineChange& change) {
    using Json = nlohmann::ordered_json;
    auto number = [](std::optional<std::uint8_t> value) {
      return value ? Json(*value) : Json(nullptr);
    };
    Json object;
    AddPlace(object, change.place);
    std::string address, code;
    AppendHex4(address, change.key.address);
    AppendHex2(code, change.key.code);
    object["address"] = address;
    object["code"] = code;
    object["dsn"] = number(change.key.dsn);
    object["psn"] = number(change.key.psn);
    object["detail"] = std::string(change.detail);
    out_ << object.dump(-1, ' ', false, Json::error_handler_t::replace) << '\n';
  }

  std::ostream& out_;
  std::string log_;
  bool json_;
  std::string line_;
};

class TimelineCommand final : public Command {
 public:
  void Define(CLI::App& app) override {
    AddLogTypeOption(app, type_);
    AddJsonOption(app, json_);
    AddOperand(app, "LOG", log_path_, "the log file");
  }

  int Run(std::ostream& out, std::ostream& err) override {
    CliHost host(out, err, CliHost::Lines::kDrop);
    TimelinePrinter printer(out, PrintableText(log_path_), json_);
    Timeline timeline(printer);
    ListProblems(log_path_, type_, host, timeline);
    const bool written = FlushOutput(out, err, "the timeline");
    return host.failed() || !written ? kExitFailure : kExitSuccess;
  }

 private:
  LogTypeSelection type_ = LogTypeSelection::Autodetect;
  bool json_ = false;
  std::string log_path_;
};

}  // namespace

std::unique_ptr<Command> MakeTimelineCommand() {
  return std::make_unique<TimelineCommand>();
}

}  // namespace corvanel
