/*
 * Builds the escape strings that switch the terminal's extra modes on and off from a
 * TerminalModes, so giving both calls the same value undoes what was set.
 */
#include "host/terminal_modes.h"

namespace jotbox {

namespace {

constexpr std::string_view kBracketedPasteOn = "\x1b[?2004h";
constexpr std::string_view kBracketedPasteOff = "\x1b[?2004l";
constexpr std::string_view kMouseReportsOn = "\x1b[?1000h\x1b[?1006h";
constexpr std::string_view kMouseReportsOff = "\x1b[?1006l\x1b[?1000l";
// Puts back what was on the terminal's stack of keyboard modes before the push.
constexpr std::string_view kKeyboardProtocolPop = "\x1b[<u";

}  // namespace

std::string ModesOn(const TerminalModes& modes) {
  std::string on(kBracketedPasteOn);
  if (modes.mouse_reports) on.append(kMouseReportsOn);
  if (modes.keyboard_protocol) on.append(kKeyboardProtocolPush);
  return on;
}

std::string ModesOff(const TerminalModes& modes) {
  std::string off;
  // Popped only when the flag says a push was made: an extra pop would take an entry someone else
  // put on the stack.
  if (modes.keyboard_protocol) off.append(kKeyboardProtocolPop);
  if (modes.mouse_reports) off.append(kMouseReportsOff);
  off.append(kBracketedPasteOff);
  return off;
}

}  // namespace jotbox
