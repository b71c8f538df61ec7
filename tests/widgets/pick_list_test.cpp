/*
 * Runs PickList against a scripted test host and checks what it returns and what it leaves on the
 * screen. A test queues its keys or mouse events first and then calls PickList, which reads them
 * until one ends the list. Two arguments work in both directions: the item count comes back as the
 * number of the highlighted item, and the exit key comes back as the code that ended the list,
 * while 3 on entry asks to resume from the PickListState. The fixture fills the screen with a
 * backdrop beforehand, so cells the list wrote can be told from cells it left alone. Parameterized
 * suites cover movement, ending keys, redrawing and the mouse, and single tests cover layout,
 * resuming and unusual arguments.
 */
#include "widgets/pick_list.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "console/device/console.h"
#include "support/test_host.h"

namespace jotbox {
namespace {

using namespace std::chrono_literals;
using testing::CompareWithGolden;
using testing::RowText;
using testing::ScreenDump;
using testing::TestHost;

// The three attributes differ, so a cell's attribute alone tells whether it was drawn plain, drawn
// highlighted or left as backdrop.
constexpr std::int16_t kNormal = 0x17;
constexpr std::int16_t kHighlight = 0x71;
constexpr std::uint8_t kBackdropAttribute = 0x4F;

// Initialized by position below, so the field order matters: Geometry{10, 1, 0, 6, 19} is ten
// rows, one column, no gap, with the top left cell at row 6, column 19.
struct Geometry {
  int rows = 10;
  int columns = 1;
  int gap = 0;
  int top_row = 3;
  int left_column = 5;
};

// Item k, exactly width characters: "item12...." and so on.
std::string ItemText(int k, int width) {
  std::string text = "item" + std::to_string(k);
  // Filling with dots rather than blanks makes an item's full width visible, so a cell left
  // undrawn or blanked shows up in a comparison. A width shorter than the name would cut it, and
  // item1 and item10 could then look alike.
  text.resize(static_cast<std::size_t>(width), '.');
  return text;
}

std::vector<std::string> MakeItems(int count, int width) {
  std::vector<std::string> items;
  for (int k = 1; k <= count; ++k) items.push_back(ItemText(k, width));
  return items;
}

// What PickList leaves in its two in-out arguments. After the call item_count is no longer a count
// but the 1-based number of the highlighted item.
struct Outcome {
  std::int16_t exit_key;
  std::int16_t item_count;
};

class PickListTest : public ::testing::Test {
 protected:
  // The console is built from the host, so the host must be declared first. The state lives as
  // long as the test, which lets a second call in the same test resume the first.
  TestHost host;
  Console console{host};
  PickListState state;

  PickListTest() {
    // A backdrop that shows every cell the list writes.
    console.PrintAt(std::string(kCellCount, '#'), 1, 1, kBackdropAttribute);
  }

  // Passes exit_key in as well as out: the default 0 starts a new list, while 3 asks to continue
  // the one held in state. The keys must already be queued, the last of them one that ends the
  // list.
  Outcome Run(const std::vector<std::string>& items, int start, const Geometry& g, std::int16_t exit_key = 0) {
    std::int16_t item_count = static_cast<std::int16_t>(items.size());
    PickList(console, state, items, static_cast<std::int16_t>(start), item_count, exit_key, kNormal, kHighlight,
             static_cast<std::int16_t>(g.rows), static_cast<std::int16_t>(g.columns), static_cast<std::int16_t>(g.gap),
             static_cast<std::int16_t>(g.top_row), static_cast<std::int16_t>(g.left_column));
    return {exit_key, item_count};
  }

