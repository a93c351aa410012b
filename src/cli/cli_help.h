// The help of corvanel-cli, made from the commands' declarations so that it cannot differ
// from what the parser takes.
#pragma once

#include <CLI/CLI.hpp>
#include <iosfwd>

namespace corvanel {

inline constexpr char kProgram[] = "corvanel-cli";

// The whole program's help: one usage line for each command in the "Usage: ... or: ..."
// form that man page tools read, the commands, and every option once.
void PrintHelp(std::ostream& out, const CLI::App& program);

// One command's help: its usage line, what it does and its options.
void PrintCommandHelp(std::ostream& out, const CLI::App& command);

}  // namespace corvanel
