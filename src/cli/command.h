// One command of corvanel-cli: its options and operands, declared on a CLI11 subcommand and
// bound to the command's own fields, and what it does with them. A new command is a class
// of this kind and one row in the command table of cli.cpp.
#pragma once

#include <CLI/CLI.hpp>
#include <iosfwd>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/log_decoding.h"

namespace corvanel {

// A mistake in the command line: exit status 2, with a hint to the help.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Command {
 public:
  virtual ~Command() = default;
  // Declares the options and operands on `app`, the command's subcommand. Operands are
  // checked for presence by the caller, so they are not marked required here.
  virtual void Define(CLI::App& app) = 0;
  // Checks the options against each other once they are parsed; throws UsageError.
  virtual void Check() const {}
  // Runs the command; returns the exit status.
  virtual int Run(std::ostream& out, std::ostream& err) = 0;
};

struct CommandEntry {
  const char* name;
  const char* summary;  // one line, for the help
  std::unique_ptr<Command> (*make)();
};

std::unique_ptr<Command> MakeAnalyzeCommand();
std::unique_ptr<Command> MakeExportCommand();
std::unique_ptr<Command> MakeProblemsCommand();
std::unique_ptr<Command> MakeLinksCommand();
std::unique_ptr<Command> MakeWatchCommand();
std::unique_ptr<Command> MakeTimelineCommand();

// One value of an option that takes one of a few words.
template <class Value>
struct Choice {
  std::string_view word;
  Value value;
};

// "--name WORD": `target` takes the value of the word given; the words are listed in the
// help as a|b|c, and any other word is a usage error naming them.
template <class Value, std::size_t N>
CLI::Option* AddChoiceOption(CLI::App& app, const std::string& name, Value& target,
                             const std::array<Choice<Value>, N>& choices,
                             const std::string& description);

// An option with a value, written VALUE_NAME in the help.
CLI::Option* AddValueOption(CLI::App& app, const std::string& name, std::string& target,
                            const std::string& value_name, const std::string& description);
// A flag, which takes no value.
CLI::Option* AddFlag(CLI::App& app, const std::string& name, bool& target,
                     const std::string& description);
// An operand, written NAME in the help.
CLI::Option* AddOperand(CLI::App& app, const std::string& name, std::string& target,
                        const std::string& description);

// Whether the option is a flag, which takes no value.
inline bool IsFlag(const CLI::Option& option) {
  return option.get_expected_min() == 0;
}

// Options that several commands share.
void AddLogTypeOption(CLI::App& app, LogTypeSelection& type);
CLI::Option* AddJsonOption(CLI::App& app, bool& json);

// The words as "a, b" followed by `last_separator` and "c".
std::string JoinWords(const std::vector<std::string>& words, std::string_view last_separator);

template <class Value, std::size_t N>
CLI::Option* AddChoiceOption(CLI::App& app, const std::string& name, Value& target,
                             const std::array<Choice<Value>, N>& choices,
                             const std::string& description) {
  std::vector<std::string> words;
  std::string value_name;
  for (const Choice<Value>& choice : choices) {
    words.emplace_back(choice.word);
    value_name += (value_name.empty() ? "" : "|") + std::string(choice.word);
  }
  CLI::Option* option = app.add_option_function<std::string>(
      name,
      [name, &target, choices, words](const std::string& word) {
        for (const Choice<Value>& choice : choices) {
          if (choice.word == word) {
            target = choice.value;
            return;
          }
        }
        throw UsageError(name + " must be " + JoinWords(words, " or ") + ", not '" + word + "'");
      },
      description);
  option->type_name(value_name)->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  return option;
}

}  // namespace corvanel
