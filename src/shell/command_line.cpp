/*
 * Decides from the command line whether the program runs or only prints something and ends. Both
 * public functions work on the arguments without the program's name; their argc/argv overloads
 * strip it through Arguments and forward. AnswerCommandLine is the strict half: it lets a run
 * begin only for an empty list or a lone --no-mouse, and turns the rest into a text with an exit
 * status. ReadRunOptions just searches the list and reports no errors, so it counts on
 * AnswerCommandLine having returned nothing for the same arguments.
 */
#include "shell/command_line.h"

#include <algorithm>
#include <string>
#include <vector>

#include "console/device/program_end.h"
#include "shell/version.h"

namespace jotbox {

namespace {

constexpr std::string_view kUsageStart = R"(Usage: jotbox [--no-mouse]
       jotbox --help | --version

A keyboard-driven note utility in an 80x25 text screen: a message scrolls
as a marquee in a frame, and short notes are posted, viewed, printed and
deleted. It needs a terminal of at least 80 columns by 25 rows.

Keys on the main screen:
  F1     change the marquee colour     F2     change the frame colour
  F3     view, print or delete notes   F4     type a new message
  SPACE  post a note                   ESC    quit
In the note list: Enter views a note; there P prints it and D marks it for
deletion. ESC leaves the list and deletes the notes marked D.

Notes are the files note1.jbx, note2.jbx, ... in the current directory.

)";

constexpr std::string_view kOptions = R"(Options:
  -h, --help      show this help and exit
      --version   show the version and exit
      --no-mouse  leave the mouse to the terminal; while the program takes
                  it, Shift with the mouse selects text in most terminals

)";

// After the name and version, as GNU programs put it.
constexpr std::string_view kVersionNotice = R"(
Copyright (C) 2026 the JOT-BOX authors
License MIT: the MIT License <https://spdx.org/licenses/MIT.html>
This is free software: you are free to change and redistribute it.
There is NO WARRANTY, to the extent permitted by law.
)";

constexpr std::string_view kNoMouse = "--no-mouse";

std::vector<std::string_view> Arguments(int argc, const char* const* argv) {
  // With argc 0 both ends are argv itself, which gives an empty list; argc 3 gives two views. They
  // point into argv's strings, which must outlive them.
  return std::vector<std::string_view>(argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0));
}

// An argument as it may be shown on a terminal: control bytes, and every
// byte that is not ASCII (0x9B alone is a control sequence introducer), as '?'.
std::string Printable(std::string_view argument) {
  std::string shown(argument);
  for (char& character : shown) {
    const auto byte = static_cast<unsigned char>(character);
    if (byte < 0x20 || byte >= 0x7F) character = '?';
  }
  return shown;
}

// Built by appending: GCC 12's optimiser misreads a literal + string as an
// overlapping copy.
CommandLineAnswer UsageError(std::string_view complaint, std::string_view argument) {
  CommandLineAnswer answer{kExitUsage, "", "jotbox: "};
  answer.err.append(complaint).append(" '").append(Printable(argument));
  answer.err.append("': the program takes no arguments but --no-mouse (see jotbox --help)\n");
  return answer;
}

// The system's sections (its environment and exit statuses) between the
// keys and the options, and its manual last, as GNU's usages end.
std::string Usage(const SystemHelp& system) {
  std::string usage(kUsageStart);
  // The system's text ends in one line break, so the one added here makes the blank line before
  // the options.
  usage.append(system.environment_and_exit).append("\n").append(kOptions);
  usage.append("The full manual: ").append(system.manual).append("\n");
  return usage;
}

}  // namespace

std::optional<CommandLineAnswer> AnswerCommandLine(std::span<const std::string_view> arguments,
                                                   const SystemHelp& system) {
  if (arguments.empty()) return std::nullopt;
  const std::string_view first = arguments.front();
  if (arguments.size() == 1 && first == kNoMouse) return std::nullopt;
  // Tested before the single options, so "--help --version" is a usage error that names --help,
  // and a repeated --no-mouse is refused too.
  if (arguments.size() > 1) return UsageError("unexpected arguments after", first);
  if (first == "--help" || first == "-h") return CommandLineAnswer{kExitNormal, Usage(system), ""};
  if (first == "--version") {
    CommandLineAnswer answer{kExitNormal, "jotbox ", ""};
    // The notice starts with a line break, which ends the version's line.
    answer.out.append(kVersion).append(kVersionNotice);
    return answer;
  }
  return UsageError("unexpected argument", first);
}

std::optional<CommandLineAnswer> AnswerCommandLine(int argc, const char* const* argv, const SystemHelp& system) {
  return AnswerCommandLine(Arguments(argc, argv), system);
}

RunOptions ReadRunOptions(std::span<const std::string_view> arguments, const char* jotbox_mouse) {
  RunOptions options;
  // The null test must come first, as a string_view may not be built from null. Just "0" counts:
  // an unset or empty variable, or "00", leaves the mouse on.
  const bool mouse_off_by_environment = jotbox_mouse != nullptr && std::string_view(jotbox_mouse) == "0";
  options.mouse =
      !mouse_off_by_environment && std::find(arguments.begin(), arguments.end(), kNoMouse) == arguments.end();
  return options;
}

RunOptions ReadRunOptions(int argc, const char* const* argv, const char* jotbox_mouse) {
  return ReadRunOptions(Arguments(argc, argv), jotbox_mouse);
}

}  // namespace jotbox
