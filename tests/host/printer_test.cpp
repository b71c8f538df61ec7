#include "host/printer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>

#include "host/posix_calls.h"
#include "support/joining_thread.h"
#include "support/stand_in_lp.h"

namespace jotbox {
namespace {

namespace fs = std::filesystem;

// A job's end in words: empty when printed, else what went wrong.
std::string Said(const PrintResult& result) {
  switch (result.outcome) {
    case PrintOutcome::kPrinted: return "";
    case PrintOutcome::kCancelled: return "cancelled";
    case PrintOutcome::kTimedOut: return "timed out";
    case PrintOutcome::kFailed: return result.failure;
  }
  return "?";
}

// A folder of stand-in spoolers, first on PATH for the duration of a test.
class PrinterTest : public ::testing::Test {
 protected:
  // A stand-in lp: a script with the given body.
  void InstallLp(const std::string& body, const std::string& name = "lp") { spoolers_.Install(body, name); }
  std::string Read(const std::string& name) const { return spoolers_.Read(name); }
  std::string Here(const std::string& name) const { return spoolers_.Here(name); }

  testing::StandInLpFolder spoolers_;
};

TEST_F(PrinterTest, TheJobGoesToLpAsUtf8LinesWithFramesAsFrames) {
  InstallLp("printf '%s\\n' \"$@\" > '" + Here("args") + "'; cat > '" + Here("job") + "'");
  const std::vector<std::string> lines = {"Hello", "\xda\xc4\xbf \x82t\x82", ""};
  EXPECT_EQ(Said(Printer().Print(lines)), "");
  EXPECT_EQ(Read("job"), "Hello\n┌─┐ été\n\n");
  EXPECT_EQ(Read("args"), "-s\n-o\ncpi=12\n");
}

TEST_F(PrinterTest, ShellCharactersInTheJobAreJustText) {
  InstallLp("cat > '" + Here("job") + "'");
  const std::vector<std::string> lines = {"$(touch " + Here("pwned") + "); `id` | ;"};
  EXPECT_EQ(Said(Printer().Print(lines)), "");
  EXPECT_EQ(Read("job"), lines[0] + "\n");
  EXPECT_FALSE(fs::exists(Here("pwned")));
}

TEST_F(PrinterTest, EachCallIsOneJob) {
  InstallLp("cat > /dev/null; echo job >> '" + Here("jobs") + "'");
  const std::vector<std::string> lines = {"a", "b"};
  Printer printer;
  EXPECT_EQ(Said(printer.Print(lines)), "");
  EXPECT_EQ(Said(printer.Print(lines)), "");
  EXPECT_EQ(Read("jobs"), "job\njob\n");
}

TEST_F(PrinterTest, ARefusedJobIsAFailureNamingIt) {
  InstallLp("cat > /dev/null; echo 'lp: Error - no default destination available.' >&2; exit 1");
  const std::vector<std::string> lines = {"x"};
  EXPECT_EQ(Said(Printer().Print(lines)), "lp exited with status 1: lp: Error - no default destination available.");
}

TEST_F(PrinterTest, AMissingLpIsAFailure) {
  setenv("PATH", spoolers_.path().c_str(), 1);
  const std::vector<std::string> lines = {"x"};
  EXPECT_EQ(Said(Printer().Print(lines)), "lp not found");
  EXPECT_EQ(Said(Printer({"no-such-spooler"}).Print(lines)), "no-such-spooler not found");
}

TEST_F(PrinterTest, ALpThatStopsReadingIsAFailureNotACrash) {
  InstallLp("exit 0");
  const std::vector<std::string> lines(5000, std::string(80, 'x'));  // more than a pipe holds
  EXPECT_EQ(Said(Printer().Print(lines)), "lp did not read the whole job");
}

TEST_F(PrinterTest, ALpEndedByASignalIsAFailure) {
  InstallLp("kill -9 $$");
  const std::vector<std::string> lines = {"x"};
  EXPECT_EQ(Said(Printer().Print(lines)), "lp was ended by signal 9");
}

TEST_F(PrinterTest, LpRunsInAProcessGroupOfItsOwn) {
  // Out of the terminal's foreground group, Ctrl-Z cannot stop it mid-job.
  InstallLp("cat > /dev/null; echo $$ > '" + Here("pid") + "'; cut -d' ' -f5 /proc/$$/stat > '" + Here("group") + "'");
  const std::vector<std::string> lines = {"x"};
  EXPECT_EQ(Said(Printer().Print(lines)), "");
  EXPECT_EQ(Read("group"), Read("pid"));
  EXPECT_NE(Read("group"), std::to_string(getpgrp()) + "\n");
}

TEST_F(PrinterTest, LpHasNoTerminalToStopOn) {
  if (!JOTBOX_HAVE_POSIX_SPAWN_SETSID)
    GTEST_SKIP() << "this build starts lp in a process group of its own, not a session";
  // In a session of its own, lp cannot open the terminal: a prompt on it
  // fails at once instead of stopping lp, and the program with it, for good.
  InstallLp("cat > /dev/null; if ( : < /dev/tty ) 2>/dev/null; then echo has; else echo none; fi > '" + Here("tty") +
            "'; cut -d' ' -f6 /proc/$$/stat > '" + Here("session") + "'; echo $$ > '" + Here("pid") + "'");
  const std::vector<std::string> lines = {"x"};
  EXPECT_EQ(Said(Printer().Print(lines)), "");
  EXPECT_EQ(Read("tty"), "none\n");
  EXPECT_EQ(Read("session"), Read("pid"));
}

// A pipe standing in for the host's signal pipe, watched in the wait the job
// sleeps in: a byte on it is a signal.
class InterruptedPrinterTest : public PrinterTest {
 protected:
  void SetUp() override {
    PrinterTest::SetUp();
    int fds[2];
    ASSERT_EQ(MakePipe(fds, true), 0);
    read_fd_ = fds[0];
    write_fd_ = fds[1];
    signal_.emplace(wait_, read_fd_, Wait::Interest::kReadable);
  }
  void TearDown() override {
    signal_.reset();
    close(read_fd_);
    close(write_fd_);
    PrinterTest::TearDown();
  }

