// The seam between the console and the world outside: a real terminal, or the
// in-memory host of the tests. The console owns all screen and keyboard state;
// a host only shows it and feeds keys.
//
// Any call into a host (Present, CollectKeys, SleepUntil and the others) may
// throw ProgramEnd, for an interrupt, a termination or a hang-up that came
// meanwhile; so may every console call that reaches the host. It unwinds the
// screens to the runner, which restores the terminal: a screen that has
// something to undo first does so by RAII, or catches and rethrows.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "console/device/types.h"

namespace jotbox {

// How a print job ended.
enum class PrintOutcome {
  kPrinted,    // the spooler took the job
  kCancelled,  // a key typed meanwhile ended the job; the spooler is gone
  kTimedOut,   // the deadline came first; the spooler is gone
  kFailed,     // the spooler refused the job or could not be run
};

struct PrintResult {
  PrintOutcome outcome = PrintOutcome::kPrinted;
  std::string failure;  // in words, when the job failed
};

// Is handed each key typed while a job is handed over, oldest first; true
// when the key cancels the job.
using PrintKeyHandler = std::function<bool(const KeyEvent&)>;

class Host {
 public:
  virtual ~Host() = default;

  // Colour or monochrome, fixed for the run.
  virtual DisplayKind GetDisplayKind() = 0;

  // Show the video memory and the cursor. Called before every wait; a host
  // sends only what changed since the last call.
  virtual void Present(const VideoMemory& video, const CursorState& cursor) = 0;

  // Append every key that has arrived to the queue, oldest first; never waits.
  // A host may take keys in only as its waits end: those that came since the
  // last one come with the next.
  virtual void CollectKeys(std::deque<KeyEvent>& queue) = 0;

  // Drop keys that have arrived outside but were not collected yet.
  virtual void DiscardPendingKeys() = 0;

  // The monotonic clock.
  virtual MonoTime Now() = 0;

  // Sleep until the monotonic clock reaches the deadline (none: no limit) or
  // until a key may have arrived, whichever is first. May return early.
  virtual void SleepUntil(std::optional<MonoTime> deadline) = 0;

  // The local date and time.
  virtual WallTime GetWallTime() = 0;

  // Print a job of printed lines (code page 437, at most 80 characters each)
  // and wait until the spooler has taken it or the deadline (monotonic clock)
  // has come. Keys that arrive meanwhile go to the handler in order; when it
  // says a key cancels, the job ends there and later keys stay for collecting.
  virtual PrintResult Print(std::span<const std::string> lines, MonoTime deadline, const PrintKeyHandler& typed) = 0;

  // Sound a tune without waiting for it to end.
  virtual void Sound(std::span<const Tone> tune) = 0;
};

}  // namespace jotbox
