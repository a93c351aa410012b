/*
 * Declares options on a CLI11 subcommand in this program's way and joins word lists for its
 * messages.
 */
#include "cli/command.h"

namespace corvanel {

std::string JoinWords(const std::vector<std::string>& words, std::string_view last_separator) {
  std::string list;
  for (std::size_t i = 0; i < words.size(); ++i) {
    // ", " goes between words, and last_separator only before the final one: {"a","b","c"} with "
    // or " gives "a, b or c"; one word stands alone, and no words give an empty string.
    if (i > 0) list += i + 1 == words.size() ? last_separator : ", ";
    list += words[i];
  }
  return list;
}

// Repeated options are let through here and refused once the whole line is parsed, with
// one message for every option (see CheckParsedCommand).
CLI::Option* AddValueOption(CLI::App& app, const std::string& name, std::string& target,
                            const std::string& value_name, const std::string& description) {
  return app.add_option(name, target, description)
      ->type_name(value_name)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
}

CLI::Option* AddFlag(CLI::App& app, const std::string& name, bool& target,
                     const std::string& description) {
  return app.add_flag(name, target, description);
}

CLI::Option* AddOperand(CLI::App& app, const std::string& name, std::string& target,
                        const std::string& description) {
  return app.add_option(name, target, description);
}

void AddLogTypeOption(CLI::App& app, LogTypeSelection& type) {
  // The order here is the order of the help's value name, "auto|text|binary", and of the words in
  // the error for an unknown one.
  static constexpr std::array<Choice<LogTypeSelection>, 3> kTypes{{
      {"auto", LogTypeSelection::Autodetect},
      {"text", LogTypeSelection::Text},
      {"binary", LogTypeSelection::Binary},
  }};
  AddChoiceOption(app, "--type", type, kTypes,
                  "log type: detect from the first 2048 bytes (default), or force text or binary");
}

CLI::Option* AddJsonOption(CLI::App& app, bool& json) {
  return AddFlag(app, "--json", json, "write JSON instead of text");
}

}  // namespace corvanel
