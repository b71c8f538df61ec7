// Ways out of the program from each of its screens, not only the main one:
// every mode set at the start is reset on the way out, and a terminal that
// goes away ends the program without it spinning. Also: the program sleeps
// while it waits for keys.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>

#include "reliability/jotbox_run.h"
#include "support/file_test_support.h"

namespace jotbox {
namespace {

using namespace std::chrono_literals;
using testing::JotBoxOptions;
using testing::JotBoxRun;
using testing::ModesText;
using testing::OutputAfterLastFrame;
using testing::TemporaryDirectory;
namespace marks = testing::marks;

// Each mode the program sets at the start with the xterm-256color strings,
// and the string that resets it. Both must come on every way out, the reset
// after the last set.
struct Mode {
  const char* name;
  std::string_view set;
  std::string_view reset;
};
constexpr Mode kModes[] = {
    {"keypad transmit", "\x1b[?1h\x1b=", "\x1b[?1l\x1b>"},
    {"alternate screen", "\x1b[?1049h", "\x1b[?1049l"},
    {"cursor visibility", "\x1b[?25l", "\x1b[?25h"},
    {"xterm Alt sends ESC", "\x1b[?1036h", "\x1b[?1036r"},
    {"bracketed paste", "\x1b[?2004h", "\x1b[?2004l"},
    {"mouse reports", "\x1b[?1000h\x1b[?1006h", "\x1b[?1006l\x1b[?1000l"},
};

constexpr std::string_view kColourChooser = "Use Arrow Keys to Move";

// A screen of the program and how to get there from the main screen.
struct Place {
  const char* name;
  std::string_view keys;
  std::string_view mark;
};
constexpr Place kPlaces[] = {
    {"MainScreen", "", marks::kMainScreen},
    // Nothing typed: what becomes of a note being written is another matter.
    {"Composer", " ", marks::kComposer},
    {"Browser", testing::keys::kF3, marks::kNoteList},
    {"ColourChooser", "\x1bOP", kColourChooser},  // F1
};

void PrintTo(const Place& place, std::ostream* out) { *out << place.name; }

struct Leaving {
  const char* name;
  int signal_number;  // sent as a signal, or typed (Ctrl-C)
  bool typed;
};
constexpr Leaving kLeavings[] = {
    {"CtrlC", SIGINT, true},
    {"Sigterm", SIGTERM, false},
    {"Sighup", SIGHUP, false},
};

// Ended for the signal: by it, or with the shells' status for it.
bool EndedFor(int wait_status, int signal_number) {
  if (WIFSIGNALED(wait_status)) return WTERMSIG(wait_status) == signal_number;
  return WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == 128 + signal_number;
}

std::string Visible(std::string_view bytes) {
  std::string out;
  for (const char c : bytes) out += c == '\x1b' ? std::string("\\e") : std::string(1, c);
  return out;
}

// One note on disk, so that the browser shows its list.
void WriteOneNote(const std::string& directory) {
  testing::WriteBytes(directory + "/note1.jbx", std::string(1040, 'w') + "\r\n");
}

// The main screen, then the place.
bool GoTo(JotBoxRun& run, const Place& place) {
  if (!run.ToMainScreen("ways out")) return false;
  if (place.keys.empty()) return true;
  run.Type(place.keys);
  return run.WaitForScreen(place.mark);
}

struct WayOut {
  Place place;
  Leaving leaving;
};

void PrintTo(const WayOut& way, std::ostream* out) { *out << way.place.name << way.leaving.name; }

std::vector<WayOut> AllWaysOut() {
  std::vector<WayOut> ways;
  for (const Place& place : kPlaces) {
    for (const Leaving& leaving : kLeavings) ways.push_back({place, leaving});
  }
  return ways;
}

class WaysOutTest : public ::testing::TestWithParam<WayOut> {};

TEST_P(WaysOutTest, EndForTheSignalAndResetEveryMode) {
  const WayOut& way = GetParam();
  TemporaryDirectory directory;
  WriteOneNote(directory.path());
  JotBoxRun run(JotBoxOptions(directory.path()));
  ASSERT_TRUE(GoTo(run, way.place)) << run.screen().ScreenText();

  if (way.leaving.typed) {
    run.Type("\x03");
  } else {
    run.session().Signal(way.leaving.signal_number);
  }
  ASSERT_TRUE(run.WaitForExit()) << run.screen().ScreenText();

  EXPECT_TRUE(EndedFor(run.session().wait_status(), way.leaving.signal_number))
      << "wait status " << run.session().wait_status() << "; " << run.session().error_output();
  EXPECT_EQ(ModesText(run.session().CurrentModes()), ModesText(run.session().modes_before()));
  const std::string& output = run.session().output();
  const std::string_view farewell = OutputAfterLastFrame(run.session());
  for (const Mode& mode : kModes) {
    SCOPED_TRACE(mode.name);
    ASSERT_NE(output.find(mode.set), std::string::npos) << "never set: the check would prove nothing";
    EXPECT_NE(farewell.find(mode.reset), std::string_view::npos) << Visible(farewell);
    EXPECT_GT(output.rfind(mode.reset), output.rfind(mode.set));
  }
  EXPECT_FALSE(run.screen().alternate_screen());
  EXPECT_TRUE(run.screen().cursor_visible());
}

INSTANTIATE_TEST_SUITE_P(EveryScreen, WaysOutTest, ::testing::ValuesIn(AllWaysOut()),
                         [](const ::testing::TestParamInfo<WayOut>& info) {
                           return std::string(info.param.place.name) + info.param.leaving.name;
                         });

// ESC from the main screen, the normal end, resets the same modes.
TEST(NormalEndTest, ResetsEveryMode) {
  TemporaryDirectory directory;
  JotBoxRun run(JotBoxOptions(directory.path()));
  ASSERT_TRUE(run.ToMainScreen("ways out")) << run.screen().ScreenText();
  run.PressEscape();
  ASSERT_TRUE(run.WaitForExit()) << run.screen().ScreenText();
  EXPECT_EQ(testing::ExitStatusOf(run.session().wait_status()), 0);
  const std::string_view farewell = OutputAfterLastFrame(run.session());
  for (const Mode& mode : kModes) {
    EXPECT_NE(farewell.find(mode.reset), std::string_view::npos) << mode.name << ": " << Visible(farewell);
  }
}

// --no-mouse and JOTBOX_MOUSE=0 leave the terminal's mouse alone: the
// reports are never turned on (nor off).
TEST(NoMouseTest, TheMouseIsLeftToTheTerminal) {
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    std::vector<std::string> environment;
  };
  const Case cases[] = {
      {"--no-mouse", {"--no-mouse"}, {}},
      {"JOTBOX_MOUSE=0", {}, {"JOTBOX_MOUSE=0"}},
  };
  for (const Case& c : cases) {
    TemporaryDirectory directory;
    testing::PtyOptions options = JotBoxOptions(directory.path());
    options.arguments = c.arguments;
    options.environment.insert(options.environment.end(), c.environment.begin(), c.environment.end());
    JotBoxRun run(options);
    ASSERT_TRUE(run.ToMainScreen("no mouse")) << c.name << ": " << run.screen().ScreenText();
    run.PressEscape();
    ASSERT_TRUE(run.WaitForExit()) << c.name;
    EXPECT_EQ(run.session().output().find("\x1b[?1000"), std::string::npos) << c.name;
    EXPECT_NE(run.session().output().find("\x1b[?2004h"), std::string::npos) << c.name << ": paste is still on";
  }
}

// A generous bound: a program that spins uses about all of the time.
constexpr double kMostCpuShare = 0.3;

// The terminal goes away (its window closed): the program ends as for a
// hang-up, at once and without spinning on a terminal that reads nothing.
class HangUpTest : public ::testing::TestWithParam<Place> {};

TEST_P(HangUpTest, EndsWithoutSpinning) {
  const Place& place = GetParam();
  TemporaryDirectory directory;
  WriteOneNote(directory.path());
  JotBoxRun run(JotBoxOptions(directory.path()));
  ASSERT_TRUE(GoTo(run, place)) << run.screen().ScreenText();
  const auto cpu_before = run.session().CpuTime();
  const auto hung_up = testing::Clock::now();
  run.session().HangUp();
  ASSERT_TRUE(run.session().WaitForExit(testing::kScreenTimeout)) << "the program outlived its terminal";
  const auto wall = testing::Clock::now() - hung_up;
  const auto cpu = run.session().CpuTime() - cpu_before;
  EXPECT_TRUE(EndedFor(run.session().wait_status(), SIGHUP))
      << "wait status " << run.session().wait_status() << "; " << run.session().error_output();
  EXPECT_LE(std::chrono::duration<double>(cpu).count(),
            kMostCpuShare * std::chrono::duration<double>(wall).count() + 0.1)
      << "CPU after the hang-up: the program spun";
}

INSTANTIATE_TEST_SUITE_P(EveryScreen, HangUpTest, ::testing::ValuesIn(kPlaces),
                         [](const ::testing::TestParamInfo<Place>& info) { return info.param.name; });

// Waiting for keys, the program sleeps: the title screen's field editor, the
// main screen (with its marquee stepping) and the composer's editor.
TEST(IdleTest, WaitingScreensUseAlmostNoCpu) {
  TemporaryDirectory directory;
  JotBoxRun run(JotBoxOptions(directory.path()));
  const auto measure = [&run](const char* where) {
    const auto cpu_before = run.session().CpuTime();
    const auto start = testing::Clock::now();
    run.ReadFor(2s);
    const double wall = std::chrono::duration<double>(testing::Clock::now() - start).count();
    const double cpu = std::chrono::duration<double>(run.session().CpuTime() - cpu_before).count();
    EXPECT_LE(cpu, kMostCpuShare * wall) << where << ": " << cpu << " s of CPU in " << wall << " s";
  };
  ASSERT_TRUE(run.ToTitleScreen()) << run.screen().ScreenText();
  measure("the title screen's field");
  run.Type("idle");
  run.Type(testing::keys::kEnter);
  ASSERT_TRUE(run.WaitForScreen(marks::kMainScreen)) << run.screen().ScreenText();
  measure("the main screen");
  run.Type(" ");
  ASSERT_TRUE(run.WaitForScreen(marks::kComposer)) << run.screen().ScreenText();
  measure("the composer");
  ASSERT_FALSE(run.session().exited());
}

}  // namespace
}  // namespace jotbox
