/*
 * Checks how a batch of signals yields at most one reason to end, and how an inbox merges typed
 * signals with those read from a pipe.
 */
#include "host/signal_inbox.h"

#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <vector>

namespace jotbox {
namespace {

struct EndCase {
  std::vector<int> signals;
  std::optional<EndReason> end;
};

TEST(SignalInboxTest, AHangUpEndsBeforeAnyOtherSignalElseTheFirstEndingOne) {
  const EndCase cases[] = {
      {{}, std::nullopt},
      {{SIGWINCH, SIGCONT, SIGTSTP}, std::nullopt},
      {{SIGWINCH, SIGTERM, SIGINT}, EndReason::kTermination},
      {{SIGINT, SIGQUIT}, EndReason::kInterrupt},
      // A shell closing with a stopped job.
      {{SIGTERM, SIGCONT, SIGHUP}, EndReason::kHangUp},
  };
  for (const EndCase& c : cases) {
    EXPECT_EQ(FirstEndIn(c.signals), c.end) << ::testing::PrintToString(c.signals);
  }
}

TEST(SignalInboxTest, SignalsAreKeptInOrderAndOnlyATypedInterruptIsForTheWholeJob) {
  SignalPipe pipe;
  // Without a working pipe to catch it, the SIGINT raised below would by default kill the test
  // process.
  ASSERT_TRUE(pipe.valid());
  SignalInbox inbox(pipe);
  inbox.KeepTyped(SIGTSTP);
  raise(SIGWINCH);
  // False although SIGWINCH was read and kept: the result tells of an ending signal, not of any
  // arrival.
  EXPECT_FALSE(inbox.TakeFromPipe());
  EXPECT_FALSE(inbox.End());
  raise(SIGINT);
  EXPECT_TRUE(inbox.TakeFromPipe());
  EXPECT_EQ(inbox.DeathTarget(EndReason::kInterrupt), SignalTarget::kThisProcess);
  inbox.KeepTyped(SIGINT);
  EXPECT_EQ(inbox.End(), EndReason::kInterrupt);
  EXPECT_EQ(inbox.DeathTarget(EndReason::kInterrupt), SignalTarget::kWholeJob);
  EXPECT_EQ(inbox.DeathTarget(EndReason::kTermination), SignalTarget::kThisProcess);
  // SIGINT stands twice, once from the pipe and once typed: duplicates are not merged.
  EXPECT_EQ(inbox.TakeKept(), (std::vector<int>{SIGTSTP, SIGWINCH, SIGINT, SIGINT}));
  EXPECT_TRUE(inbox.empty());
}

}  // namespace
}  // namespace jotbox
