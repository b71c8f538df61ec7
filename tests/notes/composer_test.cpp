/*
 * Feeds ComposeNote a script of keys, pastes, clicks or an end from outside through a simulated
 * host, then checks the saved note file, the screen or the ProgramEnd message. Input has to be
 * scripted before the composer runs, because its times are counted from the host's clock at that
 * moment; ESC then saves and returns, while a script without ESC leaves the screen as it stood in
 * mid-edit. Notes go into the current directory, which the fixture makes a fresh one for each
 * test, so the first is expected as note1.jbx. Tests that need a second program, or that give up
 * permissions, do so in forked children, which report back by exit status or pipe.
 */
#include "notes/composer.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "console/device/console.h"
#include "console/device/program_end.h"
#include "console/files/file_services.h"
#include "host/posix_file_system.h"
#include "notes/note_file.h"
#include "support/file_test_support.h"
#include "support/test_host.h"
#include "widgets/field_editor.h"

namespace jotbox {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::CompareWithGolden;
using testing::RowText;
using testing::ScreenDump;
using testing::ScriptExhausted;
using testing::TestHost;

constexpr std::int16_t kBoxColor = 0x1B;
constexpr std::int16_t kKeyColor = 0x1E;

// 39 characters with blanks: typing them wraps "lazy" to the next line.
const std::string kFox = "the quick brown fox jumps over the lazy";
// The 34 characters left on the line once "lazy" has moved down; the blank between them goes too.
const std::string kFoxWrapped = "the quick brown fox jumps over the";
// 39 characters without a blank.
const std::string kSolid = "abcdefghijklmnopqrstuvwxyz0123456789ABC";

// Fills up with blanks to the full width of a note line, as a line is stored in the file. A longer
// text would be cut, so an expected line must not exceed that width.
std::string Padded(std::string text) {
  text.resize(static_cast<std::size_t>(kNoteLineLength), ' ');
  return text;
}

// A key script: characters and key codes in the order typed.
struct Keys {
  std::vector<std::int16_t> codes;
  // The cast through an unsigned byte keeps characters above 127 positive: '\x82' becomes 130,
  // where a signed char would give a negative code. Returns the script itself so that calls can be
  // chained.
  Keys& Text(std::string_view text) {
    for (char c : text) codes.push_back(static_cast<std::uint8_t>(c));
    return *this;
  }
  // Changes this script in place; a test holding a const one must copy it before adding the final
  // ESC.
  Keys& Press(std::int16_t code, int times = 1) {
    for (int i = 0; i < times; ++i) codes.push_back(code);
    return *this;
  }
};

// The keys arrive just after the composer has emptied the keyboard buffer.
void ScriptKeys(TestHost& host, const Keys& keys) {
  // One instant serves for the whole script, so the keys are told apart only by the order in which
  // they are added. It is counted from the present clock, which is why a script belongs before the
  // run that is to read it.
  const MonoTime when = host.Now() + 1ms;
  for (std::int16_t code : keys.codes) {
    host.AddKeyAt(when, testing::KeyFromCode(code));
  }
}

std::string ReadWholeFile(const std::string& name) {
  // Binary mode keeps the CR LF at the end of a note as two bytes. A file that cannot be opened
  // reads as an empty string, so tests that index into the result check its size first.
  std::ifstream in(name, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

std::vector<std::string> NamesInCurrentDirectory() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(".")) names.push_back(entry.path().filename().string());
  // The order of a directory listing is unspecified; sorting lets it be compared with a fixed
  // list.
  std::sort(names.begin(), names.end());
  return names;
}

// The note file of a note left at once, built from the file layout alone.
std::string ExpectedBlankNoteFile(std::string_view date_time_line) {
  std::string note(1040, ' ');
  // Overwrites as many bytes as it puts in, so the note stays 1040 characters long and later
  // offsets remain valid.
  auto put = [&](std::size_t offset, std::string_view bytes) { note.replace(offset, bytes.size(), bytes); };
  auto edge = [](char left, int inner, char right) {
    // An edge is two corners around the inner run: 9 inner cells make 11 bytes, which at offset 34
    // fill 34 to 44. The sides at 114 and 124 stand 80 bytes below those ends.
    return left + std::string(static_cast<std::size_t>(inner), '\xC4') + right;
  };
  put(34, edge('\xDA', 9, '\xBF'));
  note[114] = note[124] = '\xB3';
  put(115, " JOT-BOX ");
  put(194, edge('\xC0', 9, '\xD9'));
  put(340, edge('\xDA', 39, '\xBF'));
  // The sides of the frame in screen rows 7 to 13, columns 20 and 60. The file begins at the 80th
  // cell of the screen, so a cell's offset is 80 * (row - 1) + (column - 1) - 79. Row 7, column 20
  // gives 420, just before the date line at 421.
  for (std::size_t r = 7; r <= 13; ++r) note[80 * r - 140] = note[80 * r - 100] = '\xB3';
  put(421, date_time_line);
  put(980, edge('\xC0', 39, '\xD9'));
  return note + "\r\n";
}

// Each test runs in a fresh empty directory of its own.
class ComposerTest : public ::testing::Test {
 protected:
  void Script(const Keys& keys) { ScriptKeys(host, keys); }

