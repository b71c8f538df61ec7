/*
 * Checks the one-line field editor by running EditField against a scripted host and reading back
 * the text, the exit code, the screen cells, the cursor, the sounds and the presented frames.
 * Every run needs its events queued on the host and the console cursor set on the field's first
 * cell before the editor is called. The editor returns once something leaves the field; where
 * nothing does, the host throws ScriptExhausted and the test looks at the editor as it stood while
 * waiting. Keys queued for a later host time make the editor wait first, which gives frames to
 * check. The table-driven suites share one fixture that owns host, console and exit code.
 */
#include "widgets/field_editor.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/device/console.h"
#include "support/test_host.h"

namespace jotbox {
namespace {

using namespace std::chrono_literals;
using testing::ScriptExhausted;
using testing::TestHost;

constexpr std::int16_t kRow = 5;
constexpr std::int16_t kColumn = 21;
// Differs from attribute 7 of the untouched cells and from the 0x70 sentinel of the redraw tests,
// so a colour check tells which cells the editor has drawn.
constexpr std::int16_t kFieldColor = 0x1E;
constexpr std::int16_t kUntouched = 99;  // an exit code the editor never gives

// Thrown when the keyboard is polled over and over while the clock stands
// still: the editor is spinning instead of sleeping.
struct Spinning : std::runtime_error {
  Spinning() : std::runtime_error("the keyboard is polled without sleeping") {}
};

// Records every presented screen and cursor, and catches busy polling.
class SpinCatchingHost : public testing::RecordingHost {
 public:
  using RecordingHost::RecordingHost;

  // Counts the polls in a row that bring no key and see the same time as the poll before. A new
  // key or any step of the clock sets the count back to 0, so an editor that sleeps between polls
  // never gets near the limit. Without the throw, a spinning editor would hang the test run
  // instead of failing it.
  void CollectKeys(std::deque<KeyEvent>& queue) override {
    const std::size_t before = queue.size();
    TestHost::CollectKeys(queue);
    idle_polls_ = queue.size() > before || Now() != last_poll_ ? 0 : idle_polls_ + 1;
    last_poll_ = Now();
    if (idle_polls_ > kMaxIdlePolls) throw Spinning();
  }

 private:
  static constexpr int kMaxIdlePolls = 10000;
  int idle_polls_ = 0;
  MonoTime last_poll_{};
};

using testing::KeyFromCode;

// Queues the whole script before the editor runs, so every key is already waiting when the editor
// first asks for one.
void TypeScript(TestHost& host, std::span<const std::int16_t> keys) {
  for (std::int16_t code : keys) host.Type(KeyFromCode(code));
}

// The raw characters of a run of cells of one row.
std::string CellCharacters(const VideoMemory& video, int row, int column, int count) {
  std::string out;
  for (int c = column; c < column + count; ++c) {
    out += static_cast<char>(testing::CellAt(video, row, c).character);
  }
  return out;
}

// Reads the colour alone, so that a test can check it on cells whose characters it does not care
// about.
std::uint8_t AttributeAt(const VideoMemory& video, int row, int column) {
  return testing::CellAt(video, row, column).attribute;
}

// Goes through unsigned char because plain char may be signed: a character such as 0x84 would
// otherwise turn into a negative code instead of 132.
std::vector<std::int16_t> KeysOf(std::string_view characters) {
  std::vector<std::int16_t> keys;
  for (char c : characters) keys.push_back(static_cast<unsigned char>(c));
  return keys;
}

// The length matters: it equals the first_cell_length that Edit hands in, so this text starts with
// the cursor on its first cell. The strings built from it and kScriptCases copy it during static
// initialisation, which runs in order of definition within a file, so it has to stay above them.
const std::string kFullLine = "The quick brown fox jumps over the dogs";  // 39 characters
// The result of typing Z with the cursor on the first cell. Had the cursor been anywhere else, the
// T would still be there.
const std::string kFullLineTyped = "Z" + kFullLine.substr(1);
// kFullLine with its second-to-last character typed over.
const std::string kFullLineNextToLastTyped = kFullLine.substr(0, 37) + "X" + kFullLine.substr(38);

// The key count times, then the keys after.
std::vector<std::int16_t> Repeated(std::int16_t key, std::size_t count, std::initializer_list<std::int16_t> after) {
  std::vector<std::int16_t> keys(count, key);
  keys.insert(keys.end(), after);
  return keys;
}

class EditFieldTest : public ::testing::Test {
 protected:
  // Takes the display kind as an argument because the host needs it at construction; the cursor
  // shape tests run the same fixture on both kinds.
  explicit EditFieldTest(DisplayKind kind = DisplayKind::kColour) : host(kind) {}

  // Runs the editor at (kRow, column) with the caller's text, under the
  // rule a note line hands in: a text of 39 starts on its first cell.
  void Edit(std::string& text, std::int16_t max_length, std::int16_t digits_only = 0, std::int16_t upper_case = 0,
            std::int16_t column = kColumn) {
    // EditField takes no position of its own: the field begins where the console cursor stands, so
    // this has to come before the call.
    console.LocateCursor(kRow, column);
    FieldRules rules;
    rules.first_cell_length = 39;
    EditField(console, text, max_length, digits_only, upper_case, exit_code, kFieldColor, rules);
  }

