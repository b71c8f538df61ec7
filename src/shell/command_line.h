// The command line: the program runs without arguments; --help and --version
// answer and end the run before the terminal is touched.
#pragma once

#include <optional>
#include <ostream>
#include <span>
#include <string_view>

namespace jotbox {

// A command line the program does not take.
constexpr int kExitUsage = 2;

// Acts on the arguments after the program's name. Returns nothing when the
// program is to run; otherwise the exit status, after writing the usage or the
// version to out, or a one-line complaint to err.
std::optional<int> HandleCommandLine(std::span<const std::string_view> arguments, std::ostream& out, std::ostream& err);

// The same for main's argc and argv.
std::optional<int> HandleCommandLine(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

}  // namespace jotbox
