// Ends that come from outside the program: a signal while a note is typed, a
// terminal that has stopped reading, a start without the descriptors the
// program needs, terminals it cannot drive.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <csignal>
#include <string>

#include "console/device/program_end.h"
#include "support/file_test_support.h"
#include "support/pty_session.h"

namespace jotbox {
namespace {

using testing::JotBoxOptions;
using testing::PtySession;
using testing::TemporaryDirectory;
namespace marks = testing::marks;

// Limit for the waits on a blocked terminal and on a failed start; the composer tests use the
// wait's default.
constexpr std::chrono::seconds kPatience{10};

// Gives 0 for a program that exited by itself, and no signal has that number. A program that
// caught SIGINT and then exited with a status of its own would fail the comparison, so these tests
// ask for death by the signal itself.
int DeathSignal(int wait_status) { return WIFSIGNALED(wait_status) ? WTERMSIG(wait_status) : 0; }

// Waits for each screen before typing on, and stops with false at the first one that doesn't come.
// The last wait matters most: once the text is on the screen, the composer holds it, so a signal
// sent afterwards finds a note to rescue.
bool ToComposerWithText(PtySession& run, std::string_view text) {
  if (!run.ToMainScreen("hello")) return false;
  run.Type(" ");
  if (!run.WaitForScreen(marks::kComposer)) return false;
  run.Type(text);
  return run.WaitForScreen(text);
}

TEST(EndedFromOutsideTest, AnInterruptInTheComposerPrintsTheNoteAfterTheRestore) {
  TemporaryDirectory directory;
  PtySession run(JotBoxOptions(directory.path()));
  ASSERT_TRUE(ToComposerWithText(run, "words worth keeping")) << run.screen().ScreenText();
  run.Type(testing::keys::kCtrlC);
  ASSERT_TRUE(run.WaitForExit());
  EXPECT_EQ(DeathSignal(run.wait_status()), SIGINT);
  // The comparison is exact: after the text's own line come four empty ones, and nothing else may
  // be on standard error.
  EXPECT_EQ(run.error_output(),
            "The note was not saved: JOT-BOX was interrupted. Its text:\nwords worth keeping\n\n\n\n\n");
  EXPECT_FALSE(testing::Exists(directory.path() + "/note1.jbx"));
}

TEST(EndedFromOutsideTest, AHangUpInTheComposerSavesTheNote) {
  TemporaryDirectory directory;
  PtySession run(JotBoxOptions(directory.path()));
  ASSERT_TRUE(ToComposerWithText(run, "words worth keeping")) << run.screen().ScreenText();
  run.Signal(SIGHUP);
  ASSERT_TRUE(run.WaitForExit());
  EXPECT_EQ(DeathSignal(run.wait_status()), SIGHUP);
  const std::string saved = testing::ReadBytes(directory.path() + "/note1.jbx");
  // Checked before the substr below, which throws when its start lies past the end. The size is 13
  // rows of 80 characters plus two bytes for the line end.
  ASSERT_EQ(saved.size(), 1042u);
  // 8 * 80 + 21 - 80 is 581, or 7 * 80 + 21: row 8, column 22 of the note, counted from 1. The
  // text is 19 characters long.
  EXPECT_EQ(saved.substr(8 * 80 + 21 - 80, 19), "words worth keeping");
}

// A stopped program whose terminal is closed gets SIGHUP, SIGTERM and
// SIGCONT at once: the hang-up decides, whatever came with it, and the note
// is saved.
TEST(EndedFromOutsideTest, AHangUpAmongOtherEndsSavesTheNote) {
  TemporaryDirectory directory;
  PtySession run(JotBoxOptions(directory.path()));
  ASSERT_TRUE(ToComposerWithText(run, "kept through the end")) << run.screen().ScreenText();
  // While the program is stopped, the next two signals stay pending, so it finds both when SIGCONT
  // wakes it. SIGTERM is sent first, yet SIGHUP has to decide.
  run.Signal(SIGSTOP);
  run.Signal(SIGTERM);
  run.Signal(SIGHUP);
  run.Signal(SIGCONT);
  ASSERT_TRUE(run.WaitForExit());
  EXPECT_EQ(DeathSignal(run.wait_status()), SIGHUP);
  EXPECT_EQ(testing::ReadBytes(directory.path() + "/note1.jbx").substr(8 * 80 + 21 - 80, 20), "kept through the end");
}

// Where the note's text cannot be written to standard error, it is saved as
// a note file instead.
TEST(EndedFromOutsideTest, ATerminationWhoseMessageCannotBeWrittenSavesTheNote) {
  TemporaryDirectory directory;
  PtySession run(JotBoxOptions(directory.path()));
  ASSERT_TRUE(ToComposerWithText(run, "words worth keeping")) << run.screen().ScreenText();
  // Comes before the signal, so that the message already fails when the program tries to write it.
  run.CloseErrorOutput();
  run.Signal(SIGTERM);
  ASSERT_TRUE(run.WaitForExit());
  EXPECT_EQ(DeathSignal(run.wait_status()), SIGTERM) << "a failed message is no end of its own";
  const std::string saved = testing::ReadBytes(directory.path() + "/note1.jbx");
  ASSERT_EQ(saved.size(), 1042u);
  EXPECT_EQ(saved.substr(8 * 80 + 21 - 80, 19), "words worth keeping");
}

TEST(EndedFromOutsideTest, ATerminationEndsTheProgramWhileTheTerminalReadsNothing) {
  TemporaryDirectory directory;
  PtySession run(JotBoxOptions(directory.path()));
  ASSERT_TRUE(run.ToMainScreen("hello")) << run.screen().ScreenText();
  // The marquee's next step, and the repaint for the new size, find no room
  // and wait for it.
  run.FillOutput();
  run.Resize(30, 100);
  run.Signal(SIGTERM);
  // This wait has to leave the output unread, since taking bytes from the terminal would make room
  // and end the blockage under test.
  ASSERT_TRUE(run.WaitForExitUnread(kPatience)) << "the program waits for the terminal";
  EXPECT_EQ(DeathSignal(run.wait_status()), SIGTERM);
}

struct StartFailure {
  const char* name;
  // Entries of the form NAME=value that replace those of the same name; each needs its '='.
  std::vector<std::string> environment;
  // Without a value, no limit is asked for.
  std::optional<rlim_t> descriptor_limit;
  // Without the final newline, which the test adds.
  std::string message;
};

void PrintTo(const StartFailure& failure, std::ostream* out) { *out << failure.name; }

class StartFailureTest : public ::testing::TestWithParam<StartFailure> {};

TEST_P(StartFailureTest, SaysWhatAndWhyAndLeavesTheTerminalAlone) {
  TemporaryDirectory directory;
  testing::PtyOptions options = JotBoxOptions(directory.path());
  for (const std::string& entry : GetParam().environment) {
    // Keeps the '=', so "TERM=vt52" gives "TERM=", which doesn't match a longer name such as
    // TERMINFO. Without an '=', npos + 1 wraps to 0 and the empty prefix would erase the whole
    // environment.
    const std::string name = entry.substr(0, entry.find('=') + 1);
    std::erase_if(options.environment, [&](const std::string& old) { return old.starts_with(name); });
    options.environment.push_back(entry);
  }
  options.descriptor_limit = GetParam().descriptor_limit;
  PtySession session(options);
  ASSERT_TRUE(session.WaitForExit(kPatience));
  EXPECT_EQ(testing::ExitStatusOf(session.wait_status()), kExitNoTerminal);
  EXPECT_EQ(session.error_output(), GetParam().message + "\n");
  // Not one byte may reach the terminal, not even a mode switch that is later undone.
  EXPECT_EQ(session.output(), "");
}

// A limit of 5 allows descriptors 0 to 4, and 6 allows one more, which moves the failure from the
// signal pipe to the terminal database. Opening another descriptor earlier in the start shifts
// both numbers.
const StartFailure kStartFailures[] = {
    {"NoRoomForTheSignalPipe",
     {},
     5,
     "JOT-BOX cannot set up its signal pipe: no file descriptor is left (Too many open files)."},
    {"NoRoomForTheTerminalDatabase",
     {},
     6,
     "JOT-BOX cannot use this terminal: no file descriptor is left to read the terminal database."},
    {"TermUnset",
     {"TERM="},
     std::nullopt,
     "JOT-BOX cannot use this terminal: TERM is not set; set it to the type of your terminal, for example "
     "TERM=xterm-256color."},
    {"Vt52",
     {"TERM=vt52"},
     std::nullopt,
     "JOT-BOX cannot use this terminal: the terminal type vt52 is not an ANSI (VT100-compatible) terminal, which "
     "JOT-BOX needs."},
};

// The names become part of the test names, so they must be unique and hold only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, StartFailureTest, ::testing::ValuesIn(kStartFailures),
                         [](const ::testing::TestParamInfo<StartFailure>& info) { return info.param.name; });

}  // namespace
}  // namespace jotbox