  // Every slot of the page: item top_item + s, or W blanks once the items run out.
  void ExpectPage(const Geometry& g, int width, int item_total, int top_item, int highlighted_item) const {
    // Slots are numbered down each column and then on to the next. With kTwoColumns and width 10,
    // slot 5 is in row 4 + 5 % 5 = 4 and column 10 + 1 * (10 + 2) = 22. Cells in the gap are not
    // looked at here.
    for (int s = 0; s < g.rows * g.columns; ++s) {
      const int row = g.top_row + s % g.rows;
      const int column = g.left_column + (s / g.rows) * (width + g.gap);
      const int item = top_item + s;
      const bool shown = item <= item_total;
      const std::string text = shown ? ItemText(item, width) : std::string(static_cast<std::size_t>(width), ' ');
      // A blank slot must have the normal attribute, since the highlight belongs only to a slot
      // that holds an item.
      const int attribute = shown && item == highlighted_item ? kHighlight : kNormal;
      EXPECT_EQ(RowText(console.video(), row, column, column + width - 1), text) << "slot " << s;
      for (int c = column; c < column + width; ++c) {
        EXPECT_EQ(console.CellAt(row, c).attribute, attribute) << "slot " << s << " column " << c;
      }
    }
  }
};

// One run of keys from a starting item. Item numbers are 1-based, and expected_top_item is the
// item in slot 0 of the final page.
struct ScriptCase {
  const char* name;
  int item_total;
  int width;
  Geometry geometry;
  int start;
  std::vector<std::int16_t> keys;
  int expected_highlighted_item;
  int expected_top_item;
};

class PickListScriptTest : public PickListTest, public ::testing::WithParamInterface<ScriptCase> {};

TEST_P(PickListScriptTest, ShowsThePageAndHighlightTheKeysLeadTo) {
  const ScriptCase& c = GetParam();
  for (std::int16_t k : c.keys) host.TypeKeys({k});
  // ESC goes in last to end the list; it leaves the highlight where the case's own keys put it.
  host.TypeKeys({key::kEscape});
  const Outcome outcome = Run(MakeItems(c.item_total, c.width), c.start, c.geometry);
  EXPECT_EQ(outcome.exit_key, key::kEscape);
  EXPECT_EQ(outcome.item_count, c.expected_highlighted_item);
  EXPECT_EQ(state.top_item, c.expected_top_item);
  ExpectPage(c.geometry, c.width, c.item_total, c.expected_top_item, c.expected_highlighted_item);
}

// Both layouts hold ten items to a page but scroll differently. One column moves by ten, giving
// tops of 1, 11 and 21, while two columns of five move by one column, so a top of 6 is possible
// too.
const Geometry kOneColumn{10, 1, 0, 3, 5};
const Geometry kTwoColumns{5, 2, 2, 4, 10};

// Left and Right move by one column's worth of rows and stop at the first or last item: with ten
// rows, Right from 22 aims at 32 and lands on 25. The starting page is a whole page, so start 12
// gives top 11. After that the page moves only when the highlight leaves it: with two columns,
// Down from 10 reaches 11 and shifts the top from 1 to 6, and Left from 13 reaches 8 and shifts it
// from 11 to 6.
INSTANTIATE_TEST_SUITE_P(
    Keys, PickListScriptTest,
    ::testing::Values(
        ScriptCase{"TwelveFromTwelve", 12, 8, kOneColumn, 12, {}, 12, 11},
        ScriptCase{"TwelveUpStaysOnPage", 12, 8, kOneColumn, 12, {key::kUp}, 11, 11},
        ScriptCase{"TwelveUpUpTurnsBack", 12, 8, kOneColumn, 12, {key::kUp, key::kUp}, 10, 1},
        ScriptCase{"DownOnTenTurnsThePage", 25, 8, kOneColumn, 10, {key::kDown}, 11, 11},
        ScriptCase{"RightFromFive", 25, 8, kOneColumn, 5, {key::kRight}, 15, 11},
        ScriptCase{"RightFromTwentyTwoClamps", 25, 8, kOneColumn, 22, {key::kRight}, 25, 21},
        ScriptCase{"RightOnLastStays", 25, 8, kOneColumn, 25, {key::kRight}, 25, 21},
        ScriptCase{"LeftFromFifteen", 25, 8, kOneColumn, 15, {key::kLeft}, 5, 1},
        ScriptCase{"LeftFromSevenClamps", 25, 8, kOneColumn, 7, {key::kLeft}, 1, 1},
        ScriptCase{"StartTwentyThree", 25, 8, kOneColumn, 23, {}, 23, 21},
        ScriptCase{"DownOnLastChangesNothing", 25, 8, kOneColumn, 25, {key::kDown}, 25, 21},
        ScriptCase{"UpOnFirstChangesNothing", 25, 8, kOneColumn, 1, {key::kUp}, 1, 1},
        ScriptCase{"UpAcrossPages", 25, 8, kOneColumn, 21, {key::kUp, key::kUp}, 19, 11},
        ScriptCase{"TwoColumnsRightFromThree", 14, 10, kTwoColumns, 3, {key::kRight}, 8, 1},
        ScriptCase{"TwoColumnsDownFromTenScrollsOneColumn", 14, 10, kTwoColumns, 10, {key::kDown}, 11, 6},
        ScriptCase{"TwoColumnsLeftScrollsBackOneColumn", 14, 10, kTwoColumns, 13, {key::kLeft}, 8, 6},
        ScriptCase{"TwoColumnsRightClampsOnPage", 14, 10, kTwoColumns, 12, {key::kRight}, 14, 11},
        ScriptCase{"TwoColumnsStartOnSecondPage", 14, 10, kTwoColumns, 12, {}, 12, 11},
        ScriptCase{"OneItem", 1, 8, kOneColumn, 1, {key::kDown, key::kRight, key::kLeft, key::kUp}, 1, 1}),
    [](const ::testing::TestParamInfo<ScriptCase>& info) { return std::string(info.param.name); });

// The distance is the item width plus the gap, 10 + 2 = 12, so the second column starts at 10 + 12
// = 22 and ends at 31. The backdrop checks cover the cells just outside on all four sides.
TEST_F(PickListTest, TwoColumnsStandTwelveCellsApart) {
  host.TypeKeys({key::kEscape});
  Run(MakeItems(14, 10), 1, kTwoColumns);
  EXPECT_EQ(RowText(console.video(), 4, 10, 19), "item1.....");
  EXPECT_EQ(RowText(console.video(), 8, 10, 19), "item5.....");
  EXPECT_EQ(RowText(console.video(), 4, 22, 31), "item6.....");
  EXPECT_EQ(RowText(console.video(), 8, 22, 31), "item10....");
  // The gap and everything around the list are not written.
  EXPECT_EQ(RowText(console.video(), 4, 20, 21), "##");
  EXPECT_EQ(RowText(console.video(), 4, 9, 9), "#");
  EXPECT_EQ(RowText(console.video(), 4, 32, 32), "#");
  EXPECT_EQ(RowText(console.video(), 3, 10, 31), std::string(22, '#'));
  EXPECT_EQ(RowText(console.video(), 9, 10, 31), std::string(22, '#'));
}

TEST_F(PickListTest, DrawsTheBrowserSizedList) {
  // Two Downs from item 9 cross the page end at 10, so the dump shows items 11 and 12 with item 11
  // highlighted and eight blank slots below.
  host.TypeKeys({key::kDown, key::kDown, key::kEscape});
  Run(MakeItems(12, 42), 9, Geometry{10, 1, 0, 6, 19});
  EXPECT_EQ(CompareWithGolden(ScreenDump(console.video()), "pick_list_page.txt"), "");
}

// A single event that should end the list, and the code it should leave in exit_key.
struct ExitCase {
  const char* name;
  KeyEvent event;
  std::int16_t exit_key;
};

class PickListExitTest : public PickListTest, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(PickListExitTest, EndsWithTheKeyCodeAndTheHighlightedItem) {
  // From start 3 the two Downs reach item 5, so the test also shows that the ending key reports
  // the moved highlight and not the start.
  host.TypeKeys({key::kDown, key::kDown});
  host.Type(GetParam().event);
  // Queued behind the ending key so that there is something left to find if the list reads no
  // further than it should.
  host.Type("z");
  const Outcome outcome = Run(MakeItems(25, 8), 3, kOneColumn);
  EXPECT_EQ(outcome.exit_key, GetParam().exit_key);
  EXPECT_EQ(outcome.item_count, 5);
  EXPECT_EQ(console.PeekKey(), 'z');  // only the ending key is taken
}

// A character gives its own code and a key without one gives a negative code, as PgDn gives -81.
// An event with both, such as '1' with scan code 79, counts as the character. Byte 255 must stay
// 255 and not turn into -1 through a signed char.
INSTANTIATE_TEST_SUITE_P(
    Keys, PickListExitTest,
    ::testing::Values(ExitCase{"Enter", CharacterKey(13), 13}, ExitCase{"Escape", CharacterKey(27), 27},
                      ExitCase{"Space", CharacterKey(32), 32}, ExitCase{"LetterP", CharacterKey('p'), 112},
                      ExitCase{"LetterD", CharacterKey('D'), 68},
                      ExitCase{"CharacterWithScanCode", KeyEvent{'1', 79}, '1'},
                      ExitCase{"Byte255", CharacterKey(255), 255}, ExitCase{"PgDn", ExtendedKey(scan::kPageDown), -81},
                      ExitCase{"PgUp", ExtendedKey(scan::kPageUp), -73}, ExitCase{"F1", ExtendedKey(scan::kF1), -59},
                      ExitCase{"Home", ExtendedKey(scan::kHome), -71}, ExitCase{"End", ExtendedKey(scan::kEnd), -79}),
    [](const ::testing::TestParamInfo<ExitCase>& info) { return std::string(info.param.name); });

TEST_F(PickListTest, ResumeContinuesWhateverTheArgumentsSay) {
  const std::vector<std::string> items = MakeItems(25, 8);
  // From 5, Down goes to 6 and Right to 16, which puts the top at 11; 'd' then ends the list with
  // that position held in state.
  host.TypeKeys({key::kDown, key::kRight, 'd'});
  Outcome first = Run(items, 5, kOneColumn);
  ASSERT_EQ(first.exit_key, 'd');
  ASSERT_EQ(first.item_count, 16);

  // Wipes the first drawing, so the page found later can only come from the resumed call drawing
  // it again.
  console.PrintAt(std::string(kCellCount, '#'), 1, 1, kBackdropAttribute);
  const std::vector<std::string> other = MakeItems(3, 20);
  host.TypeKeys({key::kEnter});
  std::int16_t item_count = 3;
  std::int16_t exit_key = 3;
  // With exit_key 3 the different items, start, attributes and geometry are all passed over: the
  // old 25 items reappear at row 3, column 5, and the cell at row 15, column 40 keeps its
  // backdrop.
  PickList(console, state, other, 1, item_count, exit_key, 0x07, 0x70, 2, 3, 1, 15, 40);
  EXPECT_EQ(exit_key, 13);
  EXPECT_EQ(item_count, 16);
  ExpectPage(kOneColumn, 8, 25, 11, 16);
  EXPECT_EQ(console.CellAt(15, 40), (Cell{'#', kBackdropAttribute}));

  // And again, moving on from there.
  host.TypeKeys({key::kDown, key::kDown, key::kDown, key::kDown, key::kDown, key::kEscape});
  // The previous call overwrote exit_key with 13, so 3 has to be set again to resume. Five Downs
  // then lead from 16 to 21, which turns the page.
  exit_key = 3;
  PickList(console, state, other, 1, item_count, exit_key, 0x07, 0x70, 2, 3, 1, 15, 40);
  EXPECT_EQ(item_count, 21);
  ExpectPage(kOneColumn, 8, 25, 21, 21);
}

// The state still holds item 16 from the first call, but an exit_key of 27 makes the list use its
// arguments, so it opens on item 2 with top 1.
TEST_F(PickListTest, AnyOtherExitKeyStartsAfresh) {
  const std::vector<std::string> items = MakeItems(25, 8);
  host.TypeKeys({key::kDown, key::kRight, 'd'});
  Run(items, 5, kOneColumn);
  host.TypeKeys({key::kEscape});
  const Outcome again = Run(items, 2, kOneColumn, 27);
  EXPECT_EQ(again.item_count, 2);
  ExpectPage(kOneColumn, 8, 25, 1, 2);
}

// The state is new here, so a request to resume falls back on the arguments: start 14 opens the
// page whose top is 11.
TEST_F(PickListTest, ResumeWithNothingToResumeStartsAfresh) {
  host.TypeKeys({key::kEscape});
  const Outcome outcome = Run(MakeItems(25, 8), 14, kOneColumn, 3);
  EXPECT_EQ(outcome.item_count, 14);
  ExpectPage(kOneColumn, 8, 25, 11, 14);
}

// The first item's length sets the width, here 6: shorter items are padded with blanks, the
// ten-character one is cut to 012345, and the fifth row, which has no item, is blanked over the
// same width. The # in column 9 shows that nothing is written past it.
TEST_F(PickListTest, ShowsTheFirstWCharactersAndPadsShorterItems) {
  const std::vector<std::string> items = {"abcdef", "ab", "", "0123456789"};
  host.TypeKeys({key::kEscape});
  Run(items, 1, Geometry{5, 1, 0, 2, 3});
  EXPECT_EQ(RowText(console.video(), 2, 3, 9), "abcdef#");
  EXPECT_EQ(RowText(console.video(), 3, 3, 9), "ab    #");
  EXPECT_EQ(RowText(console.video(), 4, 3, 9), "      #");
  EXPECT_EQ(RowText(console.video(), 5, 3, 9), "012345#");
  EXPECT_EQ(RowText(console.video(), 6, 3, 9), "      #");
  for (int c = 3; c <= 8; ++c) EXPECT_EQ(console.CellAt(3, c).attribute, kNormal);
}

TEST_F(PickListTest, ItemBytesAreShownAsCharacters) {
  // The literal is split before b because b is a hexadecimal digit and would otherwise be read as
  // part of the \x1B escape. The length 6 is that of the whole string.
  const std::vector<std::string> items = {
      std::string("a\x07\x0A\x0D\x1B"
                  "b",
                  6)};
  host.TypeKeys({key::kEscape});
  Run(items, 1, Geometry{1, 1, 0, 1, 1});
  EXPECT_EQ(console.CellAt(1, 2).character, 7);
  EXPECT_EQ(console.CellAt(1, 5).character, 27);
  EXPECT_EQ(console.CellAt(1, 6), (Cell{'b', kHighlight}));
  // Byte 7 has to appear as a character cell and not sound the bell.
  EXPECT_TRUE(host.tunes().empty());
}

TEST_F(PickListTest, NeitherMovesNorHidesTheCursor) {
  // Row 20, column 70 is well away from the list, so a cursor moved there by drawing would not go
  // unnoticed.
  console.LocateCursor(20, 70);
  host.TypeKeys({key::kDown, key::kEscape});
  Run(MakeItems(25, 8), 1, kOneColumn);
  EXPECT_EQ(console.CursorRow(), 20);
  EXPECT_EQ(console.CursorColumn(), 70);
  EXPECT_TRUE(console.cursor().visible);
}

TEST_F(PickListTest, ArgumentsOutsideTheItemsAreBroughtWithinThem) {
  const std::vector<std::string> items = MakeItems(4, 8);
  // Start 99 is brought down to item 4, the last, where the two Downs change nothing.
  host.TypeKeys({key::kDown, key::kDown, key::kEscape});
  std::int16_t item_count = 30;  // more than the items there are
  std::int16_t exit_key = 0;
  PickList(console, state, items, 99, item_count, exit_key, kNormal, kHighlight, 10, 1, 0, 3, 5);
  EXPECT_EQ(item_count, 4);
  ExpectPage(kOneColumn, 8, 4, 1, 4);

  host.TypeKeys({key::kUp, key::kEscape});
  // The count has to be set before each call, because the last one replaced it with the
  // highlighted item. exit_key can be left as it is: it holds ESC, not 3, so the next call starts
  // afresh.
  item_count = 4;
  PickList(console, state, items, 0, item_count, exit_key, kNormal, kHighlight, 10, 1, 0, 3, 5);
  EXPECT_EQ(item_count, 1);

  host.TypeKeys({key::kDown, key::kEscape});
  item_count = 4;
  // Zero rows and columns must still give a list that works: Down from item 2 reaches 3.
  PickList(console, state, items, 2, item_count, exit_key, kNormal, kHighlight, 0, 0, 0, 3, 5);
  EXPECT_EQ(item_count, 3);
}

// A start, one key, and whether that key should make the list draw its page again.
struct RedrawCase {
  const char* name;
  int start;
  std::int16_t key;
  bool redraws;
};

class PickListRedrawTest : public ::testing::TestWithParam<RedrawCase> {};

TEST_P(PickListRedrawTest, OnlyAKeyThatChangesSomethingRedraws) {
  TestHost host;
  Console console{host};
  PickListState state;
  const std::vector<std::string> items = MakeItems(25, 8);
  // The whole page is redrawn at once, so slot 0 reveals a redraw even when the highlight is
  // elsewhere: from start 25 it holds item 21, while Up moves the highlight from 25 to 24.
  constexpr int kRow = 3, kColumn = 5;  // slot 0
  // Scribbled while the list waits for its first key: the key redraws it or not.
  host.At(host.Now(), [&] { console.PutCell(kRow, kColumn, '!', 0x99); });
  // The times set the order: the list draws its page, the mark is put over slot 0, the key arrives
  // a second later and ESC a second after that. ESC itself must not redraw, or the mark would be
  // lost in every case.
  host.AddKeyAt(host.Now() + 1s, testing::KeyFromCode(GetParam().key));
  host.AddKeyAt(host.Now() + 2s, CharacterKey(key::kEscape));
  std::int16_t item_count = 25;
  std::int16_t exit_key = 0;
  PickList(console, state, items, static_cast<std::int16_t>(GetParam().start), item_count, exit_key, kNormal,
           kHighlight, 10, 1, 0, kRow, kColumn);
  ASSERT_EQ(exit_key, key::kEscape);
  const bool sentinel_kept = console.CellAt(kRow, kColumn) == Cell{'!', 0x99};
  EXPECT_EQ(sentinel_kept, !GetParam().redraws);
}

// Up and Down at the ends of the list leave the screen alone, whereas Left and Right redraw even
// when the highlight is already at the first or last item.
INSTANTIATE_TEST_SUITE_P(
    Keys, PickListRedrawTest,
    ::testing::Values(RedrawCase{"UpOnFirst", 1, key::kUp, false}, RedrawCase{"DownOnLast", 25, key::kDown, false},
                      RedrawCase{"DownOnFirst", 1, key::kDown, true}, RedrawCase{"UpOnLast", 25, key::kUp, true},
                      RedrawCase{"RightOnLast", 25, key::kRight, true}, RedrawCase{"LeftOnFirst", 1, key::kLeft, true}),
    [](const ::testing::TestParamInfo<RedrawCase>& info) { return std::string(info.param.name); });

// --- The mouse ---------------------------------------------------------------------

struct MouseCase {
  const char* name;
  int item_total;
  int start;
  // Played in order before the closing ESC. If one of them ends the list, those after it have no
  // effect on the result.
  std::vector<KeyEvent> events;  // ESC follows
  std::int16_t exit_key;
  int item;
};

// GoogleTest finds this by argument-dependent lookup and names the case by it, instead of dumping
// the object's bytes when it prints the parameter.
void PrintTo(const MouseCase& c, std::ostream* os) { *os << c.name; }

class PickListMouseTest : public PickListTest, public ::testing::WithParamInterface<MouseCase> {};

// The caller shows ESC at row 20, columns 1 to 4.
constexpr int kShownKeyRow = 20;

// A click picks the item in its slot: row 9 is slot 9 - 3 = 6, which is item 7 when the top is 1.
// With 12 items and start 12 the top is 11, so row 8 would be item 16, which does not exist, and
// the click is ignored. Pasted characters are ignored too, even a pasted 13 that would end the
// list if typed.
TEST_P(PickListMouseTest, ClicksAndTheWheelMoveTheHighlightOrEndTheList) {
  const MouseCase& c = GetParam();
  for (const KeyEvent& event : c.events) host.Type(event);
  host.TypeKeys({key::kEscape});
  const std::vector<std::string> items = MakeItems(c.item_total, 8);
  std::int16_t item_count = static_cast<std::int16_t>(items.size());
  std::int16_t exit_key = 0;
  // The last argument maps a clicked cell to the key shown there, or 0 for none. A click at row
  // 20, column 2 therefore ends the list as ESC, and the click on item 7 queued after it no longer
  // moves the highlight.
  PickList(console, state, items, static_cast<std::int16_t>(c.start), item_count, exit_key, kNormal, kHighlight, 10, 1,
           0, 3, 5,
           [](int row, int column) -> std::int16_t { return row == kShownKeyRow && column <= 4 ? key::kEscape : 0; });
  EXPECT_EQ(exit_key, c.exit_key);
  EXPECT_EQ(item_count, c.item);
  // The case gives only the highlighted item, so the page is compared with the top item that the
  // list reports in state.
  ExpectPage(kOneColumn, 8, c.item_total, state.top_item, c.item);
}

// Builds wheel and double-click events as well, through kind. The wheel moves the highlight
// wherever the pointer is, so some cases pass 0, 0, a position outside the list.
KeyEvent Click(int row, int column, KeyKind kind = KeyKind::kClick) {
  return MouseEvent(kind, static_cast<std::int16_t>(row), static_cast<std::int16_t>(column));
}

// Items stand in rows 3 to 12, columns 5 to 12.
INSTANTIATE_TEST_SUITE_P(
    Mouse, PickListMouseTest,
    ::testing::Values(
        MouseCase{"AClickHighlightsTheItem", 25, 3, {Click(9, 5)}, key::kEscape, 7},
        MouseCase{"ADoubleClickEndsAsEnter",
                  25,
                  3,
                  {Click(6, 12), Click(6, 12, KeyKind::kDoubleClick)},
                  key::kEnter,
                  4},
        MouseCase{"TheWheelMovesAsTheArrows",
                  25,
                  3,
                  {Click(0, 0, KeyKind::kWheelDown), Click(0, 0, KeyKind::kWheelDown)},
                  key::kEscape,
                  5},
        MouseCase{"TheWheelTurnsThePage", 25, 10, {Click(3, 5, KeyKind::kWheelDown)}, key::kEscape, 11},
        MouseCase{"TheWheelStopsAtTheFirstItem",
                  25,
                  2,
                  {Click(3, 5, KeyKind::kWheelUp), Click(3, 5, KeyKind::kWheelUp)},
                  key::kEscape,
                  1},
        MouseCase{"AClickBesideTheItemsDoesNothing", 25, 3, {Click(9, 13), Click(13, 5), Click(9, 4)}, key::kEscape, 3},
        MouseCase{"AClickOnABlankSlotDoesNothing", 12, 12, {Click(8, 5)}, key::kEscape, 12},
        MouseCase{"AClickOnAShownKeyEndsAsThatKey", 25, 3, {Click(kShownKeyRow, 2), Click(9, 5)}, key::kEscape, 3},
        MouseCase{"APasteIsNothing",
                  25,
                  3,
                  {PastedCharacter(13), PastedCharacter(' '), PastedCharacter('p')},
                  key::kEscape,
                  3}),
    [](const ::testing::TestParamInfo<MouseCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace jotbox
