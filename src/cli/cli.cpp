/*
 * Builds the command line from the command table: each row becomes a CLI11 subcommand whose
 * Command object declares its own options, and RunCli picks the command by the first argument,
 * handling a top-level --help or --version itself. For a chosen command, ParseCommand gives CLI11
 * the arguments as rewritten by ForParser, then checks leftovers, missing operands, repeated
 * options and the command's own Check before Run is called. Every UsageError ends as one message
 * on err, with a hint to the program's or the command's help, and the usage exit status. The
 * commands and names vectors are filled in table order, so a position in names picks the matching
 * Command.
 */
#include "cli/cli.h"

#include <algorithm>
#include <array>
#include <ostream>

#include "cli/cli_help.h"
#include "cli/cli_host.h"
#include "cli/command.h"
#include "util/printable_text.h"
#include "util/version.h"

namespace corvanel {

namespace {

// The commands, in the order of the help.
constexpr std::array<CommandEntry, 6> kCommands{{
    {"analyze", "Prints the three-section report of LOG, or with --json its figures as JSON",
     MakeAnalyzeCommand},
    {"export",
     "Writes the good frames of LOG as hexadecimal text, or the bytes outside frames, to OUTPUT",
     MakeExportCommand},
    {"problems", "Lists every counted problem of LOG with its place, kind and evidence",
     MakeProblemsCommand},
    {"links", "Prints the health of the links to the encoders of LOG, per address word or link",
     MakeLinksCommand},
    {"watch",
     "Prints the problems of the stream SOURCE as they arrive, and its report at its end, on "
     "SIGINT or SIGTERM, and every SECONDS when asked",
     MakeWatchCommand},
    {"timeline",
     "Lists each change of what the encoders were told: an element whose detail differs from "
     "the last one with the same address word, code, DSN and PSN",
     MakeTimelineCommand},
}};

constexpr char kDescription[] =
    "Checks every UECP frame of a log of raw bytes or hexadecimal text.";

// Only the first argument is tested with this; a help request after a command name is left to that
// subcommand's own -h,--help flag.
bool IsHelp(const std::string& arg) {
  return arg == "--help" || arg == "-h";
}

// The arguments of a command as the parser is to take them (in reverse order, as CLI11
// wants them). An empty value written "--name=" is made a value of its own, which CLI11
// would otherwise skip for the next argument; a value given to a flag is refused here.
std::vector<std::string> ForParser(const CLI::App& command, const std::vector<std::string>& args) {
  std::vector<std::string> line;
  bool options_end = false;
  for (const std::string& arg : args) {
    const auto equals = arg.find('=');
    // Passed through unchanged: every argument after "--", anything not starting with "--", and
    // "--name" without "="; "--" itself is pushed too, and it turns every later argument into an
    // operand.
    if (options_end || arg.rfind("--", 0) != 0 || equals == std::string::npos) {
      options_end = options_end || arg == "--";
      line.push_back(arg);
      continue;
    }
    const std::string name = arg.substr(0, equals);
    // Unknown names give null and are passed on whole, so CLI11 leaves them as extras for
    // CheckExtras to name.
    const CLI::Option* option = command.get_option_no_throw(name);
    if (option != nullptr && IsFlag(*option)) {
      throw UsageError("option '" + name + "' takes no value");
    }
    // "--address=" becomes "--address" followed by "", so the option gets an empty string;
    // "--address=12AB" goes through whole for CLI11 to split.
    if (option != nullptr && equals + 1 == arg.size()) {
      line.push_back(name);
      line.emplace_back();  // the empty value
    } else {
      line.push_back(arg);
    }
  }
  // After the reversal the empty value sits just before its name, so CLI11, taking arguments from
  // the back, reads the name first.
  std::reverse(line.begin(), line.end());
  return line;
}

// CLI11's message, in the words of this program where it has its own.
std::string Reworded(const CLI::ParseError& error) {
  std::string message = error.what();
  const std::string missing = " missing";
  // Only an ArgumentMismatch whose text ends in " missing" is rewritten, with the option name
  // taken as the text before the first ':'; so a message beginning "--mode:" becomes "option
  // '--mode' needs a value". Any other error keeps CLI11's wording.
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr &&
      message.size() > missing.size() &&
      message.compare(message.size() - missing.size(), missing.size(), missing) == 0) {
    return "option '" + message.substr(0, message.find(':')) + "' needs a value";
  }
  return message;
}

// Arguments the command has no place for: the first one is named.
void CheckExtras(const CLI::App& program, const CLI::App& command,
                 const std::vector<std::string>& args) {
  std::vector<std::string> extras = command.remaining();
  // Both the program and the subcommand allow extras, so a leftover can sit on either, and both
  // lists are checked.
  for (const std::string& arg : program.remaining()) extras.push_back(arg);
  std::erase(extras, "--");
  if (extras.empty()) return;
  const std::string& first = extras.front();
  const auto options_end = std::find(args.begin(), args.end(), "--");
  // A leftover starting with '-' and longer than one character is an unknown option only if it
  // appears before any "--"; a lone "-", or the same text after "--", is an unexpected argument.
  if (first.size() > 1 && first[0] == '-' &&
      std::find(args.begin(), options_end, first) != options_end) {
    throw UsageError("unknown option '" + first + "' for '" + command.get_name() + "'");
  }
  throw UsageError("unexpected argument '" + first + "'");
}

void CheckOptionsAndOperands(const CLI::App& command) {
  std::vector<std::string> missing;
  for (const CLI::Option* option : command.get_options()) {
    if (option == command.get_help_ptr()) continue;
    // Positional options are the operands: each must be given, and all missing ones go into one
    // message, e.g. "missing LOG and OUTPUT".
    if (!option->nonpositional()) {
      if (option->count() == 0) missing.push_back(option->get_name());
    } else if (option->count() > 1) {
      throw UsageError("option '" + option->get_name() + "' is given more than once");
    }
  }
  if (!missing.empty()) throw UsageError("missing " + JoinWords(missing, " and "));
}

// Parses the command line of `command` (its arguments after its name); false when it asks
// for the command's help.
bool ParseCommand(CLI::App& program, CLI::App& command, const Command& actions,
                  const std::vector<std::string>& args) {
  try {
    program.parse(ForParser(command, args));
  } catch (const CLI::CallForHelp&) {
    return false;
  } catch (const CLI::ParseError& error) {
    throw UsageError(Reworded(error));
  }
  // Extras come first, so a stray argument is named before a missing operand; Check runs last,
  // when every operand is present.
  CheckExtras(program, command, args);
  CheckOptionsAndOperands(command);
  actions.Check();
  return true;
}

}  // namespace

