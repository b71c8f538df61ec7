// How the program ends from deep inside a screen: an exception that unwinds to
// main, which restores the terminal before anything is printed.
#pragma once

#include <string>

namespace jotbox {

struct ProgramEnd {
  int exit_status = 0;
  // Printed on standard error after the terminal is restored; empty for none.
  std::string message;
};

// Exit statuses.
constexpr int kExitNormal = 0;
constexpr int kExitNoTerminal = 1;
constexpr int kExitErrorStop = 2;
constexpr int kExitInterrupted = 130;

}  // namespace jotbox
