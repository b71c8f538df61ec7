// The command line: the program runs without arguments or with --no-mouse;
// --help and --version answer and end the run before the terminal is touched.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace jotbox {

// A command line the program does not take.
constexpr int kExitUsage = 2;

// What the command line asks for instead of a run: the text for standard
// output (the usage or the version), or a one-line complaint for standard
// error, and the exit status.
struct CommandLineAnswer {
  int exit_status = 0;
  std::string out;
  std::string err;
};

// What the usage says of the system the program is built for, which its
// platform layer knows: the environment and exit statuses sections (each
// line ending in a line break), and where the full manual is.
struct SystemHelp {
  std::string_view environment_and_exit;
  std::string_view manual;
};

// The arguments after the program's name: nothing when the program is to run.
std::optional<CommandLineAnswer> AnswerCommandLine(std::span<const std::string_view> arguments,
                                                   const SystemHelp& system);

// The same for main's argc and argv.
std::optional<CommandLineAnswer> AnswerCommandLine(int argc, const char* const* argv, const SystemHelp& system);

// How a run goes, for a command line that runs the program.
struct RunOptions {
  // The terminal reports the mouse to the program; off with --no-mouse or
  // JOTBOX_MOUSE=0, which leave the mouse to the terminal (to select text).
  bool mouse = true;
};

// jotbox_mouse: the variable as getenv gives it.
RunOptions ReadRunOptions(std::span<const std::string_view> arguments, const char* jotbox_mouse);
RunOptions ReadRunOptions(int argc, const char* const* argv, const char* jotbox_mouse);

}  // namespace jotbox
