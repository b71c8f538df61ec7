/*
 * Exercises Wait with pipes whose state the tests control. Each test opens pipes, registers their
 * ends with a Wait through Watch objects, sleeps, and then compares the count returned by the
 * sleep with the flags on the watches. Where a deadline matters, it is taken from Wait::Now()
 * before the sleep, so the same clock can show afterwards that the sleep was not cut short. Pipes
 * and the Wait are declared before the watches that refer to them, so the watches are destroyed
 * first.
 */
#include "host/wait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include "host/posix_calls.h"
#include "support/joining_thread.h"

namespace jotbox {
namespace {

using namespace std::chrono_literals;

// A pipe the tests make readable, or hung up, at will.
class Pipe {
 public:
  Pipe() {
    int fds[2];
    // EXPECT rather than ASSERT, because ASSERT returns from the function and a constructor does
    // not allow that.
    EXPECT_EQ(MakePipe(fds, true), 0);
    read_end_ = fds[0];
    write_end_ = fds[1];
  }
  ~Pipe() {
    close(read_end_);
    // After HangUp the descriptor is -1 and already closed. Closing it again could hit an
    // unrelated file that has since been given the same number.
    if (write_end_ >= 0) close(write_end_);
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;

  int read_end() const { return read_end_; }
  int write_end() const { return write_end_; }
  void Put() { ASSERT_EQ(write(write_end_, "x", 1), 1); }
  // Closing the write end leaves the pipe without a writer, which the read end sees as a hang-up.
  // Put fails from then on.
  void HangUp() {
    close(write_end_);
    write_end_ = -1;
  }

 private:
  int read_end_ = -1;
  int write_end_ = -1;
};

enum class Made { kNothing, kByte, kHungUp };

TEST(WaitTest, WakesForWhatIsReadyAndSaysWhich) {
  struct Case {
    const char* name;
    Made first;
    Made second;
    // What SleepUntil should return: the number of ready watches. Bytes on both pipes give 2, and
    // a hang-up counts as ready too.
    int ready;
  };
  const std::vector<Case> cases = {
      {"nothing: the deadline ends it", Made::kNothing, Made::kNothing, 0},
      {"a byte on the first", Made::kByte, Made::kNothing, 1},
      {"a byte on the second", Made::kNothing, Made::kByte, 1},
      {"bytes on both", Made::kByte, Made::kByte, 2},
      {"the first hung up", Made::kHungUp, Made::kNothing, 1},
  };
  for (const Case& c : cases) {
    Pipe first;
    Pipe second;
    // The pairs hold pointers because a Pipe cannot be copied.
    for (auto [pipe, made] : {std::pair{&first, c.first}, std::pair{&second, c.second}}) {
      if (made == Made::kByte) pipe->Put();
      if (made == Made::kHungUp) pipe->HangUp();
    }
    Wait wait;
    const Wait::Watch first_watch(wait, first.read_end(), Wait::Interest::kReadable);
    const Wait::Watch second_watch(wait, second.read_end(), Wait::Interest::kReadable);
    const MonoTime deadline = Wait::Now() + 20ms;
    EXPECT_EQ(wait.SleepUntil(deadline), c.ready) << c.name;
    EXPECT_EQ(first_watch.ready(), c.first != Made::kNothing) << c.name;
    EXPECT_EQ(second_watch.ready(), c.second != Made::kNothing) << c.name;
    EXPECT_EQ(first_watch.hung_up(), c.first == Made::kHungUp) << c.name;
    EXPECT_FALSE(second_watch.hung_up()) << c.name;
    if (c.ready == 0) {
      EXPECT_GE(Wait::Now(), deadline) << c.name;
    }
  }
}

TEST(WaitTest, RoomToWriteIsReadyAtOnce) {
  Pipe pipe;
  Wait wait;
  const Wait::Watch room(wait, pipe.write_end(), Wait::Interest::kWritable);
  const Wait::Watch input(wait, pipe.read_end(), Wait::Interest::kReadable);
  // No deadline here: the sleep ends because an empty pipe has room to write. The read end of that
  // same pipe stays unready, hence 1 and not 2.
  EXPECT_EQ(wait.SleepUntil(std::nullopt), 1);
  EXPECT_TRUE(room.ready());
  EXPECT_FALSE(input.ready());
}

TEST(WaitTest, AWatchGoneIsWatchedNoMore) {
  Pipe watched;
  Pipe ready;
  ready.Put();
  Wait wait;
  const Wait::Watch kept(wait, watched.read_end(), Wait::Interest::kReadable);
  { const Wait::Watch gone(wait, ready.read_end(), Wait::Interest::kReadable); }
  // The byte is still unread in the pipe, so a registration that outlived its Watch would make
  // this 1.
  EXPECT_EQ(wait.SleepUntil(Wait::Now() + 20ms), 0);
}

TEST(WaitTest, ASleepOnOneWatchAloneIsNotCutShortByTheOthers) {
  Pipe ready;
  ready.Put();
  Pipe quiet;
  Wait wait;
  const Wait::Watch other(wait, ready.read_end(), Wait::Interest::kReadable);
  Wait::Watch alone(wait, quiet.read_end(), Wait::Interest::kReadable);
  const MonoTime deadline = Wait::Now() + 50ms;
  EXPECT_EQ(wait.SleepOnlyOn(alone, deadline), 0);
  EXPECT_GE(Wait::Now(), deadline);
  EXPECT_FALSE(other.ready());
  quiet.Put();
  // The byte is already there, so the five seconds are merely a limit on how long a failure takes.
  EXPECT_EQ(wait.SleepOnlyOn(alone, Wait::Now() + 5s), 1);
  EXPECT_TRUE(alone.ready());
}

volatile std::sig_atomic_t signals_caught = 0;
extern "C" void CatchSignal(int) { signals_caught = signals_caught + 1; }

TEST(WaitTest, ASignalIsNoWakeUpOfItsOwn) {
  // Signals reach the program through the signal pipe; the interruption of
  // the system call itself must not end a sleep that does not watch it.
  struct sigaction catching {};
  // The braces left sa_flags at zero, so SA_RESTART is off and the signal really interrupts the
  // blocked system call.
  catching.sa_handler = CatchSignal;
  sigemptyset(&catching.sa_mask);
  struct sigaction before {};
  ASSERT_EQ(sigaction(SIGUSR1, &catching, &before), 0);
  signals_caught = 0;
  Pipe quiet;
  Wait wait;
  const Wait::Watch watch(wait, quiet.read_end(), Wait::Interest::kReadable);
  const MonoTime deadline = Wait::Now() + 200ms;
  int ready = -1;
  {
    // Taken on the test's own thread; inside the lambda, pthread_self() would name the helper
    // thread and the sleep would go undisturbed.
    const pthread_t sleeper = pthread_self();
    const testing::JoiningThread interrupt([sleeper] {
      std::this_thread::sleep_for(20ms);
      pthread_kill(sleeper, SIGUSR1);
    });
    ready = wait.SleepUntil(deadline);
  }
  EXPECT_EQ(ready, 0);
  EXPECT_GE(Wait::Now(), deadline);
  // Shows that the signal was delivered; without it, the checks above would also pass for a sleep
  // nobody interrupted.
  EXPECT_EQ(signals_caught, 1);
  sigaction(SIGUSR1, &before, nullptr);
}

}  // namespace
}  // namespace jotbox
