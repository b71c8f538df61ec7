// Every way out of the program leaves the terminal as it was: the same modes,
// the cursor shown, the alternate screen left.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <csignal>
#include <functional>
#include <ostream>
#include <string>

#include "console/device/program_end.h"
#include "support/file_test_support.h"
#include "support/output_frames.h"
#include "support/pty_session.h"

namespace jotbox {
namespace {

using testing::JotBoxOptions;
using testing::ModesText;
using testing::OutputAfterLastFrame;
using testing::PtySession;
using testing::TemporaryDirectory;
using testing::UnprivilegedJotBoxOptions;
namespace keys = testing::keys;
namespace marks = testing::marks;

// xterm-256color's strings for showing the cursor and leaving the alternate
// screen, as its terminfo entry has them.
constexpr std::string_view kCursorVisible = "\x1b[?25h";
constexpr std::string_view kLeaveAlternateScreen = "\x1b[?1049l";
constexpr std::string_view kEnterAlternateScreen = "\x1b[?1049h";
constexpr std::string_view kCursorHidden = "\x1b[?25l";

struct WayOut {
  const char* name;
  int exit_status;  // -1: it dies by the signal
  int death_signal;
  // Runs from the main screen and makes the program end.
  std::function<void(PtySession&)> leave;
  // The program cannot save a note here.
  bool read_only_directory = false;
};

void PostNoteAndSave(PtySession& run) {
  run.Type(" ");
  ASSERT_TRUE(run.WaitForScreen(marks::kComposer)) << run.screen().ScreenText();
  run.Type("lost words");
  run.PressEscape();
}

const WayOut kWaysOut[] = {
    {"Escape", kExitNormal, 0, [](PtySession& run) { run.PressEscape(); }},
    // A shell sees an interrupted program as one, and stops a loop around it.
    {"CtrlC", -1, SIGINT, [](PtySession& run) { run.Type(keys::kCtrlC); }},
    {"Sigterm", -1, SIGTERM, [](PtySession& run) { run.Signal(SIGTERM); }},
    {"Sighup", -1, SIGHUP, [](PtySession& run) { run.Signal(SIGHUP); }},
    // No core file: the status alone.
    {"Sigquit", kExitQuit, 0, [](PtySession& run) { run.Signal(SIGQUIT); }},
    {"ErrorStop", kExitErrorStop, 0, PostNoteAndSave, true},
};

void PrintTo(const WayOut& way, std::ostream* out) { *out << way.name; }

class TerminalRestoreTest : public ::testing::TestWithParam<WayOut> {};

TEST_P(TerminalRestoreTest, LeavesTheTerminalAsItWas) {
  const WayOut& way = GetParam();
  TemporaryDirectory directory;
  // Root could write into a read-only directory all the same.
  const testing::PtyOptions options =
      way.read_only_directory ? UnprivilegedJotBoxOptions(directory.path()) : JotBoxOptions(directory.path());
  if (way.read_only_directory) ::chmod(directory.path().c_str(), 0555);
  PtySession run(options);
  ASSERT_TRUE(run.ToMainScreen("hello")) << run.screen().ScreenText();
  EXPECT_NE(ModesText(run.CurrentModes()), ModesText(run.modes_before())) << "the program runs with raw modes";

  way.leave(run);
  ASSERT_TRUE(run.WaitForExit()) << run.screen().ScreenText();

  const int wait_status = run.wait_status();
  EXPECT_EQ(testing::ExitStatusOf(wait_status), way.exit_status) << run.error_output();
  EXPECT_EQ(WIFSIGNALED(wait_status) ? WTERMSIG(wait_status) : 0, way.death_signal);
  EXPECT_EQ(ModesText(run.CurrentModes()), ModesText(run.modes_before()));
  const std::string& output = run.output();
  const std::string_view farewell = OutputAfterLastFrame(run);
  EXPECT_NE(farewell.find(kCursorVisible), std::string_view::npos) << "no cursor-visible sequence at the end";
  EXPECT_NE(farewell.find(kLeaveAlternateScreen), std::string_view::npos) << "the alternate screen is not left";
  EXPECT_GT(output.rfind(kLeaveAlternateScreen), output.rfind(kEnterAlternateScreen));
  EXPECT_GT(output.rfind(kCursorVisible), output.rfind(kCursorHidden));
  EXPECT_FALSE(run.screen().alternate_screen());
  EXPECT_TRUE(run.screen().cursor_visible());
}

TEST(ErrorStopTest, NamesTheFailureAndKeepsTheNoteOnStandardError) {
  TemporaryDirectory directory;
  const testing::PtyOptions options = UnprivilegedJotBoxOptions(directory.path());
  ::chmod(directory.path().c_str(), 0555);
  PtySession run(options);
  ASSERT_TRUE(run.ToMainScreen("hello")) << run.screen().ScreenText();
  PostNoteAndSave(run);
  ASSERT_TRUE(run.WaitForExit());
  const std::string& message = run.error_output();
  EXPECT_NE(message.find("note1.jbx"), std::string::npos) << message;
  EXPECT_NE(message.find("lost words"), std::string::npos) << message;
  EXPECT_FALSE(testing::Exists(directory.path() + "/note1.jbx"));
}

INSTANTIATE_TEST_SUITE_P(WaysOut, TerminalRestoreTest, ::testing::ValuesIn(kWaysOut),
                         [](const ::testing::TestParamInfo<WayOut>& info) { return info.param.name; });

}  // namespace
}  // namespace jotbox
