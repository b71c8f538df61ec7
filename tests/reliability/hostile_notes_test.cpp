// Notes that try to reach past the program: a note holding terminal control
// sequences is shown as glyphs and the terminal receives none of them; a note
// whose name has blanks, quotes or semicolons is listed, viewed, printed and
// deleted as itself, and printing starts no shell.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "console/device/program_end.h"
#include "support/file_test_support.h"
#include "support/pty_session.h"
#include "support/stand_in_lp.h"

namespace jotbox {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::JotBoxOptions;
using testing::PtySession;
using testing::TemporaryDirectory;
using testing::WriteBytes;
namespace keys = testing::keys;
namespace marks = testing::marks;

// Where the note view leaves a note's characters uncovered: inside its frame,
// from row 7, column 22 on (offsets into the note's one line).
constexpr std::size_t NoteOffsetOf(int row, int column) {
  return static_cast<std::size_t>(80 * (row - 1) + column - 1);
}

struct Payload {
  const char* bytes;  // as the note holds it
  const char* shown;  // the glyphs the view shows for it
};

// Clear the screen, set the clipboard (OSC 52), set the window title, a device
// control string, bare BEL and backspace bytes.
const Payload kPayloads[] = {
    {"A\x1b[2J clip \x1b]52;c;SGVsbG8=\x07", "A\u2190[2J clip \u2190]52;c;SGVsbG8=\u2022"},
    {"title \x1b]0;pwned\x07", "title \u2190]0;pwned\u2022"},
    {"dcs \x1bP+q544e\x1b\\ bell \x07 bs \x08", "dcs \u2190P+q544e\u2190\\ bell \u2022 bs \u25D8"},
};

// A note of the composer's size with one payload a row inside the frame.
std::string NoteWithControlSequences() {
  std::string text(1040, ' ');
  int row = 7;
  for (const Payload& payload : kPayloads) {
    const std::string_view bytes = payload.bytes;
    text.replace(NoteOffsetOf(row++, 22), bytes.size(), bytes);
  }
  return text + "\r\n";
}

// Every sequence the program may send: cursor moves, erase, colours, modes
// and the cursor's shape (CSI), the editing operations (insert and delete
// character and line, scroll region, scrolling; reverse index), and the
// keypad modes of smkx and rmkx; the keyboard protocol's question (with the
// device attributes request), push and pop.
bool IsProgramSequence(std::string_view sequence) {
  if (sequence == "\x1b=" || sequence == "\x1b>" || sequence == "\x1bM") return true;
  if (sequence == "\x1b[?u" || sequence == "\x1b[c" || sequence == "\x1b[>1u" || sequence == "\x1b[<u") return true;
  if (sequence.size() < 3 || sequence[1] != '[') return false;
  // s and r save and put back a mode (the Alt setting on xterm); r also sets the scroll region.
  return std::string_view("HGCDJmhlqtsr@PLMST").find(sequence.back()) != std::string_view::npos;
}

// Whether a payload of the note follows an ESC anywhere in the output.
bool FollowsAnEscape(std::string_view output, std::string_view payload) {
  for (std::size_t at = output.find(payload); at != std::string_view::npos; at = output.find(payload, at + 1)) {
    if (at > 0 && output[at - 1] == '\x1b') return true;
  }
  return false;
}

TEST(HostileNotesTest, ControlSequencesInANoteNeverReachTheTerminal) {
  TemporaryDirectory directory;
  WriteBytes("note1.jbx", NoteWithControlSequences());
  PtySession run(JotBoxOptions(directory.path()));
  ASSERT_TRUE(run.ToMainScreen("view it"));
  run.Type(keys::kF3);
  ASSERT_TRUE(run.WaitForScreen(marks::kNoteList)) << run.screen().ScreenText();
  run.Type(keys::kEnter);
  ASSERT_TRUE(run.WaitForScreen(marks::kNoteView)) << run.screen().ScreenText();
  // The control bytes are shown as their glyphs.
  for (const Payload& payload : kPayloads) {
    EXPECT_TRUE(run.screen().Shows(payload.shown)) << payload.shown << "\n" << run.screen().ScreenText();
  }
  run.Type("x");
  ASSERT_TRUE(run.WaitForScreen(marks::kNoteList));
  run.PressEscape();
  ASSERT_TRUE(run.WaitForScreen(marks::kMainScreen));
  run.PressEscape();
  ASSERT_TRUE(run.WaitForExit());
  EXPECT_EQ(testing::ExitStatusOf(run.wait_status()), kExitNormal);

  const std::string& output = run.output();
  for (const std::string& sequence : run.screen().sequences()) {
    EXPECT_TRUE(IsProgramSequence(sequence)) << "the terminal was sent ESC " << sequence.substr(1);
  }
  // A line feed is the terminal's index, which scrolls a region up; a note's
  // line feeds are shown as glyphs, as the payloads above show.
  for (const std::uint8_t control : run.screen().bare_controls()) {
    EXPECT_EQ(control, '\n') << "control byte " << int{control} << " reached the terminal outside a sequence";
  }
  for (const std::string_view payload : {"]52;", "]0;", "[2J clip", "P+q544e"}) {
    EXPECT_FALSE(FollowsAnEscape(output, payload)) << payload;
  }
}

// --- Names that a shell would take apart ---------------------------------------------

struct OddName {
  const char* title;
  const char* name;
  std::vector<std::string> decoys;  // the pieces a shell would split the name into
};

void PrintTo(const OddName& name, std::ostream* out) { *out << name.title; }

const OddName kOddNames[] = {
    {"BlanksQuotesSemicolon", "a b;'c\".jbx", {"a", "b"}},
    {"CommandSubstitution", "$(id)&|.jbx", {"id"}},
    {"Backquotes", "`id`;x .jbx", {"x"}},
};

// A stand-in for the spooler on PATH: it keeps its arguments, its input and
// the name of the process that started it.
void InstallSpoolerStandIn(const std::string& directory) {
  fs::create_directories(directory + "/bin");
  fs::create_directories(directory + "/printed");
  const std::string printed = directory + "/printed";
  testing::InstallStandInLp(directory + "/bin", "for argument in \"$@\"; do printf '%s\\n' \"$argument\"; done > '" +
                                                    printed +
                                                    "/argv'\n"
                                                    "cat > '" +
                                                    printed +
                                                    "/input'\n"
                                                    "cat /proc/$PPID/comm > '" +
                                                    printed + "/parent'");
}

class OddNameTest : public ::testing::TestWithParam<OddName> {};

TEST_P(OddNameTest, IsListedViewedPrintedAndDeletedAsItself) {
  const OddName& odd = GetParam();
  TemporaryDirectory directory;
  InstallSpoolerStandIn(directory.path());
  std::string note = "Printed as itself";
  note.resize(1040, ' ');
  WriteBytes(odd.name, note + "\r\n");
  for (const std::string& decoy : odd.decoys) WriteBytes(decoy, "decoy");

  testing::PtyOptions options = JotBoxOptions(directory.path());
  options.environment.push_back("PATH=" + directory.path() + "/bin:/usr/bin:/bin");
  PtySession run(options);
  ASSERT_TRUE(run.ToMainScreen("names"));
  run.Type(keys::kF3);
  ASSERT_TRUE(run.WaitForScreen(odd.name)) << run.screen().ScreenText();

  run.Type(keys::kEnter);
  ASSERT_TRUE(run.WaitForScreen(marks::kNoteView)) << run.screen().ScreenText();
  EXPECT_TRUE(run.screen().Shows("Printed as itself"));
  run.Type("P");
  const std::string printed = directory.path() + "/printed/";
  ASSERT_TRUE(run.WaitForScreen(marks::kNoteList));
  EXPECT_EQ(testing::ReadBytes(printed + "argv"), "-s\n-o\ncpi=12\n");
  EXPECT_NE(testing::ReadBytes(printed + "input").find("Printed as itself"), std::string::npos);
  EXPECT_EQ(testing::ReadBytes(printed + "parent"), "jotbox\n") << "the spooler was not started by the program itself";

  run.Type(keys::kEnter);
  ASSERT_TRUE(run.WaitForScreen(marks::kNoteView));
  run.Type("D");
  ASSERT_TRUE(run.WaitForScreen(marks::kNoteList));
  run.PressEscape();
  ASSERT_TRUE(run.WaitForScreen(marks::kMainScreen)) << run.screen().ScreenText();
  run.PressEscape();
  ASSERT_TRUE(run.WaitForExit());
  EXPECT_EQ(testing::ExitStatusOf(run.wait_status()), kExitNormal) << run.error_output();

  EXPECT_FALSE(testing::Exists(odd.name)) << "the note was not deleted";
  for (const std::string& decoy : odd.decoys) EXPECT_TRUE(testing::Exists(decoy)) << decoy;
}

INSTANTIATE_TEST_SUITE_P(Names, OddNameTest, ::testing::ValuesIn(kOddNames),
                         [](const ::testing::TestParamInfo<OddName>& info) { return info.param.title; });

}  // namespace
}  // namespace jotbox
