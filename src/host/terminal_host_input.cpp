// The terminal host's input: the bytes the terminal sent, decoded into keys,
// the typed signal keys and the terminal's replies taken out.
#include <csignal>
#include <string>
#include <utility>

#include "host/terminal_host.h"

namespace jotbox {

void TerminalHost::CollectKeys(std::deque<KeyEvent>& queue) {
  HandleSignals();
  ReadInput();
  queue.insert(queue.end(), arrived_.begin(), arrived_.end());
  arrived_.clear();
}

void TerminalHost::DiscardPendingKeys() {
  // Reading all that has arrived discards it as well; a flush of the
  // terminal's input on top could cut a key's bytes in two.
  CatchUp();
  const std::optional<std::string> bytes = ReadIfReady();
  if (!bytes) throw EndFromOutside(EndReason::kHangUp);
  Arrive(decoder_.DropDecided(*bytes, Now()));
  arrived_.clear();
  TakeReplies();
  if (!signals_.empty()) HandleSignals();
}

void TerminalHost::ReadInput() {
  if (!TakeInput()) throw EndFromOutside(EndReason::kHangUp);
  if (!signals_.empty()) HandleSignals();  // a typed Ctrl-C or Ctrl-Z
}

std::optional<std::string> TerminalHost::ReadIfReady() {
  if (!std::exchange(input_ready_, false)) return std::string();
  return tty_.ReadAvailable();
}

bool TerminalHost::TakeInput() {
  const std::optional<std::string> bytes = ReadIfReady();
  if (!bytes) return false;
  const MonoTime now = Now();
  Arrive(decoder_.Feed(*bytes, now));
  Arrive(decoder_.Expire(now));
  TakeReplies();
  return true;
}

void TerminalHost::Arrive(std::span<const KeyEvent> events) {
  for (const KeyEvent& event : events) {
    if (const int signal_number = SignalTypedAs(event)) {
      signals_.KeepTyped(signal_number);
      return;
    }
    // Below 80x25 keys are dropped as they come: none may act on a screen
    // that cannot be seen. The signal keys above keep their meaning.
    if (too_small_) continue;
    arrived_.push_back(event);
  }
}

int TerminalHost::SignalTypedAs(const KeyEvent& event) const {
  // Only a typed key: the decoder drops control bytes inside a paste.
  if (event.kind != KeyKind::kTyped || event.character_code == 0) return 0;
  if (event.character_code == signal_characters_.interrupt) return SIGINT;
  if (event.character_code == signal_characters_.suspend) return SIGTSTP;
  return 0;
}

void TerminalHost::TakeReplies() { Send(modes_.Answer(decoder_.TakeReplies(), set_up_)); }

}  // namespace jotbox
