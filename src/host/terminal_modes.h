// The modes of the terminal that the program turns on while it owns the
// screen, beyond those its terminfo entry names: bracketed paste, mouse
// reports and the progressive keyboard protocol. Terminals that lack one
// ignore its sequence.
#pragma once

#include <string>
#include <string_view>

namespace jotbox {

struct TerminalModes {
  // Mouse button reports (1000) with SGR coordinates (1006).
  bool mouse_reports = true;
  // The keyboard protocol's first flag, once the terminal has said it speaks
  // the protocol.
  bool keyboard_protocol = false;
};

// The sequences that turn the modes on, and those that put them back, in
// the opposite order.
std::string ModesOn(const TerminalModes& modes);
std::string ModesOff(const TerminalModes& modes);

// What turns the keyboard protocol on alone, once the other modes are on:
// pushes flag 1 (disambiguate: ESC and modified keys as CSI ... u) onto the
// terminal's stack of keyboard modes.
constexpr std::string_view kKeyboardProtocolPush = "\x1b[>1u";

// Asks for the keyboard protocol's flags, then for the primary device
// attributes, which every terminal answers: a terminal that answers the
// first before the second speaks the protocol.
constexpr std::string_view kKeyboardProtocolQuery = "\x1b[?u\x1b[c";

}  // namespace jotbox
