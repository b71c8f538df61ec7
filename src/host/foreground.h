// Waiting for the foreground of the terminal: touching the terminal from the
// background would stop the process again.
#pragma once

#include "host/signal_inbox.h"
#include "host/terminal.h"
#include "host/wait.h"

namespace jotbox {

// Returns once the process is in the foreground of its terminal, without
// touching the terminal; ends the program (throws) when a signal asks for it.
void WaitForForeground(const Tty& tty, SignalInbox& signals, Wait& wait);

}  // namespace jotbox
