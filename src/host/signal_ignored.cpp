/*
 * Swaps a signal's process-wide action, so overlapping objects for one signal must end in reverse
 * order.
 */
#include "host/signal_ignored.h"

namespace jotbox {

SignalIgnored::SignalIgnored(int signal_number) : signal_number_(signal_number) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  // If this fails, as for SIGKILL, previous_ holds no saved action to restore.
  restore_ = ::sigaction(signal_number_, &ignore, &previous_) == 0;
}

SignalIgnored::~SignalIgnored() {
  if (restore_) ::sigaction(signal_number_, &previous_, nullptr);
}

}  // namespace jotbox
