/*
 * Supplies the parts of the help that depend on the system, the environment variables with the
 * exit statuses and the manual command, as one constant object handed out by reference.
 */
#include "host/system_help.h"

namespace jotbox {

namespace {

constexpr std::string_view kEnvironmentAndExit = R"(Environment:
  TERM             the terminal type, looked up in terminfo
  NO_COLOR         when set and not empty, no colours
  ESCDELAY         milliseconds to wait for the rest of a key after ESC
  JOTBOX_MOUSE     0: as --no-mouse
  LPDEST, PRINTER  the printer lp prints to

Exit status:
  0      left with ESC
  1      no terminal to run in, or one that cannot be used
  2      an error stopped the program (the message says which), or a wrong
         command line
  128+N  ended by signal N: 129 hang-up, 130 Ctrl-C, 131 SIGQUIT, 143 SIGTERM
)";

}  // namespace

const SystemHelp& ThisSystemsHelp() {
  // Static storage keeps the returned reference valid after the call, and each call gives the same
  // object.
  static constexpr SystemHelp kHelp{kEnvironmentAndExit, "man jotbox"};
  return kHelp;
}

}  // namespace jotbox
