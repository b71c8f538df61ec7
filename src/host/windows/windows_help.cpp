#include "host/system_help.h"

namespace jotbox {

namespace {

// A console has no terminfo, no ESC that waits and no lp; closing its
// window ends the program as a terminal that hangs up does.
constexpr std::string_view kEnvironmentAndExit = R"(Environment:
  NO_COLOR               when set and not empty, no colours
  JOTBOX_MOUSE           0: as --no-mouse
  JOTBOX_CONSOLE_OUTPUT  cells or vt: how the screen is written, in place
                         of the program's own choice

Notes are printed on Windows' default printer.

Exit status:
  0      left with ESC
  1      no console to run in, or one that cannot be used
  2      an error stopped the program (the message says which), or a wrong
         command line
  129    the console window was closed, or Windows logged off or shut down
  130    Ctrl-C
)";

}  // namespace

const SystemHelp& ThisSystemsHelp() {
  static constexpr SystemHelp kHelp{kEnvironmentAndExit, "jotbox.txt, beside jotbox.exe"};
  return kHelp;
}

}  // namespace jotbox
