// The terminal host's answers to signals, with job control: a stop gives the
// terminal back, a continue takes it again.
#include <csignal>

#include "host/terminal_host.h"

namespace jotbox {

void TerminalHost::HandleSignals() {
  bool repaint = false;
  // Answering a stop or a resize can take in more signals: they are
  // answered in the same round.
  for (std::vector<int> batch = signals_.TakeKept(); !batch.empty(); batch = signals_.TakeKept()) {
    if (const std::optional<EndReason> reason = FirstEndIn(batch)) throw EndFromOutside(*reason);
    for (int signal_number : batch) {
      if (signal_number == SIGTSTP) {
        Suspend();
      } else if (signal_number == SIGCONT) {
        Resume();
      } else if (signal_number == SIGWINCH) {
        UpdateSize();
      }
      repaint = true;
    }
  }
  if (repaint) Send(renderer_.RenderAgain());
  LetThroughKeysAfterTypedSignal();
}

void TerminalHost::Suspend() {
  Restore();
  signals_.Stop();
  // The shell's kill sends its signal, then continues the process: it ends
  // before it touches the terminal again.
  if (signals_.TakeFromPipe()) signals_.ThrowKeptEnd();
  // A paste cut by the stop goes on as a paste after it.
  decoder_.Resume(Now());
  SetUp();
}

void TerminalHost::Resume() {
  // Whoever stopped the process may have changed the modes and the screen.
  if (set_up_) SetUp();
}

}  // namespace jotbox
