// How the program ends from deep inside a screen: an exception that unwinds to
// main, which restores the terminal before anything is printed.
#pragma once

#include <functional>
#include <string>

namespace jotbox {

// Why the program ends. A screen that holds unsaved work may catch the end,
// keep the work as the reason allows, and rethrow it.
enum class EndReason {
  kProgram,      // the program's own end: a normal way out or an error stop
  kInterrupt,    // the user pressed the interrupt key (SIGINT)
  kTermination,  // someone asked the program to end (SIGTERM)
  kQuit,         // the quit signal (SIGQUIT)
  kHangUp,       // the terminal hung up or is gone (SIGHUP)
};

// Exit statuses.
constexpr int kExitNormal = 0;
constexpr int kExitNoTerminal = 1;
constexpr int kExitErrorStop = 2;
// An end from outside has the status a shell gives a program ended by that
// signal: 128 and the signal's number.
constexpr int kExitHungUp = 129;
constexpr int kExitInterrupted = 130;
constexpr int kExitQuit = 131;
constexpr int kExitTerminated = 143;

struct ProgramEnd {
  int exit_status = 0;
  // Printed on standard error after the terminal is restored; empty for none.
  std::string message;
  EndReason reason = EndReason::kProgram;
  // Keeps the work the message holds in another way when the message cannot
  // be written (standard error went with the terminal); may be empty.
  std::function<void()> keep_unwritten_message = {};
};

// The end for a reason from outside the program, with its exit status.
constexpr int ExitStatusFor(EndReason reason) {
  switch (reason) {
    case EndReason::kInterrupt: return kExitInterrupted;
    case EndReason::kTermination: return kExitTerminated;
    case EndReason::kQuit: return kExitQuit;
    case EndReason::kHangUp: return kExitHungUp;
    case EndReason::kProgram: break;
  }
  return kExitNormal;
}

inline ProgramEnd EndFromOutside(EndReason reason) { return ProgramEnd{ExitStatusFor(reason), {}, reason}; }

}  // namespace jotbox
