// The program's entry into the terminal: everything it needs set up before
// the terminal is touched, and the way out after it is restored.
#pragma once

#include <functional>

#include "console/device/host.h"
#include "host/terminal_modes.h"

namespace jotbox {

// Sets the terminal up, runs the program with the terminal host, restores the
// terminal on every way out and returns the exit status: 0 when the program
// returns, ProgramEnd::exit_status (its message printed on stderr after the
// restore), 1 (with what and why) when the terminal or the signal pipe
// cannot be set up, 131 on SIGQUIT, 2 (with the message) for an uncaught
// std::exception. On SIGINT, SIGTERM and SIGHUP it does not return: once the
// terminal is restored the process dies by the same signal (its whole job, as
// the terminal would have signalled it, after a typed interrupt key).
// The modes say whether the mouse is reported.
int RunInTerminal(const std::function<void(Host&)>& program, TerminalModes modes = {});

}  // namespace jotbox
