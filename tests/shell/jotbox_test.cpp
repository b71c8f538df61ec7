/*
 * Drives the title screen, main screen and main loop against a scripted host and checks the state
 * and the screen they leave. Keys, clicks and pastes are queued on TestHost with a time before the
 * call that reads them, because each call runs until it returns or the script runs out. The waits
 * move the host's own clock, so durations can be compared exactly. Results are read from
 * ShellState, from console.video(), which is the screen as the program last wrote it, and from
 * host.presented(), which still holds a screen that the program has cleared on leaving.
 */
#include "shell/jotbox.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/file_test_support.h"

#include "host/posix_file_system.h"
#include "notes/note_file.h"
#include "support/case_names.h"
#include "support/test_host.h"

namespace jotbox {
namespace {

using namespace std::chrono_literals;
using testing::CellAt;
using testing::CompareWithGolden;
using testing::RowText;
using testing::ScreenDump;
using testing::TestHost;

// One main-screen step: 3 ticks.
MonoTime Steps(int n) { return n * (TickBoundaryTime(3) - TickBoundaryTime(0)) + 1ms; }

// The key colour keeps the background, the multiple of 16, and takes foreground 15, or 14 where
// the marquee itself already has 15. So 46 is 2 * 16 + 14 and gives 47, while 47 gives 46. Values
// outside 0 to 127 fall back to 15, as the cases -1, 128 and 191 show.
TEST(KeyColorTest, FollowsTheMarqueeBackgroundWithBrightWhiteOrYellow) {
  struct Case {
    std::int16_t marquee, key;
  };
  const Case cases[] = {{15, 14},   {31, 30},   {47, 46},   {63, 62}, {79, 78},  {95, 94},  {111, 110},
                        {127, 126}, {0, 15},    {14, 15},   {16, 31}, {30, 31},  {32, 47},  {46, 47},
                        {48, 63},   {62, 63},   {64, 79},   {78, 79}, {80, 95},  {94, 95},  {96, 111},
                        {110, 111}, {112, 127}, {126, 127}, {-1, 15}, {128, 15}, {191, 15}, {7, 15}};
  for (const Case& c : cases) EXPECT_EQ(DeriveKeyColor(c.marquee), c.key) << c.marquee;
}

// The window is the text rotated to start at character pos: position 2 starts at the second dot
// and brings the first round to the end, and position 5 starts at the final blank.
TEST(MarqueeWindowTest, OddLengthAlwaysFillsTheWholeInside) {
  const std::string text = ".... ";  // length 5
  const char* expected[] = {".... ", "... .", ".. ..", ". ...", " ...."};
  for (int pos = 1; pos <= 5; ++pos) EXPECT_EQ(MarqueeWindow(text, static_cast<std::int16_t>(pos)), expected[pos - 1]);
}

// From position 2 on, the window starts at character pos - 1 and runs nine cells round the eight
// characters, so it ends on the character it began with. Position 8 starts at the seventh
// character, the last dot, and ends on that dot again. Position 1 has no character before it and
// yields eight.
TEST(MarqueeWindowTest, EvenLengthShowsTheCharacterBeforeTheWindowAtBothEnds) {
  const std::string even = "abc.... ";             // length 8, inside 9 cells
  EXPECT_EQ(MarqueeWindow(even, 1), "abc.... ");   // 8 characters: the last cell keeps what was there
  EXPECT_EQ(MarqueeWindow(even, 2), "abc.... a");  // the a at both ends
  EXPECT_EQ(MarqueeWindow(even, 3), "bc.... ab");
  EXPECT_EQ(MarqueeWindow(even, 8), ". abc....");
  for (int pos = 2; pos <= 8; ++pos) EXPECT_EQ(MarqueeWindow(even, static_cast<std::int16_t>(pos)).size(), 9u);
}

// The members are built in this order and depend on it: the console holds on to the host, the
// program to the console, and s is the program's own state. Since s is a reference, tests see
// changes at once and can set values between steps.
class ShellTest : public ::testing::Test {
 protected:
  TestHost host;
  Console console{host};
  // These are the real files of the system, so a test that saves or lists notes needs a
  // TemporaryDirectory.
  JotBox program{console, ThisSystemsFiles()};
  ShellState& s = program.state();
};

struct MainScreenCase {
  std::string message;
  std::int16_t row;
  const char* golden;
};

// Pairs an empty message with one of 64 characters, each on rows 4 and 16. With the five
// characters of ".... " added the texts are 5 and 69 long, both odd, so the window fills the whole
// inside of the box.
class MainScreenGoldenTest : public ShellTest, public ::testing::WithParamInterface<MainScreenCase> {};

TEST_P(MainScreenGoldenTest, DrawsFramesTextsAndMarqueeInPlace) {
  const MainScreenCase& c = GetParam();
  s.MarqueeText = c.message + ".... ";
  program.MainScreen(s.MarqueeText, c.row);
  EXPECT_EQ(s.Command, ShellCommand::kCarryOn);
  // CompareWithGolden returns a text, which is empty when the dump matches the golden file.
  EXPECT_EQ(CompareWithGolden(ScreenDump(console.video()), c.golden), "");
}

INSTANTIATE_TEST_SUITE_P(
    Screens, MainScreenGoldenTest,
    ::testing::Values(MainScreenCase{"", 4, "main_screen_empty_r4.txt"},
                      MainScreenCase{"", 16, "main_screen_empty_r16.txt"},
                      MainScreenCase{std::string(32, 'M') + std::string(32, 'm'), 4, "main_screen_64_r4.txt"},
                      MainScreenCase{std::string(32, 'M') + std::string(32, 'm'), 16, "main_screen_64_r16.txt"}),
    [](const auto& info) {
      // The file name without its extension becomes the test's name, so a failing case names its
      // golden file.
      const std::string_view golden = info.param.golden;
      return testing::IdentifierFrom(golden.substr(0, golden.find('.')));
    });

// The inside of the box is centred on column 40. Five characters take columns 38 to 42, with the
// frame at 37 and 43; 69 characters take 6 to 74, with the frame at 5 and 75.
TEST_F(ShellTest, MarqueeBoxWidthFollowsTheTextLength) {
  program.MainScreen(".... ", 4);
  EXPECT_EQ(console.CellAt(10, 37).character, 218);
  EXPECT_EQ(console.CellAt(10, 43).character, 191);
  EXPECT_EQ(RowText(console.video(), 11, 38, 42), ".... ");
  console.ClearScreen();
  // ScrollPos lives on between calls, so it is set back for the new text to start from its first
  // position.
  s.ScrollPos = 0;
  const std::string long_text = std::string(64, 'x') + ".... ";
  program.MainScreen(long_text, 4);
  EXPECT_EQ(console.CellAt(10, 5).character, 218);
  EXPECT_EQ(console.CellAt(10, 75).character, 191);
}

TEST_F(ShellTest, EvenLengthFirstStepKeepsTheLastInsideCell) {
  const std::string text = "abc.... ";                               // length 8: inside columns 36 to 44
  // ScrollPos starts at 0 and goes up by one before the text is drawn, so eight calls draw
  // positions 1 to 8.
  for (int step = 0; step < 8; ++step) program.MainScreen(text, 4);  // ScrollPos 8
  EXPECT_EQ(RowText(console.video(), 11, 36, 44), ". abc....");
  program.MainScreen(text, 4);  // ScrollPos 1: eight characters
  EXPECT_EQ(s.ScrollPos, 1);
  // Only columns 36 to 43 are written at position 1. The dot in column 44 is the one that position
  // 8 left there.
  EXPECT_EQ(RowText(console.video(), 11, 36, 44), "abc.... .");
}

// A step draws the labels in KeyColor and derives the new value from MarqueeColor only afterwards.
// The descriptions therefore turn 0x1F at once, while F1 keeps 62 for one more step and then gets
// 0x1E.
TEST_F(ShellTest, KeyLabelsLagOneStepBehindAMarqueeColourChange) {
  program.MainScreen(".... ", 4);
  EXPECT_EQ(console.CellAt(5, 16).attribute, 62);  // F1 in the start-up KeyColor
  s.MarqueeColor = 0x1F;
  program.MainScreen(".... ", 4);
  EXPECT_EQ(console.CellAt(5, 18).attribute, 0x1F);
  EXPECT_EQ(console.CellAt(5, 16).attribute, 62);  // still the old derived colour
  program.MainScreen(".... ", 4);
  EXPECT_EQ(console.CellAt(5, 16).attribute, 0x1E);
}

TEST_F(ShellTest, PeekKeyLeavesTheCommandKeyForItsScreen) {
  host.TypeKeys({key::kF4});
  program.MainScreen(".... ", 4);
  EXPECT_EQ(s.Command, ShellCommand::kNewMessage);
  // The key is looked at but not taken, so the title screen's editor will find it as its first
  // key.
  EXPECT_EQ(console.PeekKey(), key::kF4);
}

TEST_F(ShellTest, OtherKeysAreThrownAwayWithEverythingTypedAhead) {
  host.TypeKeys({key::kEnter, 'a', 'b'});
  program.MainScreen(".... ", 4);
  EXPECT_EQ(s.Command, ShellCommand::kCarryOn);
  // Here 0 means that no key is waiting: the a and b went together with the Enter.
  EXPECT_EQ(console.PeekKey(), 0);
}

TEST_F(ShellTest, EscClearsTheScreenAndQuits) {
  host.TypeKeys({key::kEscape});
  program.MainScreen(".... ", 4);
  EXPECT_EQ(s.Command, ShellCommand::kQuit);
  // ASSERT rather than EXPECT, so that a screen left undrawn or uncleared is reported once and not
  // cell by cell.
  for (const Cell& cell : console.video()) ASSERT_EQ(cell, (Cell{32, 7}));
}

TEST_F(ShellTest, EachStepWaitsThreeTicks) {
  const std::int64_t tick = TickIndexAt(host.Now());
  program.MainScreen(".... ", 4);
  EXPECT_EQ(TickIndexAt(host.Now()), tick + 3);
}

// The z ends the pause and is used up by it. The keys from 600 ms on come after StartUp has
// returned, so the message is "hi" and not "zhi".
TEST_F(ShellTest, TheSplashPauseEndsOnAKeyThatTheEditorDoesNotSee) {
  host.AddKeyAt(host.Now() + 500ms, CharacterKey('z'));
  host.AddKeyAt(host.Now() + 600ms, CharacterKey('h'));
  host.AddKeyAt(host.Now() + 700ms, CharacterKey('i'));
  host.AddKeyAt(host.Now() + 800ms, CharacterKey(key::kEnter));
  const MonoTime start = host.Now();
  program.StartUp();
  // Exactly the time of the first key: the pause ends with it and does not run on to its full 3.2
  // seconds.
  EXPECT_EQ(host.Now() - start, 500ms);
  EXPECT_EQ(console.CellAt(25, 73).character, 'V');  // the splash is still up
  program.TitleScreen();
  EXPECT_EQ(s.Message, "hi");
}

TEST_F(ShellTest, TheSplashPauseEndsAfter3_2SecondsWithoutAKey) {
  const MonoTime start = host.Now();
  program.StartUp();
  EXPECT_EQ(host.Now() - start, 3200ms);
  EXPECT_EQ(s.MarqueeColor, 63);
  EXPECT_EQ(s.BoxColor, 30);
  EXPECT_EQ(s.KeyColor, 62);
}

// Builds its own host, because the fixture's host has a colour display.
TEST(ShellMonochromeTest, UsesTheMonochromeSchemeAndTheTitleTextsInAttribute12) {
  TestHost host(DisplayKind::kMonochrome);
  Console console(host);
  JotBox program(console, ThisSystemsFiles());
  // Five seconds is later than the 3.2 second splash pause, so the Enter goes to the title screen
  // and not to the splash.
  host.AddKeyAt(host.Now() + 5s, CharacterKey(key::kEnter));
  program.StartUp();
  program.TitleScreen();
  EXPECT_EQ(program.state().MarqueeColor, 7);
  EXPECT_EQ(program.state().BoxColor, 7);
  // Read from the presented screen, since the title screen clears the video memory before it
  // returns.
  EXPECT_EQ(CellAt(host.presented(), 4, 35).attribute, 12);
  EXPECT_EQ(CellAt(host.presented(), 8, 7).attribute, 7);
}

TEST_F(ShellTest, TitleScreenGolden) {
  host.AddKeyAt(host.Now() + 1s, CharacterKey(key::kEnter));
  program.TitleScreen();
  EXPECT_EQ(CompareWithGolden(ScreenDump(host.presented()), "title_screen.txt"), "");
  EXPECT_EQ(s.Message, "");
  EXPECT_EQ(s.MarqueeRow, 4);
  for (const Cell& cell : console.video()) ASSERT_EQ(cell, (Cell{32, 7}));
}

// The newline becomes a blank, so the paste is 25 + 1 + 50 = 76 characters long, and the cut at 64
// leaves 38 of the 50 x's. The Enter a second later is a typed key and is what ends the field.
TEST_F(ShellTest, APastedMessageIsOneLineCutAt64CharactersAndSaysSo) {
  const std::string first_line = "The first line of a paste";
  host.PasteAt(host.Now() + 1s, first_line + "\n" + std::string(50, 'x'));
  host.AddKeyAt(host.Now() + 2s, CharacterKey(key::kEnter));
  program.TitleScreen();
  // The paste left nothing and the field waited for the Enter.
  EXPECT_EQ(s.Message, (first_line + " " + std::string(50, 'x')).substr(0, 64));
  EXPECT_NE(RowText(host.presented(), 13).find("THE REST OF THE PASTE WAS NOT TAKEN"), std::string::npos);
  EXPECT_EQ(host.presented()[CellNumber(9, 71)].character, 'x');
}

TEST_F(ShellTest, TheMainScreenMovesDownEvery120StepsAndWrapsFrom20To4) {
  // Message "", then ESC after 4 * 120 + 3 steps.
  host.Type(CharacterKey(key::kEnter));
  // The time is counted from before the title screen. That is sound because the Enter is already
  // waiting and the title screen takes no time on the clock.
  host.AddKeyAt(host.Now() + Steps(120 * 4 + 3), CharacterKey(key::kEscape));
  program.TitleScreen();
  // MainLoop returns true when the user quits and false when F4 asks for a new message.
  EXPECT_TRUE(program.MainLoop());
  // 483 steps: rows 4, 8, 12, 16 for 120 each, then 4 again.
  EXPECT_EQ(s.MarqueeRow, 4);
  // StepCount starts again at each move of the row, so 483 steps leave 483 - 4 * 120 = 3.
  EXPECT_EQ(s.StepCount, 3);
  for (const Cell& cell : console.video()) ASSERT_EQ(cell, (Cell{32, 7}));
}

// 130 steps are one full stay of 120 on row 4 and 10 steps on row 8. The title screen resets the
// row but not the count.
TEST_F(ShellTest, StepCountSurvivesF4WhileTheRowGoesBackTo4) {
  host.Type(CharacterKey(key::kEnter));
  host.AddKeyAt(host.Now() + Steps(130), ExtendedKey(scan::kF4));
  program.TitleScreen();
  EXPECT_FALSE(program.MainLoop());
  EXPECT_EQ(s.MarqueeRow, 8);
  const std::int16_t steps = s.StepCount;
  EXPECT_EQ(steps, 10);
  // The F4 is the title editor's first key, ignored; then "new".
  EXPECT_EQ(console.PeekKey(), key::kF4);
  host.Type("new");
  host.Type(CharacterKey(key::kEnter));
  program.TitleScreen();
  EXPECT_EQ(s.Message, "new");
  EXPECT_EQ(s.MarqueeRow, 4);
  // The count goes on from 10, so the new message's first stay on row 4 is shorter than 120 steps.
  EXPECT_EQ(s.StepCount, steps);
}

// Each colour set to 0 is repaired on its own; a colour that is not 0 stays.
TEST_F(ShellTest, ColoursSetTo0AreRepairedBeforeTheNextStep) {
  // The expected values are those after the loop has repaired the colours and run a further step,
  // which is what brings the key colour into line with the repaired marquee.
  struct Case {
    const char* name;
    std::int16_t marquee, box;                         // set before the loop
    std::int16_t repaired_marquee, key, repaired_box;  // after it
  };
  const Case cases[] = {
      {"marquee only", 0, 0x4F, 63, 62, 0x4F},  // the key colour derived again from 63 by the next step
      {"frame only", 0x1F, 0, 0x1F, 30, 30},
      {"both", 0, 0, 63, 62, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host.Type(CharacterKey(key::kEnter));
    // Two steps are needed: the key colour is derived inside a step, so after a repair one more
    // has to run before the ESC.
    host.AddKeyAt(host.Now() + Steps(2), CharacterKey(key::kEscape));
    program.TitleScreen();
    // Set between the title screen and the loop. The cases share one program, so each sets both
    // colours anew and does not rely on what the case before left.
    s.MarqueeColor = c.marquee;
    s.BoxColor = c.box;
    program.MainLoop();
    EXPECT_EQ(s.MarqueeColor, c.repaired_marquee);
    EXPECT_EQ(s.KeyColor, c.key);
    EXPECT_EQ(s.BoxColor, c.repaired_box);
  }
}

TEST_F(ShellTest, F1ChoosesTheMarqueeColourAndTheLabelsFollowOneStepLater) {
  // F1 (read by the chooser and ignored), Left twice: 63 - 32 = 31, ENTER.
  host.TypeKeys({key::kF1, key::kLeft, key::kLeft, key::kEnter});
  program.MainScreen(".... ", 4);
  EXPECT_EQ(s.MarqueeColor, 31);
  EXPECT_EQ(s.ChooserMode, 0);
  EXPECT_EQ(s.Command, ShellCommand::kCarryOn);
  // The chooser leaves a blank screen behind, so the next step has to draw the whole main screen
  // again.
  for (const Cell& cell : console.video()) ASSERT_EQ(cell, (Cell{32, 7}));
  program.MainScreen(".... ", 4);
  EXPECT_EQ(console.CellAt(5, 18).attribute, 31);  // a description
  EXPECT_EQ(console.CellAt(5, 16).attribute, 62);  // F1 still in the colour derived before
  program.MainScreen(".... ", 4);
  EXPECT_EQ(console.CellAt(5, 16).attribute, 30);
}

// The ESC comes a second after the F2, so the chooser has shown its chart and waits for a key. By
// the end of the call the chart is looked for in presented(), not in the video memory.
TEST_F(ShellTest, TheColourChangeScreenShowsTheChartAndItsHelpBox) {
  host.TypeKeys({key::kF2});
  host.AddKeyAt(host.Now() + 1s, CharacterKey(key::kEscape));
  program.MainScreen(".... ", 4);
  const VideoMemory& shown = host.presented();
  EXPECT_EQ(CellAt(shown, 1, 24).character, 201);
  EXPECT_EQ(CellAt(shown, 20, 28), (Cell{201, 113}));
  EXPECT_EQ(RowText(shown, 21, 29, 52), " Use Arrow Keys to Move ");
  EXPECT_EQ(CellAt(shown, 22, 29).attribute, 57);
  EXPECT_EQ(RowText(shown, 23, 29, 52), " ESC to Abort           ");
  EXPECT_EQ(s.BoxColor, 30);  // ESC keeps the colour
  EXPECT_EQ(s.ChooserMode, 2);
  EXPECT_FALSE(console.cursor().visible);
}

// Reaches the zero through the chooser instead of setting it: Home goes to colour 0 and Enter
// takes it, after which the loop puts 30 in its place. The last ESC is for the main screen, as
// MainLoop would not return without it.
TEST_F(ShellTest, AFrameColourOf0IsRepairedTo30) {
  host.Type(CharacterKey(key::kEnter));
  program.TitleScreen();
  host.AddKeyAt(host.Now() + Steps(1), ExtendedKey(scan::kF2));
  host.AddKeyAt(host.Now() + Steps(1) + 1s, ExtendedKey(scan::kHome));
  host.AddKeyAt(host.Now() + Steps(1) + 2s, CharacterKey(key::kEnter));
  host.AddKeyAt(host.Now() + Steps(1) + 3s, CharacterKey(key::kEscape));
  program.MainLoop();
  EXPECT_EQ(s.BoxColor, 30);
}

// The first call covers the whole visit to the composer: SPACE opens it, h is the note and ESC
// saves it. The second call opens the browser with F3 and leaves it with ESC, so the list is read
// from the presented screen.
TEST_F(ShellTest, SpacePostsANoteAndF3BrowsesThem) {
  const testing::TemporaryDirectory directory;
  host.TypeKeys({key::kSpace});
  host.AddKeyAt(host.Now() + 1s, CharacterKey('h'));
  host.AddKeyAt(host.Now() + 2s, CharacterKey(key::kEscape));
  program.MainScreen(".... ", 4);
  EXPECT_TRUE(std::filesystem::exists("note1.jbx"));
  EXPECT_EQ(s.Command, ShellCommand::kCarryOn);
  host.TypeKeys({key::kF3});
  host.AddKeyAt(host.Now() + 1s, CharacterKey(key::kEscape));
  program.MainScreen(".... ", 4);
  EXPECT_NE(RowText(host.presented(), 6).find("note1.jbx"), std::string::npos);
  EXPECT_EQ(s.Command, ShellCommand::kCarryOn);
}

// Keys typed within a marquee step of the SPACE wait with it in the buffer:
// the composer drops the SPACE and keeps them.
TEST_F(ShellTest, LettersTypedJustAfterSpaceBeginTheNote) {
  const testing::TemporaryDirectory directory;
  host.TypeKeys({key::kSpace});
  // 50 and 100 ms both fall within the three ticks that a step waits, so the letters are already
  // in the buffer when the composer opens.
  host.AddKeyAt(host.Now() + 50ms, CharacterKey('h'));
  host.AddKeyAt(host.Now() + 100ms, CharacterKey('i'));
  host.AddKeyAt(host.Now() + 2s, CharacterKey(key::kEscape));
  program.MainScreen(".... ", 4);
  std::ifstream note("note1.jbx", std::ios::binary);
  // The extra parentheses around the first iterator keep this from being parsed as the declaration
  // of a function.
  std::string saved((std::istreambuf_iterator<char>(note)), std::istreambuf_iterator<char>());
  // The blank after "hi" is part of the check: it shows that the line goes on with padding and
  // that neither the SPACE nor another key got into the text.
  EXPECT_EQ(NoteLineText(saved, 1).substr(0, 3), "hi ");
}

// --- The mouse on the main screen -------------------------------------------------------

struct MenuClickCase {
  const char* name;
  int row_offset;  // from the main screen's row
  int column;
  // Checked only where shown is nullptr; a click that opens a screen ends in an exception before
  // the command can be compared.
  ShellCommand command;
  const char* shown;  // a text of the screen the click opened, or nullptr
  int shown_row;
};

// GoogleTest finds this by overload and prints the case's name instead of its raw bytes.
void PrintTo(const MenuClickCase& c, std::ostream* os) { *os << c.name; }

class MainScreenClickTest : public ShellTest, public ::testing::WithParamInterface<MenuClickCase> {
 protected:
  // Stays empty, which the F3 case relies on: the browser then says that there are no notes.
  testing::TemporaryDirectory directory_;
};

TEST_P(MainScreenClickTest, AClickOnALabelOrItsDescriptionIsThatKey) {
  const MenuClickCase& c = GetParam();
  for (const std::int16_t row : {4, 16}) {
    SCOPED_TRACE(row);
    // The round before may have left an opened screen in the video memory, since the exception
    // skips whatever clearing would follow.
    console.ClearScreen();
    host.AddKeyAt(host.Now() + 1ms, MouseEvent(KeyKind::kClick, static_cast<std::int16_t>(row + c.row_offset),
                                               static_cast<std::int16_t>(c.column)));
    const std::string text = ".... ";
    if (c.shown != nullptr) {
      // The opened screen waits for a key that the script does not have, and the host throws. This
      // stops the program with that screen still drawn, so it can be read from the video memory.
      EXPECT_THROW(program.MainScreen(text, row), testing::ScriptExhausted);
      EXPECT_NE(RowText(console.video(), c.shown_row).find(c.shown), std::string::npos)
          << RowText(console.video(), c.shown_row);
      continue;
    }
    program.MainScreen(text, row);
    EXPECT_EQ(s.Command, c.command);
    // A click is used up whatever it hits. This holds for F4 too: the typed key stays in the
    // buffer for the next screen, but a click on its label leaves nothing behind.
    EXPECT_EQ(host.keys_pending(), 0u);
    EXPECT_EQ(console.KeysWaiting(), 0u);
    // A click that is no key leaves the screen drawn, as any other key does.
    EXPECT_EQ(console.CellAt(row - 2, 37).character == 'J', c.command == ShellCommand::kCarryOn);
  }
}

// The offsets count from the marquee's row, so the same cases serve rows 4 and 16. The menu takes
// the three rows after it, in two halves: F1, F3 and ESC on the left, F2, F4 and SPACE on the
// right.
INSTANTIATE_TEST_SUITE_P(
    Menu, MainScreenClickTest,
    ::testing::Values(MenuClickCase{"EscLabel", 3, 16, ShellCommand::kQuit, nullptr, 0},
                      MenuClickCase{"QuitDescription", 3, 30, ShellCommand::kQuit, nullptr, 0},
                      MenuClickCase{"F4Label", 2, 45, ShellCommand::kNewMessage, nullptr, 0},
                      MenuClickCase{"NewMessageDescription", 2, 60, ShellCommand::kNewMessage, nullptr, 0},
                      MenuClickCase{"TheBlanksBetween", 1, 42, ShellCommand::kCarryOn, nullptr, 0},
                      MenuClickCase{"TheTitle", -2, 38, ShellCommand::kCarryOn, nullptr, 0},
                      MenuClickCase{"TheFrame", 0, 20, ShellCommand::kCarryOn, nullptr, 0},
                      MenuClickCase{"F1Label", 1, 17, ShellCommand::kCarryOn, " Use Arrow Keys to Move ", 21},
                      MenuClickCase{"F2Description", 1, 50, ShellCommand::kCarryOn, " Press Enter When Done ", 22},
                      MenuClickCase{"F3Label", 2, 15, ShellCommand::kCarryOn, "THERE ARE NO NOTES", 8},
                      MenuClickCase{"SpaceLabel", 3, 48, ShellCommand::kCarryOn, "Post Your Note", 20}),
    [](const ::testing::TestParamInfo<MenuClickCase>& info) { return std::string(info.param.name); });

// The first press opens the frame's colour chooser, and the second then lies on the chart. If it
// counted as a choice the frame would turn 67; instead the chooser is still waiting when the
// script runs out.
TEST_F(ShellTest, TheSecondPressOfADoubleClickOnALabelChoosesNothingOnTheNextScreen) {
  // F2's label stands over a colour of the chart (row 5, column 44: 67).
  host.AddKeyAt(host.Now() + 1ms, MouseEvent(KeyKind::kClick, 5, 44));
  host.AddKeyAt(host.Now() + 2s, MouseEvent(KeyKind::kDoubleClick, 5, 44));
  EXPECT_THROW(program.MainScreen(".... ", 4), testing::ScriptExhausted);
  EXPECT_NE(RowText(console.video(), 22).find("Press Enter When Done"), std::string::npos);
  EXPECT_EQ(s.BoxColor, kDefaultBoxColor);
}

// Typed, these characters would be commands: 27 is ESC, which quits, and the blank opens the
// composer. Pasted, they are dropped, the main screen stays drawn and nothing is left waiting for
// a later screen.
TEST_F(ShellTest, APasteOnTheMainScreenIsNoCommand) {
  host.AddKeyAt(host.Now() + 1ms, PastedCharacter(27));
  host.PasteAt(host.Now() + 1ms, " \n");
  program.MainScreen(".... ", 4);
  EXPECT_EQ(s.Command, ShellCommand::kCarryOn);
  EXPECT_EQ(console.KeysWaiting(), 0u);
  EXPECT_EQ(console.CellAt(2, 37).character, 'J');
}

}  // namespace
}  // namespace jotbox
