/*
 * Checks, against the process's real signal actions, that a SignalIgnored object ignores its
 * signal while in scope and then restores the earlier action.
 */
#include <gtest/gtest.h>

#include "host/signal_ignored.h"

namespace jotbox {
namespace {

void Handler(int) {}

using SignalHandler = void (*)(int);

SignalHandler CurrentHandler(int signal_number) {
  // With a null new action, sigaction only reports the current one.
  struct sigaction now {};
  ::sigaction(signal_number, nullptr, &now);
  return now.sa_handler;
}

TEST(SignalIgnoredTest, IgnoresWhileItLivesThenPutsTheOldActionBack) {
  struct sigaction ours {};
  // A custom handler tells a true restore from a reset to SIG_DFL.
  ours.sa_handler = Handler;
  sigemptyset(&ours.sa_mask);
  struct sigaction before {};
  ASSERT_EQ(::sigaction(SIGUSR2, &ours, &before), 0);
  {
    const SignalIgnored ignored(SIGUSR2);
    EXPECT_EQ(CurrentHandler(SIGUSR2), SIG_IGN);
    ::raise(SIGUSR2);  // ignored: the test goes on
  }
  EXPECT_EQ(CurrentHandler(SIGUSR2), &Handler);
  ::sigaction(SIGUSR2, &before, nullptr);
}

TEST(SignalIgnoredTest, ASignalThatCannotBeIgnoredIsLeftAlone) {
  // The system refuses to change SIGKILL's action, so construction and destruction must both leave
  // it as found.
  const SignalHandler before = CurrentHandler(SIGKILL);
  { const SignalIgnored ignored(SIGKILL); }
  EXPECT_EQ(CurrentHandler(SIGKILL), before);
}

}  // namespace
}  // namespace jotbox