  PrintResult Print(std::span<const std::string> lines, const JobWatch& watch) {
    return Printer().Print(lines, wait_, watch);
  }

  // A watch of the pipe that takes what came and ends the job when told to;
  // once it has taken a signal it writes `taken` (if named) for the stand-in.
  JobWatch Interruption(bool ends_job, std::string taken = {}) {
    JobWatch watch;
    watch.ends_job = [this, ends_job, taken] {
      char buffer[16];
      while (read(read_fd_, buffer, sizeof buffer) > 0) ++checks_;
      if (!taken.empty()) testing::WriteBytes(taken, "");
      return ends_job;
    };
    return watch;
  }

  // The shell lines a stand-in starts with to say it has the job.
  std::string Started() const { return "touch '" + Here("started") + "'; "; }

  // A signal once the stand-in has started.
  testing::JoiningThread SignalLater() {
    return testing::JoiningThread([this] {
      WaitFor([this] { return fs::exists(Here("started")); });
      [[maybe_unused]] const ssize_t written = write(write_fd_, "s", 1);
    });
  }

  static bool WaitFor(const std::function<bool()>& condition) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
      if (std::chrono::steady_clock::now() > give_up) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
  }

  static void ExpectNoChildLeft() {
    errno = 0;
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1) << "lp was not reaped";
    EXPECT_EQ(errno, ECHILD);
  }

  int read_fd_ = -1;
  int write_fd_ = -1;
  int checks_ = 0;
  Wait wait_;
  std::optional<Wait::Watch> signal_;
};

TEST_F(InterruptedPrinterTest, ASignalThatEndsTheProgramEndsTheJob) {
  InstallLp(Started() + "cat > /dev/null; sleep 30; touch '" + Here("finished") + "'");
  const std::vector<std::string> lines = {"x"};
  std::string result;
  {
    const testing::JoiningThread signal = SignalLater();
    result = Said(Print(lines, Interruption(true)));
  }
  EXPECT_EQ(result, "cancelled");
  EXPECT_EQ(checks_, 1);
  EXPECT_FALSE(fs::exists(Here("finished")));
  ExpectNoChildLeft();
}

TEST_F(InterruptedPrinterTest, ALpDeafToSigtermIsKilled) {
  InstallLp(Started() + "trap '' TERM; cat > /dev/null; sleep 30; touch '" + Here("finished") + "'");
  const std::vector<std::string> lines = {"x"};
  std::string result;
  {
    const testing::JoiningThread signal = SignalLater();
    result = Said(Print(lines, Interruption(true)));
  }
  EXPECT_EQ(result, "cancelled");
  EXPECT_FALSE(fs::exists(Here("finished")));
  ExpectNoChildLeft();
}

