// Opening a pseudo-terminal for the tests that drive a terminal by hand.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

namespace jotbox::testing {

// The two ends of a pseudo-terminal: the test types and reads on the
// controlling end, the program under test works on the terminal end.
struct PseudoTerminalPair {
  int controller = -1;
  int terminal = -1;
};

// Both ends are close-on-exec from the start, so that a child started at the
// same time from another thread does not inherit them, and the controlling end
// does not block. Throws std::system_error naming the step that failed, with
// nothing left open.
inline PseudoTerminalPair OpenPseudoTerminalPair() {
  const auto failure = [](const std::string& step, int controller) {
    const int error = errno;
    if (controller >= 0) ::close(controller);
    return std::system_error(error, std::generic_category(), step);
  };
  PseudoTerminalPair pair;
  pair.controller = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (pair.controller < 0) throw failure("posix_openpt", -1);
  if (::grantpt(pair.controller) != 0 || ::unlockpt(pair.controller) != 0)
    throw failure("posix_openpt", pair.controller);
  char name[128];
  if (::ptsname_r(pair.controller, name, sizeof name) != 0) throw failure("ptsname_r", pair.controller);
  pair.terminal = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (pair.terminal < 0) throw failure(std::string("open ") + name, pair.controller);
  ::fcntl(pair.controller, F_SETFL, ::fcntl(pair.controller, F_GETFL) | O_NONBLOCK);
  return pair;
}

}  // namespace jotbox::testing
