// The terminal host's input: the bytes the terminal sent, decoded into keys,
// the typed signal keys and the terminal's replies taken out.
#include <csignal>
#include <string>
#include <utility>
#include <vector>

#include "host/terminal_host.h"

namespace jotbox {

void TerminalHost::CollectKeys(std::deque<KeyEvent>& queue) {
  HandleSignals();
  ReadInput();
  // A typed Ctrl-C or Ctrl-Z acts once every key typed before it is taken:
  // none of them is lost to it (the note keeps them).
  if (typed_signal_ && arrived_.empty() && queue.empty()) TakeTypedSignal();
  queue.insert(queue.end(), arrived_.begin(), arrived_.end());
  arrived_.clear();
}

void TerminalHost::TakeTypedSignal() {
  signals_.KeepTyped(*typed_signal_);
  typed_signal_.reset();
  HandleSignals();
}

void TerminalHost::LetThroughKeysAfterTypedSignal() {
  if (typed_signal_ || after_typed_signal_.empty()) return;
  const std::deque<KeyEvent> later = std::exchange(after_typed_signal_, {});
  Arrive(std::vector<KeyEvent>(later.begin(), later.end()));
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
  // The keys before a typed signal are gone: it acts now.
  if (typed_signal_) signals_.KeepTyped(*std::exchange(typed_signal_, std::nullopt));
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
    if (typed_signal_) {
      after_typed_signal_.push_back(event);
    } else if (const int signal_number = SignalTypedAs(event)) {
      typed_signal_ = signal_number;
    } else if (too_small_) {
      // Below 80x25 keys are dropped as they come: none may act on a screen
      // that cannot be seen. The signal keys above keep their meaning.
      paste_lost_ = paste_lost_ || event.kind == KeyKind::kPasted;
    } else {
      arrived_.push_back(event);
    }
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