TEST_F(InterruptedPrinterTest, NothingElseReadyCutsTheGraceAfterSigtermShort) {
  // The check takes nothing, so the caller's pipe stays readable while lp
  // takes its time to end on SIGTERM (its error output is closed by then):
  // on SIGTERM it says so and ends only once the test has seen that, which
  // a SIGKILL at once would never let it do. The trap runs shell builtins
  // only, so that a busy machine does not stretch it past the grace, and
  // the shell waits in the wait builtin, which the trap cuts short: a
  // SIGTERM that comes while a foreground sleep is being started would be
  // lost to that sleep, and the trap held back until it ends.
  InstallLp("exec 2>/dev/null\ntrap ': > \"" + Here("termed") + "\"; until [ -e \"" + Here("go") +
            "\" ]; do :; done; : > \"" + Here("ended") + "\"; exit 0' TERM\n" + Started() +
            "cat > /dev/null; sleep 30 & wait");
  const std::vector<std::string> lines = {"x"};
  JobWatch watch;
  watch.ends_job = [] { return true; };
  std::string result;
  {
    const testing::JoiningThread signal = SignalLater();
    // Stopped when the print is over, should lp never say it was termed.
    const testing::JoiningThread answer([this](const testing::StopToken& stop) {
      WaitFor([this, &stop] { return stop.stop_requested() || fs::exists(Here("termed")); });
      if (fs::exists(Here("termed"))) testing::WriteBytes(Here("go"), "");
    });
    result = Said(Print(lines, watch));
  }
  EXPECT_EQ(result, "cancelled");
  EXPECT_TRUE(fs::exists(Here("ended"))) << "lp was killed before its grace was over";
  ExpectNoChildLeft();
}

TEST_F(InterruptedPrinterTest, OtherSignalsLetTheJobFinish) {
  // The stand-in finishes only after the printer has taken the signal.
  InstallLp(Started() + "while [ ! -e '" + Here("taken") + "' ]; do sleep 0.01; done; cat > '" + Here("job") + "'");
  const std::vector<std::string> lines = {"a", "b"};
  std::string result;
  {
    const testing::JoiningThread signal = SignalLater();
    result = Said(Print(lines, Interruption(false, Here("taken"))));
  }
  EXPECT_EQ(result, "");
  EXPECT_EQ(checks_, 1);
  EXPECT_EQ(Read("job"), "a\nb\n");
  ExpectNoChildLeft();
}

TEST_F(InterruptedPrinterTest, ASignalBeforeTheJobStartsEndsItAtOnce) {
  InstallLp("cat > /dev/null; sleep 30; touch '" + Here("finished") + "'");
  ASSERT_EQ(write(write_fd_, "s", 1), 1);
  const std::vector<std::string> lines = {"x"};
  EXPECT_EQ(Said(Print(lines, Interruption(true))), "cancelled");
  EXPECT_FALSE(fs::exists(Here("finished")));
  ExpectNoChildLeft();
}

// Stand-ins that never take the job in time; each starts a helper in its
// group and writes both process ids down once it has the job.
struct StuckSpooler {
  const char* name;
  const char* body;  // runs after the pids are written
};

void PrintTo(const StuckSpooler& spooler, std::ostream* out) { *out << spooler.name; }

class StuckPrinterTest : public InterruptedPrinterTest, public ::testing::WithParamInterface<StuckSpooler> {
 protected:
  void InstallStuckLp() {
    InstallLp(std::string("trap '' TERM INT HUP\ncat > /dev/null\nsleep 60 &\necho $$ $! > '") + Here("pids.new") +
              "'\nmv '" + Here("pids.new") + "' '" + Here("pids") + "'\n" + GetParam().body);
  }

  // Writes a byte on the watched pipe once the stand-in has the job.
  testing::JoiningThread CancelOnceStarted() {
    return testing::JoiningThread([this] {
      WaitFor([this] { return fs::exists(Here("pids")); });
      [[maybe_unused]] const ssize_t written = write(write_fd_, "k", 1);
    });
  }

  // A process that has ended, reaped or not (an orphan waits for its reaper).
  static bool Gone(pid_t pid) {
    if (kill(pid, 0) != 0) return errno == ESRCH;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t state = text.rfind(") ");
    return state == std::string::npos || text[state + 2] == 'Z';
  }

  // Ended before it went on to the end, with all it started.
  void ExpectTheGroupGone() {
    EXPECT_FALSE(fs::exists(Here("finished")));
    std::istringstream pids(Read("pids"));
    pid_t spooler = 0;
    pid_t helper = 0;
    ASSERT_TRUE(pids >> spooler >> helper) << Read("pids");
    EXPECT_TRUE(Gone(spooler)) << "lp still runs";
    EXPECT_TRUE(WaitFor([helper] { return Gone(helper); })) << "what lp started still runs";
    ExpectNoChildLeft();
  }
};

