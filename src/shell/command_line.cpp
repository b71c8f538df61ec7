#include "shell/command_line.h"

#include <string>
#include <vector>

#include "console/program_end.h"
#include "shell/version.h"

namespace jotbox {

namespace {

constexpr std::string_view kUsage = R"(Usage: jotbox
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

Environment:
  TERM             the terminal type, looked up in terminfo
  NO_COLOR         when set and not empty, no colours
  ESCDELAY         milliseconds to wait for the rest of a key after ESC
  LPDEST, PRINTER  the printer lp prints to

Exit status:
  0      left with ESC
  1      no terminal to run in, or one that cannot be used
  2      an error stopped the program (the message says which), or a wrong
         command line
  128+N  ended by signal N: 129 hang-up, 130 Ctrl-C, 131 SIGQUIT, 143 SIGTERM

Options:
  -h, --help     show this help and exit
      --version  show the version and exit

See jotbox(1) for the whole manual.
)";

// Writing the answer can fail (a closed or full standard output); that is
// an error, not a success.
int Answer(std::ostream& out, std::string_view text) {
  out << text;
  out.flush();
  return out ? kExitNormal : kExitErrorStop;
}

// An argument as it may be shown on a terminal: control bytes as '?'.
std::string Printable(std::string_view argument) {
  std::string shown(argument);
  for (char& c : shown) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  }
  return shown;
}

}  // namespace

std::optional<int> HandleCommandLine(std::span<const std::string_view> arguments, std::ostream& out,
                                     std::ostream& err) {
  if (arguments.empty()) return std::nullopt;
  const std::string_view first = arguments.front();
  if (first == "--help" || first == "-h") return Answer(out, kUsage);
  if (first == "--version") return Answer(out, "jotbox " + std::string(kVersion) + "\n");
  err << "jotbox: unexpected argument '" << Printable(first)
      << "': the program takes no arguments (see jotbox --help)\n";
  err.flush();
  return kExitUsage;
}

std::optional<int> HandleCommandLine(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
  const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0));
  return HandleCommandLine(arguments, out, err);
}

}  // namespace jotbox
