#include "host/foreground.h"

#include <chrono>

namespace jotbox {

namespace {

using namespace std::chrono_literals;

// A program continued in the background looks again this often whether it
// is in the foreground, should the SIGCONT of fg not come.
constexpr auto kBackgroundRecheck = 1s;

}  // namespace

void WaitForForeground(const Tty& tty, SignalInbox& signals, Wait& wait) {
  // The shell's fg moves the process to the foreground, then continues it.
  while (!tty.InForeground()) {
    const Wait::Watch signal(wait, signals.fd(), Wait::Interest::kReadable);
    wait.SleepUntil(Wait::Now() + kBackgroundRecheck);
    if (signal.ready() && signals.TakeFromPipe()) signals.ThrowKeptEnd();
  }
}

}  // namespace jotbox
