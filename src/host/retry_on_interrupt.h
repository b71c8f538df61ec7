// A system call that a signal may interrupt, made again until it is not.
#pragma once

#include <cerrno>

namespace jotbox {

// Calls `call` until it returns something other than -1 with errno EINTR, and
// returns that result; errno stays as the last call left it.
template <typename Call>
auto RetryOnInterrupt(Call&& call) {
  for (;;) {
    const auto result = call();
    if (!(result == -1 && errno == EINTR)) return result;
  }
}

}  // namespace jotbox
