// The terminal modes the program turns on while it owns the screen, with the
// keyboard protocol found out from the terminal's replies: asked at the first
// set-up, pushed once the terminal has said it speaks it.
#pragma once

#include <span>
#include <string>

#include "host/key_decoder.h"
#include "host/terminal_modes.h"

namespace jotbox {

class ProgramModes {
 public:
  explicit ProgramModes(TerminalModes wanted) : modes_(wanted) {}

  // What turns the modes on at a set-up. The keyboard protocol's modes are a
  // stack in the terminal: pushed once, however often the set-up is repeated
  // (a continue after a stop that did not restore). The first set-up also
  // asks whether the terminal speaks the protocol; nothing waits for the
  // answer, which comes with the keys.
  std::string TurnOn();
  // What puts the modes back, the pushed keyboard mode popped.
  std::string TurnOff();
  // What the terminal's replies ask to be sent: the push, once its flags
  // came before its device attributes, while the program owns the screen.
  std::string Answer(std::span<const TerminalReply> replies, bool set_up);
  // The question is asked and not answered yet.
  bool AwaitsAnswer() const { return keyboard_question_ == KeyboardQuestion::kAsked; }

 private:
  TerminalModes modes_;
  enum class KeyboardQuestion { kNotAsked, kAsked, kAnswered } keyboard_question_ = KeyboardQuestion::kNotAsked;
  // The terminal holds the keyboard mode the program pushed.
  bool keyboard_pushed_ = false;
};

}  // namespace jotbox