TEST_P(StuckPrinterTest, ACancelEndsLpAndItsProcessGroup) {
  InstallStuckLp();
  const std::vector<std::string> lines = {"x"};
  JobWatch watch = Interruption(true);
  watch.deadline = Wait::Now() + std::chrono::seconds(60);
  std::string result;
  {
    const testing::JoiningThread cancel = CancelOnceStarted();
    result = Said(Print(lines, watch));
  }
  EXPECT_EQ(result, "cancelled");
  ExpectTheGroupGone();
}

TEST_P(StuckPrinterTest, AJobNotTakenWithinTheLimitTimesOutAndLpIsEnded) {
  InstallStuckLp();
  const std::vector<std::string> lines = {"x"};
  JobWatch watch = Interruption(false);
  watch.deadline = Wait::Now() + std::chrono::milliseconds(300);
  EXPECT_EQ(Said(Print(lines, watch)), "timed out");
  ExpectTheGroupGone();
}

INSTANTIATE_TEST_SUITE_P(Spoolers, StuckPrinterTest,
                         ::testing::Values(StuckSpooler{"DeafToSignals", "while :; do sleep 1; done"},
                                           StuckSpooler{"StoppedItself", "kill -STOP $$"},
                                           StuckSpooler{"Slow", "sleep 4; touch \"$(dirname \"$0\")/finished\""}),
                         [](const ::testing::TestParamInfo<StuckSpooler>& info) { return info.param.name; });

TEST_F(InterruptedPrinterTest, AJobTakenWithinTheLimitIsPrinted) {
  InstallLp("sleep 0.2; cat > '" + Here("job") + "'");
  const std::vector<std::string> lines = {"a"};
  JobWatch watch = Interruption(false);
  watch.deadline = Wait::Now() + std::chrono::seconds(20);
  EXPECT_EQ(Said(Print(lines, watch)), "");
  EXPECT_EQ(Read("job"), "a\n");
}

TEST_F(InterruptedPrinterTest, TheWatchIsCheckedAtItsWakeUpTimeWithNothingReadable) {
  // A lone ESC is decided by time alone: the check must run then.
  InstallLp("cat > /dev/null; sleep 30; touch '" + Here("finished") + "'");
  const std::vector<std::string> lines = {"x"};
  JobWatch watch = Interruption(false);
  int wakes = 0;
  watch.next_wake = [] { return std::optional(Wait::Now() + std::chrono::milliseconds(20)); };
  watch.ends_job = [&wakes] { return ++wakes == 3; };
  EXPECT_EQ(Said(Print(lines, watch)), "cancelled");
  EXPECT_EQ(wakes, 3);
  EXPECT_FALSE(fs::exists(Here("finished")));
  ExpectNoChildLeft();
}

TEST_F(PrinterTest, WhatLpSaysReachesTheMessageWithoutControlCharacters) {
  InstallLp("cat > /dev/null; printf 'lp: \\033]0;owned\\007 \\302\\233 2J \\233H bad\\r\\n2nd line' >&2; exit 1");
  const std::vector<std::string> lines = {"x"};
  EXPECT_EQ(Said(Printer().Print(lines)), "lp exited with status 1: lp:  ]0;owned    2J  H bad");
}

TEST(ControlCharacterFilterTest, EveryControlCharacterBecomesABlank) {
  struct Case {
    std::string text;
    std::string shown;
  };
  const std::vector<Case> cases = {
      {"no such printer", "no such printer"},
      {"a\x1b[2Jb", "a [2Jb"},  // C0: ESC
      {std::string("nul\0tab\tbell\a", 13), "nul tab bell "},
      {"del\x7f", "del "},
      {"csi\xc2\x9b"
       "2J",
       "csi 2J"},  // C1 as a code point: one blank
      {"nel\xc2\x85", "nel "},
      {"apc\xc2\x9f", "apc "},
      {"raw\x9b"
       "2J\x80",
       "raw 2J "},              // C1 as raw bytes
      {"\xe2\x82x", "\xe2 x"},  // a cut sequence: its lead byte stays, 0x82 goes
      {"caf\xc3\xa9 \xe2\x82\xac \xc2\xa0", "caf\xc3\xa9 \xe2\x82\xac \xc2\xa0"},  // é € and NBSP keep their bytes
      {"\xc2\xa0\xff\xa0", "\xc2\xa0\xff\xa0"},  // bytes above the C1 range are no controls
      {"\xc0\x9b", " "},                         // an overlong ESC is still an ESC
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WithoutControlCharacters(c.text), c.shown) << ::testing::PrintToString(c.text);
  }
}

}  // namespace
}  // namespace jotbox
