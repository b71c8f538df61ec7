// How the program ends from deep inside a screen: an exception that unwinds to
// main, which restores the terminal before anything is printed.
#pragma once

#include <string>

namespace jotbox {

// Why the program ends. A screen that holds unsaved work may catch the end,
// keep the work as the reason allows, and rethrow it.
enum class EndReason {
  Program,      // the program's own end: a normal way out or an error stop
  Interrupt,    // the user pressed the interrupt key (SIGINT)
  Termination,  // someone asked the program to end (SIGTERM)
  Quit,         // the quit signal (SIGQUIT)
  HangUp,       // the terminal hung up or is gone (SIGHUP)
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
  EndReason reason = EndReason::Program;
};

// The end for a reason from outside the program, with its exit status.
constexpr int ExitStatusFor(EndReason reason) {
  switch (reason) {
    case EndReason::Interrupt:
      return kExitInterrupted;
    case EndReason::Termination:
      return kExitTerminated;
    case EndReason::Quit:
      return kExitQuit;
    case EndReason::HangUp:
      return kExitHungUp;
    case EndReason::Program:
      break;
  }
  return kExitNormal;
}

inline ProgramEnd EndFromOutside(EndReason reason) { return ProgramEnd{ExitStatusFor(reason), {}, reason}; }

}  // namespace jotbox
