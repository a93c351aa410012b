/*
 * Renders the whole program's help and each command's help from the CLI11 declarations: options
 * are the non-positional entries without the help flag, operands the positional ones, both in
 * declaration order. UsageLine and PrintItem serve both screens, and PrintItem lines every
 * description up at one column. The program help lists an option once by name, under the first
 * command that declares it, though several commands share some options.
 */
#include "cli/cli_help.h"

#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "cli/command.h"

namespace corvanel {

namespace {

// Help texts start in this column.
constexpr std::size_t kTextColumn = 30;

// The options of a command in the order declared, without its help flag.
std::vector<const CLI::Option*> OptionsOf(const CLI::App& command) {
  // The help flag is left out because both screens add their own --help line with their own
  // wording.
  return command.get_options([&](const CLI::Option* option) {
    return option != command.get_help_ptr() && option->nonpositional();
  });
}

std::vector<const CLI::Option*> OperandsOf(const CLI::App& command) {
  return command.get_options([](const CLI::Option* option) { return !option->nonpositional(); });
}

// "-o REPORT", "--type auto|text|binary", "--json".
std::string Written(const CLI::Option& option) {
  std::string text = option.get_name();
  // Flags show only their name; others add the value name, such as "-o REPORT" or the choice list
  // "auto|text|binary".
  if (!IsFlag(option)) text += " " + option.get_type_name();
  return text;
}

std::string UsageLine(const CLI::App& command) {
  std::string line = std::string(kProgram) + " " + command.get_name();
  for (const CLI::Option* option : OptionsOf(command)) line += " [" + Written(*option) + "]";
  for (const CLI::Option* operand : OperandsOf(command)) line += " " + operand->get_name();
  return line;
}

void PrintItem(std::ostream& out, const std::string& item, const std::string& text) {
  const std::string head = "  " + item;
  // "  -o REPORT" is 11 characters and gets 19 spaces to reach column 30; a head of 30 characters
  // or more gets one space, so the text never touches it.
  out << head << std::string(head.size() < kTextColumn ? kTextColumn - head.size() : 1, ' ') << text
      << "\n";
}

std::vector<const CLI::App*> CommandsOf(const CLI::App& program) {
  return program.get_subcommands([](const CLI::App*) { return true; });
}

constexpr char kExitStatus[] =
    "Exit status: 0 success, 1 the run failed (message on stderr), 2 usage error.\n";

}  // namespace

void PrintHelp(std::ostream& out, const CLI::App& program) {
  const std::vector<const CLI::App*> commands = CommandsOf(program);
  const char* lead = "Usage: ";
  for (const CLI::App* command : commands) {
    out << lead << UsageLine(*command) << "\n";
    // "Usage: " and "  or:  " are both seven characters, so every usage line after the first, and
    // the final --help line, stay aligned.
    lead = "  or:  ";
  }
  out << lead << kProgram << " --help | --version\n\n"
      << program.get_description() << "\n\nCommands:\n";
  for (const CLI::App* command : commands) {
    PrintItem(out, command->get_name(), command->get_description());
  }
  out << "\nOptions:\n";
  std::set<std::string> listed;
  for (const CLI::App* command : commands) {
    for (const CLI::Option* option : OptionsOf(*command)) {
      // insert() reports false for a name already printed under an earlier command, and that
      // option's description is then not repeated.
      if (listed.insert(option->get_name()).second) {
        PrintItem(out, Written(*option), option->get_description());
      }
    }
  }
  PrintItem(out, "--help", "show this help and exit; after a command, that command's help");
  PrintItem(out, "--version", "show the version and exit");
  out << "\n" << kExitStatus;
}

void PrintCommandHelp(std::ostream& out, const CLI::App& command) {
  out << "Usage: " << UsageLine(command) << "\n\n" << command.get_description() << ".\n";
  const std::vector<const CLI::Option*> operands = OperandsOf(command);
  if (!operands.empty()) {
    out << "\nOperands:\n";
    for (const CLI::Option* operand : operands) {
      PrintItem(out, operand->get_name(), operand->get_description());
    }
  }
  out << "\nOptions:\n";
  for (const CLI::Option* option : OptionsOf(command)) {
    PrintItem(out, Written(*option), option->get_description());
  }
  PrintItem(out, "--help", "show this help and exit");
  out << "\n" << kExitStatus;
}

}  // namespace corvanel
