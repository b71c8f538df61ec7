#include "host/terminal_modes.h"

namespace jotbox {

namespace {

constexpr std::string_view kBracketedPasteOn = "\x1b[?2004h";
constexpr std::string_view kBracketedPasteOff = "\x1b[?2004l";
constexpr std::string_view kMouseReportsOn = "\x1b[?1000h\x1b[?1006h";
constexpr std::string_view kMouseReportsOff = "\x1b[?1006l\x1b[?1000l";
// Pushes flag 1 (disambiguate: ESC and modified keys as CSI ... u) onto the
// terminal's stack of keyboard modes; the pop puts back what was there.
constexpr std::string_view kKeyboardProtocolPush = "\x1b[>1u";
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
  if (modes.keyboard_protocol) off.append(kKeyboardProtocolPop);
  if (modes.mouse_reports) off.append(kMouseReportsOff);
  off.append(kBracketedPasteOff);
  return off;
}

}  // namespace jotbox
