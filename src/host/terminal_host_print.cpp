// The terminal host's hand-over to the printer: the spooler's job waits in
// the same wait as the keys and the signals, so that either can end it.
#include <utility>

#include "host/terminal_host.h"

namespace jotbox {

PrintResult TerminalHost::Print(std::span<const std::string> lines, MonoTime deadline, const PrintKeyHandler& typed) {
  // Signals that come during the job wait for its end; one that ends the
  // program ends the job first. The program then ends for the signal, not
  // for a printer failure. Keys are read as they come, a lone ESC decided on
  // time, so that one can cancel the job.
  bool hung_up = false;
  PrintResult result;
  {
    const Wait::Watch signal(wait_, signals_.fd(), Wait::Interest::kReadable);
    const Wait::Watch input(wait_, tty_.fd(), Wait::Interest::kReadable);
    JobWatch watch;
    watch.ends_job = [&] {
      if (signal.ready() && signals_.TakeFromPipe()) return true;
      input_ready_ = input_ready_ || input.ready();
      if (!TakeInput()) {
        hung_up = true;
        return true;
      }
      return HandOverKeys(typed);
    };
    watch.next_wake = [this] { return decoder_.Deadline(); };
    watch.deadline = deadline;
    result = printer_.Print(lines, wait_, watch);
  }
  HandleSignals();
  if (hung_up) throw EndFromOutside(EndReason::kHangUp);
  return result;
}

bool TerminalHost::HandOverKeys(const PrintKeyHandler& typed) {
  while (!arrived_.empty()) {
    const KeyEvent key = arrived_.front();
    arrived_.pop_front();
    if (typed(key)) return true;
  }
  // The keys before a typed signal are handed over: a Ctrl-C ends the job,
  // a Ctrl-Z stops the program once the job is over.
  if (typed_signal_) signals_.KeepTyped(*std::exchange(typed_signal_, std::nullopt));
  return signals_.End().has_value();
}

}  // namespace jotbox
