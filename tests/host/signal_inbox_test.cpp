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

TEST(SignalInboxTest, TypedSignalsComeFirstAndOnlyATypedInterruptIsForTheWholeJob) {
  SignalPipe pipe;
  ASSERT_TRUE(pipe.valid());
  SignalInbox inbox(pipe);
  raise(SIGWINCH);
  inbox.KeepTyped(SIGTSTP);
  EXPECT_FALSE(inbox.End());
  EXPECT_EQ(inbox.DeathTarget(EndReason::kInterrupt), SignalTarget::kThisProcess);
  inbox.KeepTyped(SIGINT);
  EXPECT_EQ(inbox.End(), EndReason::kInterrupt);
  EXPECT_EQ(inbox.DeathTarget(EndReason::kInterrupt), SignalTarget::kWholeJob);
  EXPECT_EQ(inbox.DeathTarget(EndReason::kTermination), SignalTarget::kThisProcess);
  EXPECT_EQ(inbox.TakeAll(), (std::vector<int>{SIGTSTP, SIGINT, SIGWINCH}));
  EXPECT_TRUE(inbox.empty());
}

}  // namespace
}  // namespace jotbox
