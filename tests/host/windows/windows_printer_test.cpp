// Waiting for a print job beside the console: ESC, the deadline, Ctrl-C and
// a closing console each give the job up, against a stand-in spooler that
// holds a job until it is given up.
#include "host/windows/windows_printer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <memory>
#include <vector>

#include "console/device/key_codes.h"
#include "console/device/program_end.h"

namespace jotbox {
namespace {

using namespace std::chrono_literals;

// A spooler that takes its time: it holds the job until it is given up.
struct SlowSpooler {
  std::shared_ptr<std::atomic<bool>> gave_up = std::make_shared<std::atomic<bool>>(false);

  std::unique_ptr<PrintJob> Start() const {
    return PrintJob::Run([gave_up = gave_up](const std::atomic<bool>& cancelled) {
      while (!cancelled) Sleep(1);
      *gave_up = true;
      return PrintResult{PrintOutcome::kCancelled, {}};
    });
  }
};

// Whether the spooler's side saw the job given up; bounded, so that a job
// never given up fails the test instead of holding it.
bool GivenUp(PrintJob& job, const SlowSpooler& spooler) {
  return WaitForSingleObject(job.done(), 10000) == WAIT_OBJECT_0 && *spooler.gave_up;
}

constexpr KeyEvent kEscape = CharacterKey(27);

// The console as the job's wait sees it: keys that come with each read, a
// clock that each wait moves on by a second, and a control event.
struct FakeConsole {
  std::vector<std::vector<KeyEvent>> reads;
  std::size_t next_read = 0;
  bool interrupt_on_last_read = false;
  bool control_event = false;
  MonoTime clock{0};
  std::deque<KeyEvent> arrived;
  std::vector<KeyEvent> handed;

  PrintWaitSteps Steps() {
    return PrintWaitSteps{
        [this] {
          if (next_read < reads.size()) {
            const std::vector<KeyEvent>& keys = reads[next_read++];
            arrived.insert(arrived.end(), keys.begin(), keys.end());
          } else if (interrupt_on_last_read) {
            throw EndFromOutside(EndReason::kInterrupt);
          }
        },
        [this] { return control_event; },
        [] { throw EndFromOutside(EndReason::kHangUp); },
        [this] { return clock; },
        [this](MonoTime, HANDLE) { clock += 1s; },
    };
  }
  PrintKeyHandler Handler() {
    return [this](const KeyEvent& key) {
      handed.push_back(key);
      return key == kEscape;
    };
  }
};

TEST(PrintJobTest, EscapeGivesTheJobUpAndLeavesTheKeysAfterIt) {
  const SlowSpooler spooler;
  const std::unique_ptr<PrintJob> job = spooler.Start();
  FakeConsole console;
  console.reads = {{CharacterKey('a')}, {kEscape, CharacterKey('b')}};
  const PrintResult result = AwaitPrintJob(*job, MonoTime{30s}, console.Handler(), console.arrived, console.Steps());
  EXPECT_EQ(result.outcome, PrintOutcome::kCancelled);
  EXPECT_EQ(console.handed, (std::vector<KeyEvent>{CharacterKey('a'), kEscape}));
  EXPECT_EQ(console.arrived, std::deque<KeyEvent>{CharacterKey('b')});
  EXPECT_TRUE(GivenUp(*job, spooler));
}

TEST(PrintJobTest, TheDeadlineGivesTheJobUp) {
  const SlowSpooler spooler;
  const std::unique_ptr<PrintJob> job = spooler.Start();
  FakeConsole console;
  const PrintResult result = AwaitPrintJob(*job, MonoTime{30s}, console.Handler(), console.arrived, console.Steps());
  EXPECT_EQ(result.outcome, PrintOutcome::kTimedOut);
  EXPECT_EQ(console.clock, MonoTime{30s});
  EXPECT_TRUE(GivenUp(*job, spooler));
}

TEST(PrintJobTest, CtrlCAndAClosingConsoleEndTheJobFirst) {
  for (const bool control_event : {false, true}) {
    const SlowSpooler spooler;
    const std::unique_ptr<PrintJob> job = spooler.Start();
    FakeConsole console;
    console.reads = {{CharacterKey('a')}};
    console.interrupt_on_last_read = !control_event;
    console.control_event = control_event;
    EXPECT_THROW(AwaitPrintJob(*job, MonoTime{30s}, console.Handler(), console.arrived, console.Steps()), ProgramEnd)
        << control_event;
    EXPECT_TRUE(GivenUp(*job, spooler)) << control_event;
  }
}

TEST(PrintJobTest, AJobTheSpoolerEndsGivesItsResult) {
  const std::unique_ptr<PrintJob> job = PrintJob::Run([](const std::atomic<bool>&) {
    return PrintResult{PrintOutcome::kFailed, "out of paper"};
  });
  FakeConsole console;
  PrintWaitSteps steps = console.Steps();
  steps.wait = [](MonoTime, HANDLE done) { WaitForSingleObject(done, 10000); };
  const PrintResult result = AwaitPrintJob(*job, MonoTime{30s}, console.Handler(), console.arrived, steps);
  EXPECT_EQ(result.outcome, PrintOutcome::kFailed);
  EXPECT_EQ(result.failure, "out of paper");
}

}  // namespace
}  // namespace jotbox