  // Must stay above console: members are built in order of declaration and destroyed in reverse,
  // and console is built from a reference to host.
  SpinCatchingHost host;
  Console console{host};
  // Starts at a value the editor does not write, so a test that expects 0 fails if the editor
  // leaves the exit code alone.
  std::int16_t exit_code = kUntouched;
};

// --- Key scripts ---------------------------------------------------------------

struct ScriptCase {
  const char* name;
  std::string initial;
  std::int16_t max_length;
  std::vector<std::int16_t> keys;
  std::string expected_text;
  // 0 for leaving forwards (Enter, Tab, Down, running off the end), 1 for leaving backwards (Up,
  // Shift+Tab, Left on the first cell), 2 for Escape.
  std::int16_t expected_exit;
  std::size_t keys_left = 0;  // keys after the one that left the field stay waiting
  std::int16_t digits_only = 0;
  std::int16_t upper_case = 0;
  bool first_cell_rule = true;  // the rule of a note line is handed in
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter; without it a
// failure would show the struct as raw bytes.
void PrintTo(const ScriptCase& c, std::ostream* os) { *os << c.name; }

// Adds WithParamInterface instead of deriving from TestWithParam, since EditFieldTest is already a
// Test and a second Test base would make the fixture ambiguous.
class EditFieldScriptTest : public EditFieldTest, public ::testing::WithParamInterface<ScriptCase> {};

// The script has to end the edit by itself. If its last key does not leave the field, the editor
// asks for another, ScriptExhausted escapes from the call, and the test fails before any of the
// checks.
TEST_P(EditFieldScriptTest, GivesTheTextExitCodeAndScreen) {
  const ScriptCase& c = GetParam();
  TypeScript(host, c.keys);
  std::string text = c.initial;
  if (c.first_cell_rule) {
    Edit(text, c.max_length, c.digits_only, c.upper_case);
  } else {
    console.LocateCursor(kRow, kColumn);
    // Default rules carry no first-cell length, so even a text of 39 characters gets the treatment
    // of any other full field and is left at once.
    EditField(console, text, c.max_length, c.digits_only, c.upper_case, exit_code, kFieldColor, FieldRules{});
  }

  EXPECT_EQ(text, c.expected_text);
  EXPECT_EQ(exit_code, c.expected_exit);
  EXPECT_EQ(console.KeysWaiting(), c.keys_left);
  const VideoMemory& video = console.video();
  std::string shown = c.expected_text;
  // Pads the expected text with blanks to the field's width, because the cells after the text must
  // have been drawn as blanks too. For "ab   x" in a field of 39 that adds 33 blanks.
  shown.resize(static_cast<std::size_t>(c.max_length), ' ');
  EXPECT_EQ(CellCharacters(video, kRow, kColumn, c.max_length), shown);
  for (int column = kColumn; column < kColumn + c.max_length; ++column) {
    EXPECT_EQ(AttributeAt(video, kRow, column), kFieldColor) << "column " << column;
  }
  // The cells just before and just after the field must still be blank with attribute 7, which
  // catches drawing that runs over either edge.
  EXPECT_EQ(console.CellAt(kRow, kColumn - 1), (Cell{32, 7}));
  EXPECT_EQ(console.CellAt(kRow, kColumn + c.max_length), (Cell{32, 7}));
  EXPECT_FALSE(console.cursor().visible);
}

using namespace key;

// Columns: name, text at entry, field length, keys, text afterwards, exit code, then the optional
// fields. A short text starts with the cursor just after it. For "abc" in 5 cells that is cell 4:
// the first kRight goes to cell 5, the second leaves with 0, and the Q stays waiting, hence
// keys_left 1. For "ab" with three kRight and x, the cursor goes from cell 3 to cell 6, so three
// blanks join the text. A trailing Q proves that the key before it ended the edit.
const ScriptCase kScriptCases[] = {
    // Moving and typing past the text.
    {"TypingAfterMovingPastTheTextKeepsTheBlanksBetween", "ab", 39, {kRight, kRight, kRight, 'x', kEnter}, "ab   x", 0},
    {"MovingPastTheTextAloneAddsNothing", "ab", 39, {kRight, kRight, kRight, kEnter}, "ab", 0},
    {"LeftInsideTheFieldOnlyMoves", "abc", 39, {kLeft, 'X', kEnter}, "abX", 0},
    {"HomeGoesToTheFirstCell", "abc", 39, {kHome, 'X', kEnter}, "Xbc", 0},
    {"RightOnTheLastCellLeavesForwards", "abc", 5, {kRight, kRight, 'Q'}, "abc", 0, 1},
    {"EndOnAFullTextLeavesForwards", kFullLine, 39, {kEnd, 'Q'}, kFullLine, 0, 1},
    {"TypingIntoTheLastCellLeavesForwards", "abc", 5, {kRight, 'x', 'Q'}, "abc x", 0, 1},
    {"Typing39CharactersEndsTheEdit", "", 39, KeysOf(kFullLine + "Q"), kFullLine, 0, 1},

    // Entry with a full text.
    {"AFullComposerLineStartsOnItsFirstCell", kFullLine, 39, {'Z', kEnter}, kFullLineTyped, 0},
    {"A39CharacterTextStartsOnTheFirstCellOfALongerField", kFullLine, 64, {'Z', kEnter}, kFullLineTyped, 0},
    {"AFullFieldOfAnotherLengthIsLeftAtOnce", "0123456789", 10, {'Q'}, "0123456789", 0, 1},
    {"AFullFieldOfTheRulesLengthIsLeftAtOnceWithoutTheRule", kFullLine, 39, {'Q'}, kFullLine, 0, 1, 0, 0, false},
    {"OvertypingTheSecondToLastCellOfAFullFieldStays", kFullLine, 39, Repeated(kRight, 37, {'X', kEnter}),
     kFullLineNextToLastTyped, 0},

    // Insert mode.
    {"InsertPushesTheRestRight", "abcd", 39, {kLeft, kLeft, kInsert, 'X', kEnter}, "abXcd", 0},
    {"InsertFillingTheFieldLeavesAtOnce", "abcd", 5, {kLeft, kLeft, kInsert, 'X', 'Q'}, "abXcd", 0, 1},
    {"InsertStaysOnWhileOnTheText", "abcd", 39, {kHome, kInsert, 'X', 'Y', kEnter}, "XYabcd", 0},
    {"InsertAgainTypesOver", "abcd", 39, {kHome, kInsert, kInsert, 'X', kEnter}, "Xbcd", 0},
    {"InsertEndsWhenTheCursorPassesTheText", "abcd", 39, {kHome, kInsert, kEnd, kHome, 'X', kEnter}, "Xbcd", 0},
    {"InsertOnAFullTextDoesNothing", kFullLine, 39, {kInsert, 'Z', kEnter}, kFullLineTyped, 0},

    // Word movement.
    {"CtrlLeftFromTheEndGoesToTheLastWord", "hello world", 39, {kCtrlLeft, 'W', kEnter}, "hello World", 0},
    {"CtrlLeftFromAWordGoesToThePreviousWord",
     "hello world",
     39,
     {kCtrlLeft, kCtrlLeft, 'H', kEnter},
     "Hello world",
     0},
    {"CtrlLeftOnTheFirstCellStays", "hello world", 39, {kHome, kCtrlLeft, 'H', kEnter}, "Hello world", 0},
    {"CtrlRightGoesToTheNextWord", "hello world", 39, {kHome, kCtrlRight, 'W', kEnter}, "hello World", 0},
    {"CtrlRightSkipsSeveralBlanks", "a   b", 39, {kHome, kCtrlRight, 'B', kEnter}, "a   B", 0},
    {"CtrlRightFromTheLastWordStays",
     "hello world",
     39,
     {kHome, kCtrlRight, kCtrlRight, 'W', kEnter},
     "hello World",
     0},
    {"CtrlRightNeverMovesOntoTheBlanksAfterTheText", "ab  ", 39, {kHome, kCtrlRight, 'X', kEnter}, "Xb  ", 0},

    // Deleting.
    {"CtrlEndErasesFromTheCursor", "hello world", 39, {kCtrlLeft, kCtrlEnd, kEnter}, "hello ", 0},
    {"CtrlEndAfterTheTextDoesNothing", "ab", 39, {kCtrlEnd, kEnter}, "ab", 0},
    {"DeleteTakesTheCharacterUnderTheCursor", "abcd", 39, {kHome, kDelete, kEnter}, "bcd", 0},
    {"DeleteAfterTheTextDoesNothing", "ab", 39, {kDelete, kEnter}, "ab", 0},
    {"BackspaceAfterTheTextTakesTheLastCharacter", "abc", 39, {kBackspace, kEnter}, "ab", 0},
    {"BackspaceInsideTheTextClosesTheGap", "abcd", 39, {kLeft, kBackspace, kEnter}, "abd", 0},
    {"BackspaceTwoCellsAfterTheTextOnlyMoves", "abc", 39, {kRight, kRight, kBackspace, 'x', kEnter}, "abc x", 0},
    {"BackspaceOnTheFirstCellDoesNothing", "abc", 39, {kHome, kBackspace, 'z', kEnter}, "zbc", 0},

    // Clear and restore.
    {"AltCClearsTheField", "hello world", 39, {kAltC, kEnter}, "", 0},
    {"AltCLeavesTheCursorOnTheFirstCell", "hello world", 39, {kAltC, 'x', kEnter}, "x", 0},
    {"AltRBringsBackTheCallersTextWithTheCursorAsAtEntry",
     "hello world",
     39,
     {kAltC, 'x', kAltR, 'Z', kEnter},
     "hello worldZ",
     0},
    {"AltRAfterEditsForgetsThem", "abc", 39, {kHome, kDelete, kDelete, kAltR, kEnter}, "abc", 0},
    {"AltROnAFullComposerLineStartsOnItsFirstCell",
     kFullLine,
     39,
     {kRight, kRight, kAltR, 'Z', kEnter},
     kFullLineTyped,
     0},

    // Leaving.
    {"TabLeavesForwards", "abc", 39, {kTab}, "abc", 0},
    {"DownLeavesForwards", "abc", 39, {kDown}, "abc", 0},
    {"UpLeavesBackwards", "abc", 39, {kUp}, "abc", 1},
    {"ShiftTabLeavesBackwards", "abc", 39, {kShiftTab}, "abc", 1},
    {"LeftOnTheFirstCellLeavesBackwardsWithTheEditedText", "abc", 39, {'d', kHome, kLeft}, "abcd", 1},
    {"EscapeLeavesWithTheEditedText", "abc", 39, {'d', kEscape}, "abcd", 2},

    // Character rules.
    {"UpperCaseTurnsLettersOnly", "", 39, {'a', 132, 'z', '1', kEnter}, "A\x84Z1", 0, 0, 0, 1},
    {"DigitsOnlyRefusesOtherCharacters", "", 39, {'7', 'x', '8', kEnter}, "78", 0, 0, 1},
    {"DigitsOnlyAppliesAfterUpperCase", "", 39, {'a', '5', kEnter}, "5", 0, 0, 1, 1},
    {"CodesFrom127OnAreTyped", "", 39, {127, 128, 255, kEnter}, "\x7F\x80\xFF", 0},
    {"APendingF4IsIgnored", "", 39, {kF4, 'a', kEnter}, "a", 0},
    {"OtherControlCharactersAndExtendedKeysAreIgnored", "", 39, {1, 10, kPageUp, kF1, 0, 'b', kEnter}, "b", 0},
};

// The names become part of the test names, so each must be unique and made of letters and digits
// only, or GoogleTest refuses to register the suite.
INSTANTIATE_TEST_SUITE_P(Scripts, EditFieldScriptTest, ::testing::ValuesIn(kScriptCases),
                         [](const ::testing::TestParamInfo<ScriptCase>& info) { return info.param.name; });

// --- Entry ---------------------------------------------------------------------

TEST_F(EditFieldTest, AnEmptyTextShowsBlankCellsWithTheCursorOnTheFirst) {
  // No key is queued, so the editor draws the field and then runs out of script, which leaves its
  // entry state on the console. The field covers columns 8 to 71; column 72 is the first one it
  // must not touch.
  std::string text;
  EXPECT_THROW(Edit(text, 64, 0, 0, 8), ScriptExhausted);
  EXPECT_EQ(CellCharacters(console.video(), kRow, 8, 64), std::string(64, ' '));
  for (int column = 8; column < 72; ++column) EXPECT_EQ(AttributeAt(console.video(), kRow, column), kFieldColor);
  EXPECT_EQ(console.CellAt(kRow, 72), (Cell{32, 7}));
  EXPECT_EQ(console.cursor(), (CursorState{kRow, 8, true, 6, 7}));
}

TEST_F(EditFieldTest, AShortTextStartsWithTheCursorJustAfterIt) {
  std::string text = "abc";
  EXPECT_THROW(Edit(text, 39), ScriptExhausted);
  EXPECT_EQ(console.CursorColumn(), kColumn + 3);
  EXPECT_EQ(text, "abc");  // written only on leaving
}

// The editor must return before it draws, moves the cursor or takes a key, yet still give exit
// code 0. The lengths 0 and -1 check the limits: "a" is longer than 0, and even an empty text is
// longer than -1, which holds only if the comparison is signed.
TEST_F(EditFieldTest, ATextLongerThanTheFieldIsNotEdited) {
  struct Case {
    std::string text;
    std::int16_t max_length;
  };
  const Case cases[] = {{std::string(40, 'x'), 39}, {"a", 0}, {"", -1}};
  for (const Case& c : cases) {
    console.LocateCursor(kRow, kColumn);
    console.HideCursor();
    console.SetCursorShape(3, 4);
    const VideoMemory screen_before = console.video();
    const CursorState cursor_before = console.cursor();
    host.Type("q");
    std::string text = c.text;
    // Each pass needs the marker back; otherwise the 0 from the pass before would satisfy the
    // check.
    exit_code = kUntouched;
    EditField(console, text, c.max_length, 0, 0, exit_code, kFieldColor);
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(exit_code, 0);
    EXPECT_EQ(console.video(), screen_before);
    EXPECT_EQ(console.cursor(), cursor_before);
    EXPECT_EQ(console.KeysWaiting(), 1u);
    // Drops the q that was left waiting, or the next pass would count two keys.
    console.FlushKeyboard();
  }
}

// --- The rejection tune -------------------------------------------------------

TEST_F(EditFieldTest, ARefusedCharacterSoundsTheRejectionTune) {
  host.TypeKeys({'7', 'x', kEnter});
  std::string text;
  Edit(text, 39, 1);
  EXPECT_EQ(host.tunes(), (std::vector<std::vector<Tone>>{{{659, 125}, {523, 125}}}));
  EXPECT_EQ(CellCharacters(console.video(), kRow, kColumn, 2), "7 ");
}

// Ignoring differs from refusing: a control code and a function key are no characters for the
// field, so they pass silently, while a character the rules turn down sounds the tune.
TEST_F(EditFieldTest, IgnoredKeysMakeNoSound) {
  host.TypeKeys({1, kF4, 'x', kEnter});
  std::string text;
  Edit(text, 39);
  EXPECT_TRUE(host.tunes().empty());
}

// --- Waiting for keys ------------------------------------------------------------

TEST_F(EditFieldTest, SleepsForEachKeyAndShowsTheScreenBeforeIt) {
  host.AddKeyAt(host.Now() + 10s, CharacterKey('x'));
  host.AddKeyAt(host.Now() + 20s, CharacterKey(key::kEnter));
  std::string text = "ab";
  Edit(text, 39);
  EXPECT_EQ(text, "abx");
  EXPECT_LE(host.sleep_count(), 2);
  ASSERT_EQ(host.frames.size(), 2u);
  EXPECT_EQ(CellCharacters(host.frames[0], kRow, kColumn, 3), "ab ");
  EXPECT_EQ(CellCharacters(host.frames[1], kRow, kColumn, 3), "abx");
  EXPECT_EQ(host.cursors[1].column, kColumn + 3);
}

// --- Cursor shapes ---------------------------------------------------------------

struct Shape {
  std::uint8_t first_scan_line;
  std::uint8_t last_scan_line;
};

struct ShapeCase {
  DisplayKind kind;
  Shape overtype;
  Shape insert;
};

class EditFieldShapeTest : public EditFieldTest, public ::testing::WithParamInterface<ShapeCase> {
 protected:
  // GetParam is static and GoogleTest sets the parameter before it builds the fixture, so it can
  // be used here although the WithParamInterface base is not yet constructed.
  EditFieldShapeTest() : EditFieldTest(GetParam().kind) {}
  static void ExpectShape(const CursorState& cursor, Shape shape) {
    EXPECT_EQ(cursor.first_scan_line, shape.first_scan_line);
    EXPECT_EQ(cursor.last_scan_line, shape.last_scan_line);
  }
};

TEST_P(EditFieldShapeTest, OvertypeAtEntry) {
  // Starts from a hidden cursor with a shape neither display uses, so the editor has to set both
  // visibility and shape at entry.
  console.SetCursorShape(1, 2);
  console.HideCursor();
  std::string text = "abcd";
  EXPECT_THROW(Edit(text, 39), ScriptExhausted);
  EXPECT_TRUE(console.cursor().visible);
  ExpectShape(console.cursor(), GetParam().overtype);
}

TEST_P(EditFieldShapeTest, ABlockWhileInsertingThenHiddenOvertypeAfterLeaving) {
  // These three keys are waiting at entry and are used up before the first frame. From the cell
  // after "abcd", two steps left put the cursor on the c, where Insert takes effect. The first
  // recorded cursor is therefore the one before X arrives, the second the one before Enter.
  host.TypeKeys({kLeft, kLeft, kInsert});
  host.AddKeyAt(host.Now() + 1s, CharacterKey('X'));
  host.AddKeyAt(host.Now() + 2s, CharacterKey(key::kEnter));
  std::string text = "abcd";
  Edit(text, 39);
  ASSERT_EQ(host.cursors.size(), 2u);
  EXPECT_TRUE(host.cursors[0].visible);
  ExpectShape(host.cursors[0], GetParam().insert);
  ExpectShape(host.cursors[1], GetParam().insert);  // still on the text after typing
  EXPECT_EQ(CellCharacters(host.frames[1], kRow, kColumn, 5), "abXcd");
  EXPECT_FALSE(console.cursor().visible);
  ExpectShape(console.cursor(), GetParam().overtype);
}

// Ends each run by running out of keys instead of with Enter, because leaving sets the overtype
// shape anyway and would hide an insert mode that stayed on. Each run uses up its whole script, so
// the next pass starts with an empty queue.
TEST_P(EditFieldShapeTest, InsertAgainOrClearGoesBackToOvertype) {
  for (std::int16_t back_to_overtype : {kInsert, kAltC, kAltR}) {
    host.TypeKeys({kHome, kInsert, back_to_overtype});
    std::string text = "abcd";
    EXPECT_THROW(Edit(text, 39), ScriptExhausted);
    ExpectShape(console.cursor(), GetParam().overtype);
  }
}

// The cursor starts in the cell after "abcd", where there is nothing to push to the right, so the
// shape must not change.
TEST_P(EditFieldShapeTest, InsertDoesNothingAfterTheText) {
  host.TypeKeys({kInsert});
  std::string text = "abcd";
  EXPECT_THROW(Edit(text, 39), ScriptExhausted);
  ExpectShape(console.cursor(), GetParam().overtype);
}

INSTANTIATE_TEST_SUITE_P(Displays, EditFieldShapeTest,
                         ::testing::Values(ShapeCase{DisplayKind::kColour, {6, 7}, {0, 7}},
                                           ShapeCase{DisplayKind::kMonochrome, {12, 13}, {0, 13}}),
                         [](const ::testing::TestParamInfo<ShapeCase>& info) {
                           return info.param.kind == DisplayKind::kColour ? "Colour" : "Monochrome";
                         });

// --- Drawing only what changed ----------------------------------------------------

// A key arrives while the field's cells carry a sentinel colour; the cells
// the key redraws take the field colour again.
struct RedrawCase {
  const char* name;
  std::vector<std::int16_t> setup_keys;
  std::int16_t key;
  int first_redrawn;  // field positions, 1-based; 0 for none
  int last_redrawn;
};

void PrintTo(const RedrawCase& c, std::ostream* os) { *os << c.name; }

class EditFieldRedrawTest : public EditFieldTest, public ::testing::WithParamInterface<RedrawCase> {};

TEST_P(EditFieldRedrawTest, RedrawsOnlyFromTheCursorOnward) {
  constexpr std::int16_t kMaxLength = 20;
  constexpr std::uint8_t kSentinel = 0x70;
  const RedrawCase& c = GetParam();
  TypeScript(host, c.setup_keys);
  host.AddKeyAt(host.Now() + 1s, KeyFromCode(c.key));
  host.AddKeyAt(host.Now() + 2s, CharacterKey(key::kEnter));
  // The sentinel has to land after the entry drawing and the setup keys but before the tested key
  // at one second, or their drawing would be mistaken for that of the key. The box is one cell
  // wider than the field on each side, so drawing past an edge shows as well.
  host.At(host.Now(), [&] { console.PaintBox(kRow, kColumn - 1, kRow, kColumn + kMaxLength, kSentinel); });
  std::string text = "hello world";
  Edit(text, kMaxLength);
  // Position 1 is the field's first cell; 0 and 21 are the neighbours on either side. The check
  // comes after Enter, so it also demands that leaving redraws nothing.
  for (int position = 0; position <= kMaxLength + 1; ++position) {
    // The test for first_redrawn above 0 is needed for rows that expect no drawing: with 0 and 0
    // alone, position 0 would count as redrawn.
    const bool redrawn = position >= c.first_redrawn && position <= c.last_redrawn && c.first_redrawn > 0;
    EXPECT_EQ(AttributeAt(console.video(), kRow, kColumn + position - 1), redrawn ? kFieldColor : kSentinel)
        << "position " << position;
  }
}

const RedrawCase kRedrawCases[] = {
    {"OvertypeAfterTheTextWritesOneCell", {}, 'x', 12, 12},
    {"OvertypeOnTheTextWritesOneCell", {kHome}, 'X', 1, 1},
    {"InsertRewritesTheRestOfTheText", {kHome, kInsert}, 'X', 1, 12},
    {"DeleteRewritesToTheFieldEnd", {kHome}, kDelete, 1, 20},
    {"BackspaceRewritesFromTheNewCursorToTheFieldEnd", {}, kBackspace, 11, 20},
    {"CtrlEndRewritesTheErasedCells", {kCtrlLeft}, kCtrlEnd, 7, 11},
    {"MovingWritesNothing", {}, kCtrlLeft, 0, 0},
    {"AnIgnoredKeyWritesNothing", {}, kF4, 0, 0},
    {"ClearRewritesTheWholeField", {}, kAltC, 1, 20},
    {"RestoreRewritesTheWholeField", {}, kAltR, 1, 20},
};

INSTANTIATE_TEST_SUITE_P(Keys, EditFieldRedrawTest, ::testing::ValuesIn(kRedrawCases),
                         [](const ::testing::TestParamInfo<RedrawCase>& info) { return info.param.name; });

// --- Pastes and clicks ------------------------------------------------------------

// Events in the order they arrive: typed keys, pasted text, clicks.
struct Events {
  std::vector<KeyEvent> events;
  Events& Keys(std::initializer_list<std::int16_t> codes) {
    for (std::int16_t code : codes) events.push_back(KeyFromCode(code));
    return *this;
  }
  Events& Paste(std::string_view text) {
    // A line break goes in as code 13, the code of Enter, but marked as pasted. The editor must
    // tell the two apart: a pasted break becomes one blank and does not leave the field.
    for (char c : text) events.push_back(PastedCharacter(c == '\n' ? 13 : static_cast<std::uint8_t>(c)));
    return *this;
  }
  // Adds one pasted code as it is, for control codes that would be awkward to write inside a
  // string.
  Events& Pasted(std::uint8_t code) {
    events.push_back(PastedCharacter(code));
    return *this;
  }
  // Queues the characters that stand in for one pasted character. They are marked as belonging
  // together, so the editor can take or turn down the form as a whole.
  Events& Form(std::string_view codes) {
    for (const KeyEvent& key : testing::NearestFormKeys(codes, KeyKind::kPasted)) events.push_back(key);
    return *this;
  }
  Events& Lost() {
    events.push_back(LostPaste());
    return *this;
  }
  // Takes int because sums such as kRow + 1 are int in C++; the narrowing to the event's 16-bit
  // fields is done here once.
  Events& Mouse(KeyKind kind, int row, int column) {
    events.push_back(MouseEvent(kind, static_cast<std::int16_t>(row), static_cast<std::int16_t>(column)));
    return *this;
  }
};

struct EventCase {
  const char* name;
  std::string initial;
  std::int16_t max_length;
  Events events;      // the field waits for more after them
  std::string shown;  // the field's cells when it waits
  // A screen column, not a position in the field. "two lines" has 9 characters, so the cursor
  // waits at 21 + 9 = 30. Ten characters filling a field of 10 give 30 as well: the cursor stays
  // on the last cell, since a paste, unlike typing, does not leave the field.
  int cursor_column;
  bool notice;  // the box says part of the paste was not taken
};

void PrintTo(const EventCase& c, std::ostream* os) { *os << c.name; }

class EditFieldEventTest : public EditFieldTest, public ::testing::WithParamInterface<EventCase> {};

constexpr std::int16_t kNoticeRow = 12;

// Every row ends with the editor still waiting, so the outcome is read from the screen and the
// cursor; the caller's string is written only on leaving.
TEST_P(EditFieldEventTest, TakesPastesAndClicksWithoutLeaving) {
  const EventCase& c = GetParam();
  for (const KeyEvent& event : c.events.events) host.Type(event);
  std::string text = c.initial;
  FieldRules rules;
  rules.notice_top_row = kNoticeRow;
  console.LocateCursor(kRow, kColumn);
  EXPECT_THROW(EditField(console, text, c.max_length, 0, 0, exit_code, kFieldColor, rules), ScriptExhausted);

  // Nothing left the field: the text is still the caller's, the editor waits.
  EXPECT_EQ(text, c.initial);
  // The fixture starts this at 99, so the 0 shows that the editor sets the exit code on entry and
  // not only when it leaves.
  EXPECT_EQ(exit_code, 0);
  std::string shown = c.shown;
  shown.resize(static_cast<std::size_t>(c.max_length), ' ');
  EXPECT_EQ(CellCharacters(host.presented(), kRow, kColumn, c.max_length), shown);
  // The last frame shown must equal the console's video memory, so nothing may be drawn and left
  // unpresented while the editor waits. Comparing to true keeps a failure message from dumping two
  // whole screens.
  EXPECT_EQ(host.frames.back() == console.video(), true);
  EXPECT_EQ(console.cursor().row, kRow);
  EXPECT_EQ(console.cursor().column, c.cursor_column);
  // The message stands on the second row of the box, one below notice_top_row.
  const std::string notice_row = testing::RowText(host.presented(), kNoticeRow + 1, 21, 59);
  EXPECT_EQ(notice_row.find(kPasteNotTaken) != std::string::npos, c.notice) << notice_row;
}

// For "abcd" in 6 cells with Insert on, X and Y bring the text to 6, so Z no longer fits:
// "XYabcd", cursor at 21 + 2 = 23, notice shown. In the last row "EUR" needs three cells where two
// are left; the paste is cut there, and the c after it is dropped too although it would fit. A
// click at kColumn + 20 is the first cell beyond a field of 20.
const EventCase kEventCases[] = {
    {"APastedLineBreakIsOneBlank", "", 20, Events().Paste("two\nlines"), "two lines", 30, false},
    {"APasteStopsAtTheLastCellAndSaysTheRestWasNotTaken", "", 10, Events().Paste("0123456789abc"), "0123456789", 30,
     true},
    {"APasteThatJustFillsTheFieldLosesNothing", "", 10, Events().Paste("0123456789"), "0123456789", 30, false},
    {"APasteInInsertModeStopsWhenTheTextIsFull", "abcd", 6, Events().Keys({key::kHome, key::kInsert}).Paste("XYZ"),
     "XYabcd", 23, true},
    {"ControlCodesOfAPasteAreDropped", "", 20,
     Events().Paste("li").Pasted(27).Pasted(3).Pasted(8).Pasted(9).Paste("ne03"), "line03", 27, false},
    {"AClickOnACellOfTheFieldPutsTheCursorThere", "hello", 20, Events().Mouse(KeyKind::kClick, kRow, kColumn + 1),
     "hello", kColumn + 1, false},
    {"AClickPastTheTextPutsTheCursorThereAsRightWould", "ab", 20,
     Events().Mouse(KeyKind::kClick, kRow, kColumn + 9).Keys({'x'}), "ab       x", kColumn + 10, false},
    {"AClickElsewhereDoesNothingAndIsNeverText", "ab", 20,
     Events()
         .Mouse(KeyKind::kClick, kRow + 1, kColumn)
         .Mouse(KeyKind::kClick, kRow, kColumn + 20)
         .Mouse(KeyKind::kWheelDown, kRow, kColumn),
     "ab", kColumn + 2, false},
    {"AKeyAfterACutPasteTakesTheNoticeAway", "", 4, Events().Paste("abcdef").Keys({key::kLeft}), "abcd", kColumn + 2,
     false},
    {"ATextAfterACutPasteIsTakenAgain", "", 4, Events().Paste("abcdef").Keys({key::kHome}).Paste("X"), "Xbcd",
     kColumn + 1, false},
    {"APasteLostBeforeItArrivedIsSaidToBeNotTaken", "ab", 10, Events().Lost(), "ab", kColumn + 2, true},
    {"APastedNearestFormThatFitsIsTaken", "", 4, Events().Paste("a").Form("EUR"), "aEUR", kColumn + 3, false},
    {"APastedNearestFormThatDoesNotFitCutsThePaste", "", 4, Events().Paste("ab").Form("EUR").Paste("c"), "ab",
     kColumn + 2, true},
};

INSTANTIATE_TEST_SUITE_P(Events, EditFieldEventTest, ::testing::ValuesIn(kEventCases),
                         [](const ::testing::TestParamInfo<EventCase>& info) { return info.param.name; });

// One typed character is one keystroke: a nearest form goes in whole where
// it fits from the cursor, or not at all with the rejection tune; it never
// runs on past the field's last cell.
struct FormCase {
  const char* name;
  std::string initial;
  std::vector<std::int16_t> before;  // keys before the character
  std::string form;                  // its nearest form
  std::string text;                  // the field's text once left
  bool refused;
  std::size_t keys_left = 0;  // Enter stays waiting when the form filled the field
  std::int16_t digits_only = 0;
};

// All cases use a field of 10. Seven characters plus "EUR" make exactly 10, so the field is left
// at once and Enter stays waiting; eight would need 11, so the form is refused and Enter ends the
// edit. Typing over counts cells from the cursor: from cell 8 only three are left for the four of
// "(TM)". Inserting counts the whole text: 9 + 2 is too many, 7 + 2 is not.
TEST_F(EditFieldTest, ANearestFormGoesInWholeOrNotAtAll) {
  const FormCase cases[] = {
      {"fits with cells to spare", "ab", {}, "EUR", "abEUR", false},
      {"fits exactly into the last cells", std::string(7, 'x'), {}, "EUR", std::string(7, 'x') + "EUR", false, 1},
      {"one cell short at the end", std::string(8, 'x'), {}, "EUR", std::string(8, 'x'), true},
      {"typed over the text where it fits", "abcdefghi", {kHome}, "(TM)", "(TM)efghi", false},
      {"not over the last cells of the text", "abcdefghi", {kEnd, kLeft, kLeft}, "(TM)", "abcdefghi", true},
      {"inserting, only while the text has room", "abcdefghi", {kHome, kInsert}, "--", "abcdefghi", true},
      {"inserting with room", "abcdefg", {kHome, kInsert}, "--", "--abcdefg", false},
      {"digits only: not a form with another character", "1", {}, "3/4", "1", true, 0, 1},
  };
  for (const FormCase& c : cases) {
    for (const std::int16_t code : c.before) host.Type(KeyFromCode(code));
    for (const KeyEvent& key : testing::NearestFormKeys(c.form)) host.Type(key);
    host.Type(KeyFromCode(kEnter));
    // The host keeps its tunes from case to case, so only the growth during this edit counts.
    const std::size_t tunes_before = host.tunes().size();
    std::string text = c.initial;
    Edit(text, 10, c.digits_only);
    EXPECT_EQ(text, c.text) << c.name;
    EXPECT_EQ(host.tunes().size() - tunes_before, c.refused ? 1u : 0u) << c.name;
    EXPECT_EQ(console.KeysWaiting(), c.keys_left) << c.name;
    // Removes an Enter left by a case that filled the field, which would otherwise end the next
    // edit at once.
    console.FlushKeyboard();
  }
}

TEST_F(EditFieldTest, TheNoticeBoxGivesBackWhatItCovered) {
  // Puts text in another colour where the box will appear, so that restoring blanks or the wrong
  // attribute would be noticed.
  console.PrintAt("under the notice", kNoticeRow + 1, 30, 0x47);
  const VideoMemory before = console.video();
  host.Paste("abcdef");
  // Enter comes a second later so that the editor waits in between and presents a frame with the
  // notice in it.
  host.AddKeyAt(host.Now() + 1s, KeyFromCode(key::kEnter));
  std::string text;
  FieldRules rules;
  rules.notice_top_row = kNoticeRow;
  console.LocateCursor(kRow, kColumn);
  EditField(console, text, 4, 0, 0, exit_code, kFieldColor, rules);

  EXPECT_EQ(text, "abcd");
  EXPECT_EQ(exit_code, 0);
  // The last presented frame still holds the notice, while the console's video memory already has
  // the covered rows back, so the one is searched for the message and the other compared with the
  // state before.
  EXPECT_NE(testing::RowText(host.presented(), kNoticeRow + 1).find(kPasteNotTaken), std::string::npos);
  for (int row = kNoticeRow; row < kNoticeRow + 3; ++row) {
    EXPECT_EQ(testing::RowText(console.video(), row), testing::RowText(before, row)) << "row " << row;
  }
  EXPECT_EQ(console.CellAt(kNoticeRow + 1, 30).attribute, 0x47);
}

TEST_F(EditFieldTest, AClickTheCallerTakesLeavesTheFieldAndStaysWaiting) {
  const KeyEvent click = MouseEvent(KeyKind::kClick, kRow + 2, kColumn);
  host.Type(click);
  std::string text = "kept";
  FieldRules rules;
  // The caller's answer decides what happens to a click outside the field: a value leaves the
  // field with that exit code, nullopt leaves the editor waiting.
  rules.click_elsewhere = [](const KeyEvent& event) -> std::optional<std::int16_t> {
    if (event.row == kRow + 2) return 1;
    return std::nullopt;
  };
  console.LocateCursor(kRow, kColumn);
  EditField(console, text, 20, 0, 0, exit_code, kFieldColor, rules);

  EXPECT_EQ(text, "kept");
  EXPECT_EQ(exit_code, 1);
  // The click must not be consumed, so that the caller can still read it and act on it after the
  // field is left.
  EXPECT_EQ(console.PeekKeyEvent(), std::optional<KeyEvent>(click));
}

TEST_F(EditFieldTest, APasteIsShownInOneFrame) {
  host.AddKeyAt(host.Now() + 1ms, KeyFromCode('a'));
  // All 30 characters arrive at the same moment. With the a they take 31 of 64 cells, so neither a
  // cut paste nor a full field can affect the number of frames.
  host.PasteAt(host.Now() + 2s, std::string(30, 'p'));
  std::string text;
  console.LocateCursor(kRow, kColumn);
  EXPECT_THROW(EditField(console, text, 64, 0, 0, exit_code, kFieldColor, FieldRules{}), ScriptExhausted);
  // One frame before the key, one after it, one after the whole paste.
  ASSERT_EQ(host.frames.size(), 3u);
  EXPECT_EQ(CellCharacters(host.frames[2], kRow, kColumn, 31), "a" + std::string(30, 'p'));
}

}  // namespace
}  // namespace jotbox
