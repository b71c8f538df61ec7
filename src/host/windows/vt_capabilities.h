// What a Windows console that takes VT sequences can do, as one fixed set:
// the console has no terminfo entry, and every console that has
// ENABLE_VIRTUAL_TERMINAL_PROCESSING (Windows 10's console host, Windows
// Terminal) speaks the same xterm-like subset.
#pragma once

#include "host/terminal_capabilities.h"

namespace jotbox {

// The strings the renderer sends to such a console, in terminfo's form, 16
// colours, UTF-8. Its keys come as input records, not as strings.
TerminalCapabilities WindowsConsoleCapabilities();

}  // namespace jotbox
