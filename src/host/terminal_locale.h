// What the environment says about reading and writing the terminal: the
// character set from the locale (LC_CTYPE), and how long a lone ESC waits
// (ESCDELAY, and whether the session is remote).
#pragma once

#include <optional>

#include "host/key_decoder.h"
#include "host/terminal_capabilities.h"

namespace jotbox {

// The locale's character set, as this process takes it: UTF-8, or the
// single-byte reading of typed bytes; none when UTF-8.
std::optional<EightBitInput> ReadLocaleCharset(bool& utf8);

// Takes the locale and ESCDELAY, SSH_TTY and SSH_CONNECTION into the
// capabilities of the terminal.
void ApplyLocaleAndEnvironment(TerminalCapabilities& capabilities);

}  // namespace jotbox
