// What the environment says about reading and writing the terminal: the
// character set from the locale (LC_CTYPE), and how long a lone ESC waits
// (ESCDELAY, and whether the session is remote).
#pragma once

#include "host/key_decoder.h"
#include "host/terminal_capabilities.h"

namespace jotbox {

// Takes the locale and ESCDELAY, SSH_TTY and SSH_CONNECTION into the
// capabilities of the terminal.
void ApplyLocaleAndEnvironment(TerminalCapabilities& capabilities);

}  // namespace jotbox
