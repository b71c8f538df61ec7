/*
 * Builds the bytes that switch the terminal's modes on and off, remembering between calls whether
 * a keyboard push still awaits its pop.
 */
#include "host/program_modes.h"

#include <utility>

namespace jotbox {

std::string ProgramModes::TurnOn() {
  TerminalModes on = modes_;
  // A repeated set-up sends no second push, so the single pop in TurnOff still balances.
  on.keyboard_protocol = modes_.keyboard_protocol && !keyboard_pushed_;
  keyboard_pushed_ = modes_.keyboard_protocol;
  std::string bytes = ModesOn(on);
  if (keyboard_question_ == KeyboardQuestion::kNotAsked) {
    bytes.append(kKeyboardProtocolQuery);
    keyboard_question_ = KeyboardQuestion::kAsked;
  }
  return bytes;
}

std::string ProgramModes::TurnOff() {
  TerminalModes off = modes_;
  // Cleared here, so the next TurnOn pushes again.
  off.keyboard_protocol = std::exchange(keyboard_pushed_, false);
  return ModesOff(off);
}

std::string ProgramModes::Answer(std::span<const TerminalReply> replies, bool set_up) {
  std::string bytes;
  for (const TerminalReply reply : replies) {
    // Only the first reply after the question counts; later flags are ignored.
    if (keyboard_question_ != KeyboardQuestion::kAsked) continue;
    keyboard_question_ = KeyboardQuestion::kAnswered;
    if (reply != TerminalReply::kKeyboardFlags) continue;
    modes_.keyboard_protocol = true;
    // Without the set-up, the mode is only recorded and the next TurnOn pushes it.
    if (set_up && !keyboard_pushed_) {
      keyboard_pushed_ = true;
      bytes.append(kKeyboardProtocolPush);
    }
  }
  return bytes;
}

}  // namespace jotbox