  void Compose() { ComposeNote(console, files, box_color, key_color); }
  // Stops in the middle of an edit, when the editor waits for a key that never comes.
  void ComposeUntilTheScriptEnds() { EXPECT_THROW(Compose(), ScriptExhausted); }

  // Reads a line from the screen instead of the file, for tests that stop before anything is
  // saved.
  std::string LineShown(int line) const {
    return RowText(console.video(), NoteLineRow(line), kNoteLineColumn, kNoteLineColumn + kNoteLineLength - 1);
  }

  // The order of these members matters: the console is built on the host, and the file services on
  // the error state, so each must be constructed before its user and destroyed after it.
  TestHost host;
  Console console{host};
  FileErrorState errors;
  FileServices files{errors, ThisSystemsFiles()};
  std::int16_t box_color = kBoxColor;
  std::int16_t key_color = kKeyColor;

 private:
  // Not used by name: holding it is what keeps the test in its own directory until the fixture
  // goes.
  testing::TemporaryDirectory directory_;
};

TEST_F(ComposerTest, EscapeAtOnceSavesTheScreenTopAsNoteOne) {
  // The last field is hundredths of a second. 59.50 seconds round up to 60, which carries into the
  // minute, so 09:05:59.50 is expected as 09:06:00.
  host.SetWallTime(WallTime{2026, 3, 4, 9, 5, 59, 50});
  Script(Keys().Press(key::kEscape));

  Compose();

  ASSERT_EQ(NamesInCurrentDirectory(), std::vector<std::string>{"note1.jbx"});
  const std::string saved = ReadWholeFile("note1.jbx");
  ASSERT_EQ(saved.size(), 1042u);
  const std::string expected = ExpectedBlankNoteFile(" 03-04-2026                   09:06:00 ");
  // Compares byte by byte so that a failure names the offset. The casts print codes as numbers, as
  // many of these bytes are no readable characters. The size check above keeps the index in range.
  for (std::size_t offset = 0; offset < expected.size(); ++offset) {
    EXPECT_EQ(static_cast<int>(static_cast<std::uint8_t>(saved[offset])),
              static_cast<int>(static_cast<std::uint8_t>(expected[offset])))
        << "offset " << offset;
  }
  // The first byte of each of the 13 stored lines comes from column 80 of a screen row, which has
  // to be blank.
  for (int offset = 0; offset <= 960; offset += 80) EXPECT_EQ(saved[static_cast<std::size_t>(offset)], ' ') << offset;
}

TEST_F(ComposerTest, TheScreenIsClearedOnReturn) {
  Script(Keys().Text("some words").Press(key::kEscape));
  Compose();
  // A cleared cell is a blank, code 32, in attribute 7; the note's own colours must not remain.
  for (const Cell& cell : console.video()) ASSERT_EQ(cell, (Cell{32, 7}));
  EXPECT_EQ(console.CursorRow(), 1);
  EXPECT_EQ(console.CursorColumn(), 1);
}

TEST_F(ComposerTest, DrawsItsScreenAndWaitsOnLineOne) {
  // Exactly half a second is the smallest fraction that rounds up: 7.50 becomes 08, while the next
  // test's 7.49 stays 07.
  host.SetWallTime(WallTime{2026, 12, 21, 16, 59, 7, 50});
  ComposeUntilTheScriptEnds();
  EXPECT_EQ(RowText(console.video(), 7, 21, 59), " 12-21-2026                   16:59:08 ");
  EXPECT_EQ(console.cursor().row, 9);
  EXPECT_EQ(console.cursor().column, 21);
  EXPECT_TRUE(console.cursor().visible);
  EXPECT_EQ(CompareWithGolden(ScreenDump(console.video()), "composer_screen.txt"), "");
}

TEST_F(ComposerTest, TheTimeIsRoundedDownBelowHalfASecond) {
  host.SetWallTime(WallTime{2026, 12, 21, 16, 59, 7, 49});
  ComposeUntilTheScriptEnds();
  EXPECT_EQ(RowText(console.video(), 7, 21, 59), " 12-21-2026                   16:59:07 ");
}

// The SPACE that chose the command is left waiting by the main screen and
// dropped here; the keys typed after it, however quickly, are the note's.
TEST_F(ComposerTest, OnlyTheSpaceThatChoseTheCommandIsDropped) {
  const std::pair<const char*, const char*> cases[] = {
      {" ab", "abok"},  // the SPACE and two letters typed within a marquee step
      {"  x", " xok"},  // a second SPACE is typed text
      {"ab", "abok"},   // a click chose it: nothing of it waits
  };
  // The typed text is already waiting when the composer starts, and "ok" arrives a millisecond
  // later. For "  x" the first blank is dropped and the second kept, giving " xok"; for "ab" there
  // is no leading SPACE, so nothing is dropped.
  for (const auto& [typed, line] : cases) {
    host.Type(typed);
    Script(Keys().Text("ok").Press(key::kEscape));
    Compose();
    EXPECT_EQ(NoteLineText(ReadWholeFile("note1.jbx"), 1), Padded(line)) << typed;
    // Frees the name, so that the next round saves as note1.jbx again.
    std::filesystem::remove("note1.jbx");
  }
}

// One typed character is one keystroke: a nearest form that does not fit in
// the rest of its line is refused with the tune, never carried round from
// line 5 to line 1 nor typed over another line's text.
struct FormCase {
  const char* name;
  // Leaves the cursor where the form is to be typed.
  Keys before;
  std::string form;
  std::array<std::string, 5> lines;
  // True when the form must leave no character behind and play one tune.
  bool refused;
};

TEST_F(ComposerTest, ANearestFormStaysWholeInItsLine) {
  const std::string a39(39, 'A');
  const FormCase cases[] = {
      {"EUR after 38 on line 5, line 1 full",
       Keys().Text(a39).Press(key::kUp, 2).Text(std::string(38, 'x')),
       "EUR",
       {a39, "", "", "", std::string(38, 'x')},
       true},
      {"-- after 38 on line 1, line 2 holds text",
       Keys().Press(key::kDown).Text("two").Press(key::kUp).Text(std::string(38, 'y')),
       "--",
       {std::string(38, 'y'), "two", "", "", ""},
       true},
      {"... into the last three cells",
       Keys().Text(std::string(36, 'z')),
       "...",
       {std::string(36, 'z') + "...", "", "", "", ""},
       false},
  };
  for (const FormCase& c : cases) {
    Script(c.before);
    for (const KeyEvent& key : testing::NearestFormKeys(c.form)) host.AddKeyAt(host.Now() + 1ms, key);
    host.AddKeyAt(host.Now() + 1ms, CharacterKey(key::kEscape));
    // One host serves all the cases and its list of tunes keeps growing, so only the difference
    // belongs to this case.
    const std::size_t tunes_before = host.tunes().size();
    Compose();
    const std::string saved = ReadWholeFile("note1.jbx");
    for (int line = 1; line <= kNoteLineCount; ++line) {
      EXPECT_EQ(NoteLineText(saved, line), Padded(c.lines[static_cast<std::size_t>(line - 1)]))
          << c.name << ", line " << line;
    }
    EXPECT_EQ(host.tunes().size() - tunes_before, c.refused ? 1u : 0u) << c.name;
    std::filesystem::remove("note1.jbx");
  }
}

TEST_F(ComposerTest, ATakenNameIsNeverReplaced) {
  // Only number 2 is taken, yet the new note is expected as number 3: the free number 1 below it
  // is not filled.
  std::ofstream("note2.jbx", std::ios::binary) << "an older note";
  Script(Keys().Text("new").Press(key::kEscape));
  Compose();
  EXPECT_EQ(NamesInCurrentDirectory(), (std::vector<std::string>{"note2.jbx", "note3.jbx"}));
  EXPECT_EQ(ReadWholeFile("note2.jbx"), "an older note");
  EXPECT_EQ(NoteLineText(ReadWholeFile("note3.jbx"), 1), Padded("new"));
}

// --- Editing: the five lines after ESC ----------------------------------------------

struct LinesCase {
  const char* name;
  Keys keys;  // ESC follows
  std::array<std::string, 5> lines;
};

// GoogleTest finds this overload by the argument's type and prints the case name in place of the
// raw bytes of the struct.
void PrintTo(const LinesCase& c, std::ostream* os) { *os << c.name; }

// Joins the fixture's host, console and directory with a table of cases; each case runs as a test
// of its own in a new fixture.
class ComposerLinesTest : public ComposerTest, public ::testing::WithParamInterface<LinesCase> {};

TEST_P(ComposerLinesTest, SavesTheLinesAsShown) {
  // The parameter is const and Press changes its script, so ESC is added to a copy.
  Keys keys = GetParam().keys;
  Script(keys.Press(key::kEscape));
  Compose();
  const std::string saved = ReadWholeFile("note1.jbx");
  ASSERT_EQ(saved.size(), 1042u);
  for (int line = 1; line <= kNoteLineCount; ++line) {
    EXPECT_EQ(NoteLineText(saved, line), Padded(GetParam().lines[static_cast<std::size_t>(line - 1)]))
        << "line " << line;
  }
}

// kSolid with a blank typed over its sixth character.
const std::string kSolidWithBlank = "abcde ghijklmnopqrstuvwxyz0123456789ABC";

INSTANTIATE_TEST_SUITE_P(
    Cases, ComposerLinesTest,
    ::testing::Values(
        LinesCase{"FullLineWrapsItsLastWord", Keys().Text(kFox).Text(" dog"), {kFoxWrapped, "lazy dog", "", "", ""}},
        LinesCase{"FullLineWithoutBlankIsNotWrapped",
                  Keys().Press(key::kDown).Text("keep").Press(key::kUp).Text(kSolid).Text("!"),
                  {kSolid, "keep!", "", "", ""}},
        LinesCase{"LineFiveIsNeverWrapped", Keys().Press(key::kDown, 4).Text(kFox).Text("x"), {"x", "", "", "", kFox}},
        LinesCase{"WrapReplacesTheNextLinesText",
                  Keys().Press(key::kDown).Text("old text").Press(key::kUp).Text(kFox),
                  {kFoxWrapped, "lazy", "", "", ""}},
        LinesCase{"WrapFromLineFourThenForwardsFromFiveKeepsLineOne",
                  Keys().Text("first").Press(key::kDown, 3).Text(kFox).Press(key::kEnter).Text("!"),
                  {"first!", "", "", kFoxWrapped, "lazy"}},
        LinesCase{"ReenteredWrappedLineWrapsAgain",
                  Keys().Text(kFox).Press(key::kUp).Text("The").Press(key::kRight, 35).Text("s"),
                  {"The quick brown fox jumps over the", "s", "", "", ""}},
        LinesCase{"BlankInTheLastCellCarriesNothing",
                  Keys()
                      .Press(key::kDown)
                      .Text("keep")
                      .Press(key::kUp)
                      .Text("the quick brown fox jumps over the laz ")
                      .Text("!"),
                  {"the quick brown fox jumps over the laz", "keep!", "", "", ""}},
        LinesCase{"UpOnLineOneGoesToLineFive", Keys().Press(key::kUp).Text("five"), {"", "", "", "", "five"}},
        LinesCase{"DownOnLineFiveGoesToLineOne",
                  Keys().Text("one").Press(key::kDown, 4).Text("five").Press(key::kDown).Text("!"),
                  {"one!", "", "", "", "five"}},
        LinesCase{"EnterOnLineFiveGoesToLineOne",
                  Keys().Text("one").Press(key::kEnter, 4).Text("five").Press(key::kEnter).Text("!"),
                  {"one!", "", "", "", "five"}},
        LinesCase{"LeftOnTheFirstCellGoesBack",
                  Keys().Text("one").Press(key::kDown).Press(key::kLeft).Text("!"),
                  {"one!", "", "", "", ""}},
        LinesCase{"FullLineWithATypedBlankLeftUpwardsIsNotWrapped",
                  Keys().Text(kSolid).Press(key::kUp).Press(key::kRight, 5).Text(" ").Press(key::kUp).Text("v"),
                  {kSolidWithBlank, "", "", "", "v"}},
        LinesCase{"FullLineWithATypedBlankLeftWithEscapeIsNotWrapped",
                  Keys().Text(kSolid).Text("two").Press(key::kUp).Press(key::kRight, 5).Text(" "),
                  {kSolidWithBlank, "two", "", "", ""}},
        LinesCase{"FullLineWithATypedBlankLeftForwardsWraps",
                  Keys().Text(kSolid).Text("two").Press(key::kUp).Press(key::kRight, 5).Text(" ").Press(key::kDown),
                  {"abcde", "ghijklmnopqrstuvwxyz0123456789ABC", "", "", ""}}),
    [](const ::testing::TestParamInfo<LinesCase>& info) { return std::string(info.param.name); });

// --- Editing: where the cursor waits and what the lines show ----------------------

struct CursorCase {
  const char* name;
  Keys keys;
  std::int16_t row;
  std::int16_t column;
  // The screen's lines before any saving, top to bottom.
  std::array<std::string, 5> shown;
};

void PrintTo(const CursorCase& c, std::ostream* os) { *os << c.name; }

class ComposerCursorTest : public ComposerTest, public ::testing::WithParamInterface<CursorCase> {};

TEST_P(ComposerCursorTest, WaitsOnTheExpectedCell) {
  Script(GetParam().keys);
  // Without ESC the composer stops at its next wait, so the cursor and lines seen here are those a
  // user would see while typing.
  ComposeUntilTheScriptEnds();
  EXPECT_EQ(console.cursor().row, GetParam().row);
  EXPECT_EQ(console.cursor().column, GetParam().column);
  for (int line = 1; line <= kNoteLineCount; ++line) {
    EXPECT_EQ(LineShown(line), Padded(GetParam().shown[static_cast<std::size_t>(line - 1)])) << "line " << line;
    // Also checks the colour of every cell in the line, since a carried or erased word could leave
    // the right characters in a wrong attribute.
    for (int column = kNoteLineColumn; column < kNoteLineColumn + kNoteLineLength; ++column) {
      EXPECT_EQ(console.CellAt(NoteLineRow(line), column).attribute, kKeyColor) << line << "," << column;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ComposerCursorTest,
    ::testing::Values(
        CursorCase{"AfterTheCarriedWord", Keys().Text(kFox), 10, 25, {kFoxWrapped, "lazy", "", "", ""}},
        CursorCase{"CarriedWordReplacesTheShownText",
                   Keys().Press(key::kDown).Text("old text here").Press(key::kUp).Text(kFox),
                   10,
                   25,
                   {kFoxWrapped, "lazy", "", "", ""}},
        CursorCase{"OnTheFirstCellOfAReenteredFullLine",
                   Keys().Text(kFox).Press(key::kUp),
                   9,
                   21,
                   {kFoxWrapped, "lazy", "", "", ""}},
        CursorCase{"OnTheNextLineAfterAFullLineWithoutBlank", Keys().Text(kSolid), 10, 21, {kSolid, "", "", "", ""}},
        CursorCase{"OnLineFiveAfterUpOnLineOne", Keys().Press(key::kUp), 13, 21, {"", "", "", "", ""}},
        CursorCase{"OnLineOneAfterAFullLineFive", Keys().Press(key::kUp).Text(kFox), 9, 21, {"", "", "", "", kFox}},
        CursorCase{"NoWordDrawnOverTheNextLine",
                   Keys().Text(kSolid).Text("two").Press(key::kUp).Press(key::kRight, 5).Text(" ").Press(key::kUp),
                   13,
                   21,
                   {kSolidWithBlank, "two", "", "", ""}}),
    [](const ::testing::TestParamInfo<CursorCase>& info) { return std::string(info.param.name); });

// --- Saving from other processes -------------------------------------------------

// Runs a whole composer in this process with the given keys, and when asked
// an end from outside a second after them. Returns the ProgramEnd it ended
// with, if any.
std::optional<ProgramEnd> ComposeInThisProcess(const Keys& keys, std::optional<EndReason> ended = std::nullopt) {
  // Builds everything anew and uses nothing of the fixture but its current directory, so it works
  // the same in the test itself and in a forked child. An empty result means that the composer
  // returned normally. Other exceptions, such as a script running out, pass through to the caller.
  TestHost host;
  Console console{host};
  FileErrorState errors;
  FileServices files{errors, ThisSystemsFiles()};
  std::int16_t box = kBoxColor, key = kKeyColor;
  ScriptKeys(host, keys);
  // The keys are due after a millisecond, so all of them have been typed when the end comes a
  // second later.
  if (ended) host.EndAt(host.Now() + 1s, *ended);
  try {
    ComposeNote(console, files, box, key);
  } catch (const ProgramEnd& end) {
    return end;
  }
  return std::nullopt;
}

TEST_F(ComposerTest, TwoProgramsSavingAtOnceWriteTwoNotes) {
  // A pipe as a starting gate: nothing is ever written to it, and both children block on reading
  // until its last writing end is closed.
  int gate[2];
  ASSERT_EQ(pipe(gate), 0);
  std::vector<pid_t> children;
  for (int i = 0; i < 2; ++i) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // The child inherits the writing end as well. Unless it closes its copy, the read below
      // would wait for itself and never see the end of the pipe.
      close(gate[1]);
      char ignored;
      (void)!read(gate[0], &ignored, 1);  // returns when the parent closes the gate
      // Stands for failure until the composer has returned normally; a ProgramEnd or any exception
      // leaves it at 1.
      int status = 1;
      try {
        status = ComposeInThisProcess(Keys().Press(key::kEscape)).has_value() ? 1 : 0;
      } catch (...) {
      }
      // Ends the child here, without running the exit handlers or flushing the output buffers it
      // inherited, and keeps it from going on with the parent's tests.
      _exit(status);
    }
    children.push_back(pid);
  }
  close(gate[0]);
  // The children can only pass the gate after this, when both have been forked; that brings their
  // saves as close together as possible.
  close(gate[1]);  // both start now
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // A child killed by a signal has no exit code, so WIFEXITED is checked before the status is
    // read.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  // Both must have received a number of their own: a single name here would mean that one note
  // replaced the other.
  ASSERT_EQ(NamesInCurrentDirectory(), (std::vector<std::string>{"note1.jbx", "note2.jbx"}));
  EXPECT_EQ(ReadWholeFile("note1.jbx").size(), 1042u);
  EXPECT_EQ(ReadWholeFile("note2.jbx").size(), 1042u);
}

// --- A note that cannot be saved ---------------------------------------------------

// Makes saving fail inside a forked child.
void DenyWritesToTheDirectory() {
  // Without the write permission no file can be created in the directory. The mode belongs to the
  // directory, not to the child, so it stays after the child has ended.
  chmod(".", 0555);
  // The group has to change first, as a process that is no longer root may not change it. If
  // either change fails, the child exits without writing a report, and the test fails on the empty
  // text.
  if (geteuid() == 0) {
    // Permissions do not stop root: become the unprivileged user.
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
  }
}

void LimitFileSizeBelowANote() {
  // Going over the limit raises SIGXFSZ, which by default kills the process. Ignored, it lets the
  // write fail with an error that the composer can report.
  signal(SIGXFSZ, SIG_IGN);
  // 100 bytes are fewer than the 1042 of a note, so a file can be created but not completed. The
  // hard limit is lowered too and could not be raised again without privileges, which is why this
  // runs in a child.
  const rlimit limit{100, 100};
  setrlimit(RLIMIT_FSIZE, &limit);
}

struct FailedSaveCase {
  const char* name;
  // Called in the child only, before the composer starts.
  void (*make_saving_fail)();
  std::vector<std::string> failure_texts;  // any one of them
};

void PrintTo(const FailedSaveCase& c, std::ostream* os) { *os << c.name; }

class ComposerFailedSaveTest : public ComposerTest, public ::testing::WithParamInterface<FailedSaveCase> {};

// The child writes the exit status, a newline and the message into the pipe.
std::string RunFailingComposerInAChild(void (*make_saving_fail)(), const Keys& keys) {
  // The child's ProgramEnd cannot cross the process border as an exception, so its parts are sent
  // as text and taken apart by the test.
  int report[2];
  if (pipe(report) != 0) return "pipe failed";
  const pid_t pid = fork();
  if (pid == 0) {
    close(report[0]);
    make_saving_fail();
    // Sent when the composer returns normally; as it does not begin with an exit status, the test
    // then fails and prints it.
    std::string text = "no ProgramEnd";
    try {
      if (const auto end = ComposeInThisProcess(keys)) text = std::to_string(end->exit_status) + "\n" + end->message;
    } catch (...) {
      text = "another exception";
    }
    (void)!write(report[1], text.data(), text.size());
    _exit(0);
  }
  // The parent must give up its writing end, or the reading loop would never come to the end of
  // the pipe.
  close(report[1]);
  std::string text;
  char buffer[512];
  // A read may return only part of the report, so this goes on until 0, the end of the pipe, or an
  // error.
  for (ssize_t n; (n = read(report[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
  close(report[0]);
  int status = 0;
  // Waits only after the pipe is drained: a child blocked on a full pipe could not exit while its
  // parent was waiting for it.
  waitpid(pid, &status, 0);
  return text;
}

TEST_P(ComposerFailedSaveTest, EndsWithTheFailureAndTheNoteAndLeavesNoFile) {
  const std::string report = RunFailingComposerInAChild(GetParam().make_saving_fail, Keys()
                                                                                         .Text("hello world")
                                                                                         .Press(key::kDown)
                                                                                         .Text("second line  ")
                                                                                         .Press(key::kDown, 2)
                                                                                         .Text("\x82t\x7F")
                                                                                         .Press(key::kEscape));

  // Covers the partly written file as well: with the size limit the file is created before the
  // write fails, and it must be gone afterwards.
  EXPECT_TRUE(NamesInCurrentDirectory().empty());
  const std::string status = std::to_string(kExitErrorStop) + "\n";
  ASSERT_EQ(report.rfind(status, 0), 0u) << report;
  const std::string message = report.substr(status.size());
  const std::string rest =
      ": the note could not be saved as note1.jbx. Its text:\nhello world\nsecond line\n\n\xC3\xA9t\xE2\x8C\x82\n";
  const bool known = std::any_of(GetParam().failure_texts.begin(), GetParam().failure_texts.end(),
                                 [&](const std::string& failure) { return message == failure + rest; });
  EXPECT_TRUE(known) << message;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ComposerFailedSaveTest,
    ::testing::Values(FailedSaveCase{"ReadOnlyDirectory", DenyWritesToTheDirectory, {"Path/File access error"}},
                      FailedSaveCase{"FileSizeLimit", LimitFileSizeBelowANote, {"Disk full"}}),
    [](const ::testing::TestParamInfo<FailedSaveCase>& info) { return std::string(info.param.name); });

// --- Ended from outside while a note is typed ------------------------------------

// Types the keys, then the program ends from outside while the composer waits.
std::optional<ProgramEnd> ComposeUntilEndedFromOutside(const Keys& keys, EndReason reason) {
  return ComposeInThisProcess(keys, reason);
}

// Has no ESC, so the composer is still waiting when the end comes. The 0x7F before "[2J" tests
// that a control code is turned into its glyph and not passed on to the terminal.
const Keys kTwoLines = Keys().Text("lost words").Press(key::kDown).Text("\x7F[2J and \x82");

struct InterruptedCase {
  const char* name;
  EndReason reason;
  // The word that the message uses for this reason.
  const char* how;
};

void PrintTo(const InterruptedCase& c, std::ostream* os) { *os << c.name; }

class ComposerInterruptedTest : public ComposerTest, public ::testing::WithParamInterface<InterruptedCase> {};

TEST_P(ComposerInterruptedTest, PutsTheNoteInTheMessageAndSavesNothing) {
  const std::optional<ProgramEnd> end = ComposeUntilEndedFromOutside(kTwoLines, GetParam().reason);
  ASSERT_TRUE(end.has_value());
  EXPECT_EQ(end->reason, GetParam().reason);
  // The status follows from the reason; it is not the error status of a failed save.
  EXPECT_EQ(end->exit_status, ExitStatusFor(GetParam().reason));
  // Control codes are glyphs, never codes for the terminal.
  EXPECT_EQ(end->message, std::string("The note was not saved: JOT-BOX was ") + GetParam().how +
                              ". Its text:\nlost words\n\xE2\x8C\x82[2J and \xC3\xA9\n\n\n");
  EXPECT_TRUE(NamesInCurrentDirectory().empty());
}

INSTANTIATE_TEST_SUITE_P(Reasons, ComposerInterruptedTest,
                         ::testing::Values(InterruptedCase{"Interrupt", EndReason::kInterrupt, "interrupted"},
                                           InterruptedCase{"Termination", EndReason::kTermination, "terminated"},
                                           InterruptedCase{"Quit", EndReason::kQuit, "quit"}),
                         [](const ::testing::TestParamInfo<InterruptedCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(ComposerTest, AHangUpSavesTheNoteAsEscapeWould) {
  // Saves the same keys with ESC first, as note1.jbx, to have a file to compare with. The copy is
  // needed because kTwoLines is const.
  ASSERT_FALSE(ComposeInThisProcess(Keys(kTwoLines).Press(key::kEscape)).has_value());
  const std::optional<ProgramEnd> end = ComposeUntilEndedFromOutside(kTwoLines, EndReason::kHangUp);
  ASSERT_TRUE(end.has_value());
  EXPECT_EQ(end->exit_status, kExitHungUp);
  // The note is in a file, so the message does not repeat its text as it does for the other
  // reasons.
  EXPECT_EQ(end->message, "");
  ASSERT_EQ(NamesInCurrentDirectory(), (std::vector<std::string>{"note1.jbx", "note2.jbx"}));
  // Compares whole files, so the frame and the date line must agree as well as the typed text.
  EXPECT_EQ(ReadWholeFile("note2.jbx"), ReadWholeFile("note1.jbx"));
}

TEST_F(ComposerTest, AnEndFromOutsideWithABlankNoteKeepsNothing) {
  // Typed blanks count as no note: the message stays empty, and even a hang-up, which saves a note
  // with text, writes no file.
  for (const EndReason reason : {EndReason::kInterrupt, EndReason::kTermination, EndReason::kHangUp}) {
    const std::optional<ProgramEnd> end =
        ComposeUntilEndedFromOutside(Keys().Text("   ").Press(key::kDown).Text(" "), reason);
    ASSERT_TRUE(end.has_value());
    EXPECT_EQ(end->exit_status, ExitStatusFor(reason));
    EXPECT_EQ(end->message, "");
  }
  EXPECT_TRUE(NamesInCurrentDirectory().empty());
}

// --- Pastes -----------------------------------------------------------------------------

struct PasteCase {
  const char* name;
  Keys before;        // typed before the paste
  std::string paste;  // a newline is the paste's line break
  Keys after;         // typed after it; ESC follows
  std::array<std::string, 5> lines;
  // Expected as false too: a paste that was taken whole must not show it.
  bool notice;  // the screen says the rest of the paste was not taken
};

void PrintTo(const PasteCase& c, std::ostream* os) { *os << c.name; }

class ComposerPasteTest : public ComposerTest, public ::testing::WithParamInterface<PasteCase> {};

TEST_P(ComposerPasteTest, APasteIsTextThatNeverGoesRound) {
  const PasteCase& c = GetParam();
  Script(c.before);
  // A millisecond after the keys typed before it, so the paste begins where they left the cursor.
  host.PasteAt(host.Now() + 2ms, c.paste);
  VideoMemory after_the_paste{};
  // The screen has to be copied before ESC, since the composer clears it on return. This action is
  // registered ahead of the keys due at the same time.
  host.At(host.Now() + 3s, [&] { after_the_paste = console.video(); });
  Keys after = c.after;
  for (std::int16_t code : after.Press(key::kEscape).codes) host.AddKeyAt(host.Now() + 3s, testing::KeyFromCode(code));
  Compose();

  const std::string saved = ReadWholeFile("note1.jbx");
  ASSERT_EQ(saved.size(), 1042u);
  for (int line = 1; line <= kNoteLineCount; ++line) {
    EXPECT_EQ(NoteLineText(saved, line), Padded(c.lines[static_cast<std::size_t>(line - 1)])) << "line " << line;
  }
  // The notice stands in row 16. Comparing the search result with the flag checks both its
  // presence and its absence.
  EXPECT_EQ(RowText(after_the_paste, 16).find(kPasteNotTaken) != std::string::npos, c.notice)
      << RowText(after_the_paste, 16);
}

std::string Lines(int first, int last) {
  std::string text;
  for (int i = first; i <= last; ++i) {
    // A line is 11 characters, a newline and the final zero, 13 bytes for numbers of up to two
    // digits.
    char line[16];
    std::snprintf(line, sizeof line, "line%02d text\n", i);
    text += line;
  }
  return text;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ComposerPasteTest,
    ::testing::Values(
        PasteCase{"EightLinesFillFiveAndTheRestIsNotTaken",
                  Keys(),
                  Lines(1, 8),
                  Keys(),
                  {"line01 text", "line02 text", "line03 text", "line04 text", "line05 text"},
                  true},
        PasteCase{"FiveLinesWithAFinalLineBreakLoseNothing",
                  Keys(),
                  Lines(1, 5),
                  Keys(),
                  {"line01 text", "line02 text", "line03 text", "line04 text", "line05 text"},
                  false},
        PasteCase{"ALongLineWrapsAsTyped", Keys(), kFox + " dog", Keys(), {kFoxWrapped, "lazy dog", "", "", ""}, false},
        PasteCase{"APasteOnLineFiveNeverGoesToLineOne",
                  Keys().Text("one").Press(key::kUp),
                  "five\nmore",
                  Keys(),
                  {"one", "", "", "", "five"},
                  true},
        PasteCase{"AFullLineAndItsLineBreakOnLineFiveLoseNothing",
                  Keys().Press(key::kUp),
                  kSolid + "\n",
                  Keys(),
                  {"", "", "", "", kSolid},
                  false},
        PasteCase{"WhatDoesNotFitOnLineFiveIsCut",
                  Keys().Press(key::kUp),
                  kSolid + "XYZ",
                  Keys(),
                  {"", "", "", "", kSolid},
                  true},
        PasteCase{"ALineThatHoldsTextIsNeitherOverwrittenNorJoined",
                  Keys().Press(key::kDown).Text("kept").Press(key::kUp),
                  "one\ntwo",
                  Keys(),
                  {"one", "kept", "", "", ""},
                  true},
        PasteCase{"AWrapDoesNotReplaceALineThatHoldsText",
                  Keys().Press(key::kDown).Text("kept").Press(key::kUp),
                  kFox + " dog",
                  Keys(),
                  {kFox, "kept", "", "", ""},
                  true},
        PasteCase{"ControlCodesOfAPasteAreNoCommands",
                  Keys(),
                  std::string("li\x1bne\x03").append("01\x08\x09"),
                  Keys().Text("!"),
                  {"line01!", "", "", "", ""},
                  false},
        PasteCase{"TypingAfterACutPasteGoesOnAsTyped",
                  Keys().Press(key::kUp),
                  "five\nsix",
                  Keys().Press(key::kDown).Text("one"),
                  {"one", "", "", "", "five"},
                  true}),
    [](const ::testing::TestParamInfo<PasteCase>& info) { return std::string(info.param.name); });

// --- Clicks ------------------------------------------------------------------------------

struct ClickCase {
  const char* name;
  Keys before;
  int row, column;  // the click
  Keys after;       // ESC follows
  std::array<std::string, 5> lines;
};

void PrintTo(const ClickCase& c, std::ostream* os) { *os << c.name; }

class ComposerClickTest : public ComposerTest, public ::testing::WithParamInterface<ClickCase> {};

TEST_P(ComposerClickTest, AClickGoesToTheLineAndCell) {
  const ClickCase& c = GetParam();
  Script(c.before);
  // Between the two scripts, at 2 ms: the keys before are due at 1 ms and those after at 3 ms.
  host.AddKeyAt(host.Now() + 2ms,
                MouseEvent(KeyKind::kClick, static_cast<std::int16_t>(c.row), static_cast<std::int16_t>(c.column)));
  Keys after = c.after;
  for (std::int16_t code : after.Press(key::kEscape).codes) host.AddKeyAt(host.Now() + 3ms, testing::KeyFromCode(code));
  Compose();
  const std::string saved = ReadWholeFile("note1.jbx");
  for (int line = 1; line <= kNoteLineCount; ++line) {
    EXPECT_EQ(NoteLineText(saved, line), Padded(c.lines[static_cast<std::size_t>(line - 1)])) << "line " << line;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ComposerClickTest,
    ::testing::Values(
        ClickCase{"OnACellOfTheLineBeingEdited",
                  Keys().Text("hello"),
                  9,
                  22,
                  Keys().Text("E"),
                  {"hEllo", "", "", "", ""}},
        ClickCase{"OnALaterLine", Keys().Text("one"), 12, 21, Keys().Text("four"), {"one", "", "", "four", ""}},
        ClickCase{"OnAnEarlierLineAtACell",
                  Keys().Text("one").Press(key::kDown, 2).Text("three"),
                  9,
                  22,
                  Keys().Text("N"),
                  {"oNe", "", "three", "", ""}},
        ClickCase{"AfterAWrapTheWordStaysOnTheNextLine",
                  Keys().Text(kFox),
                  12,
                  21,
                  Keys().Text("four"),
                  {kFoxWrapped, "lazy", "", "four", ""}},
        ClickCase{"OnRowEightNothing", Keys().Text("one"), 8, 30, Keys().Text("!"), {"one!", "", "", "", ""}},
        ClickCase{"BesideTheLinesNothing", Keys().Text("one"), 11, 60, Keys().Text("!"), {"one!", "", "", "", ""}},
        ClickCase{"OnTheHelpNothing", Keys().Text("one"), 21, 30, Keys().Text("!"), {"one!", "", "", "", ""}}),
    [](const ::testing::TestParamInfo<ClickCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace jotbox
