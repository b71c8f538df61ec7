// Ignoring a signal for a while.
#pragma once

#include <signal.h>

namespace jotbox {

// Ignores a signal for the life of the object, then puts back the action that
// was there before.
class SignalIgnored {
 public:
  explicit SignalIgnored(int signal_number);
  ~SignalIgnored();
  SignalIgnored(const SignalIgnored&) = delete;
  SignalIgnored& operator=(const SignalIgnored&) = delete;

 private:
  int signal_number_;
  struct sigaction previous_ {};
  bool restore_ = false;  // the signal was ignored, so the previous action is to be put back
};

}  // namespace jotbox