int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  CLI::App program(kDescription, kProgram);
  // Called with no name, this removes the program-level help flag, so a top-level help request is
  // handled only by IsHelp.
  program.set_help_flag();
  // Unknown arguments are kept in remaining() instead of failing inside CLI11, which lets
  // CheckExtras word the error.
  program.allow_extras();
  std::vector<std::unique_ptr<Command>> commands;
  std::vector<std::string> names;
  for (const CommandEntry& entry : kCommands) {
    CLI::App* command = program.add_subcommand(entry.name, entry.summary);
    command->set_help_flag("-h,--help", "show this help and exit");
    command->allow_extras();
    commands.push_back(entry.make());
    commands.back()->Define(*command);
    names.push_back(entry.name);
  }

  // Stays null until the command is known, so earlier errors point to "corvanel-cli --help" and
  // later ones to "corvanel-cli NAME --help".
  const CLI::App* chosen = nullptr;
  try {
    if (args.empty()) throw UsageError("missing command (" + JoinWords(names, " or ") + ")");
    if (IsHelp(args[0])) {
      PrintHelp(out, program);
      return FlushOutput(out, err, "the help") ? kExitSuccess : kExitFailure;
    }
    if (args[0] == "--version") {
      out << kProgram << " " << kVersion << "\n";
      return FlushOutput(out, err, "the version") ? kExitSuccess : kExitFailure;
    }
    const auto found = std::find(names.begin(), names.end(), args[0]);
    if (found == names.end()) throw UsageError("unknown command '" + args[0] + "'");
    // The offset of the name in names is the index of its Command, because both were pushed in
    // table order.
    Command& command = *commands[static_cast<std::size_t>(found - names.begin())];
    CLI::App& subcommand = *program.get_subcommand(args[0]);
    chosen = &subcommand;
    if (!ParseCommand(program, subcommand, command, args)) {
      PrintCommandHelp(out, subcommand);
      return FlushOutput(out, err, "the help") ? kExitSuccess : kExitFailure;
    }
    return command.Run(out, err);
  } catch (const UsageError& error) {
    // Arguments are quoted in the message: control characters in them cannot forge lines.
    err << kProgram << ": " << PrintableText(error.what()) << "\nTry '" << kProgram
        << (chosen ? " " + chosen->get_name() : std::string()) << " --help'.\n";
    return kExitUsage;
  }
}

}  // namespace corvanel
