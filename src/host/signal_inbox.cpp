/*
 * Keeps signals in order until TakeKept empties the list, and maps them to the ways a program can
 * end. Signals from the pipe and from typed keys share that list; two flags remember the typed
 * ones, since those concern the whole job.
 */
#include "host/signal_inbox.h"

#include <algorithm>
#include <csignal>
#include <utility>

namespace jotbox {

namespace {

// The end a signal asks for; none for the signals that do not end the program.
std::optional<EndReason> EndReasonOf(int signal_number) {
  switch (signal_number) {
    case SIGINT: return EndReason::kInterrupt;
    case SIGTERM: return EndReason::kTermination;
    case SIGHUP: return EndReason::kHangUp;
    case SIGQUIT: return EndReason::kQuit;
    default: return std::nullopt;
  }
}

}  // namespace

std::optional<EndReason> FirstEndIn(std::span<const int> signals) {
  if (std::find(signals.begin(), signals.end(), SIGHUP) != signals.end()) return EndReason::kHangUp;
  for (const int signal_number : signals) {
    if (const std::optional<EndReason> reason = EndReasonOf(signal_number)) return reason;
  }
  return std::nullopt;
}

int DeathSignalFor(EndReason reason) {
  switch (reason) {
    case EndReason::kInterrupt: return SIGINT;
    case EndReason::kTermination: return SIGTERM;
    case EndReason::kHangUp: return SIGHUP;
    case EndReason::kQuit:
    case EndReason::kProgram: break;
  }
  return 0;
}

// The result covers the new batch only; an ending signal kept earlier shows in End() instead.
bool SignalInbox::TakeFromPipe() {
  const std::vector<int> batch = pipe_.Take();
  kept_.insert(kept_.end(), batch.begin(), batch.end());
  return FirstEndIn(batch).has_value();
}

// Any signal other than SIGINT counts as the suspend key.
void SignalInbox::KeepTyped(int signal_number) {
  (signal_number == SIGINT ? interrupt_typed_ : suspend_typed_) = true;
  kept_.push_back(signal_number);
}

void SignalInbox::ThrowKeptEnd() const {
  // The signals stay kept, so another call throws again.
  if (const std::optional<EndReason> reason = End()) throw EndFromOutside(*reason);
}

void SignalInbox::Stop() {
  // The flag is cleared before the stop, so a later stop without a typed key is for this process
  // alone.
  pipe_.StopProcess(std::exchange(suspend_typed_, false) ? SignalTarget::kWholeJob : SignalTarget::kThisProcess);
}

}  // namespace jotbox
