// The signals that came and are not answered yet: those the signal pipe
// brought and those the terminal's own keys stand for, kept in order.
#pragma once

#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "console/device/program_end.h"
#include "host/terminal.h"

namespace jotbox {

// The end a batch of signals asks for: a hang-up before any other, for the
// terminal is gone whatever came with it (a shell closing with a stopped job
// sends SIGHUP, SIGTERM and SIGCONT); else the first ending signal's; none
// when no signal of the batch ends the program.
std::optional<EndReason> FirstEndIn(std::span<const int> signals);

// The signal a program ended from outside dies by, so that a shell sees it
// was interrupted; 0 for an exit with a status. SIGQUIT's death would dump
// core: it exits with the status instead.
int DeathSignalFor(EndReason reason);

class SignalInbox {
 public:
  explicit SignalInbox(SignalPipe& pipe) : pipe_(pipe) {}

  // Readable when a signal has come.
  int fd() const { return pipe_.fd(); }
  // Takes what the pipe brought and keeps it, once a wait has found it
  // readable; true when one of those ends the program.
  bool TakeFromPipe();
  // Keeps the signal a typed interrupt or suspend key stands for; that
  // signal is for the whole job, which the terminal no longer signals itself.
  void KeepTyped(int signal_number);
  bool empty() const { return kept_.empty(); }
  // The end the kept signals ask for, if any.
  std::optional<EndReason> End() const { return FirstEndIn(kept_); }
  // Throws the end that a kept signal asks for, if any.
  void ThrowKeptEnd() const;
  // The kept signals, in order; none stays kept.
  std::vector<int> TakeKept() { return std::exchange(kept_, {}); }

  // Whom the signal of an end is for: the whole job after a typed interrupt
  // key, as the terminal would have signalled it.
  SignalTarget DeathTarget(EndReason reason) const {
    return reason == EndReason::kInterrupt && interrupt_typed_ ? SignalTarget::kWholeJob : SignalTarget::kThisProcess;
  }
  // Stops the process, or its whole job after a typed suspend key; returns
  // once it is continued.
  void Stop();

 private:
  SignalPipe& pipe_;
  std::vector<int> kept_;
  bool interrupt_typed_ = false;
  bool suspend_typed_ = false;
};

}  // namespace jotbox
