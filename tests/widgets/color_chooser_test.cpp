/*
 * Checks ChooseColor by its effects: the cells it draws, the attribute and mode it stores, and the
 * keys it leaves unread. The chart numbers attributes 0 to 127 down its columns, 16 to a group,
 * and the fixture's helpers turn a number into screen positions. Each test queues its input on the
 * host, places the cursor where the chart's corner belongs and then calls the chooser, which runs
 * until Enter, Escape or a double click. Input has to be queued beforehand, because a wait with an
 * empty script throws ScriptExhausted. A mode with low byte 255 draws the chart and returns
 * without reading a key.
 */
#include "widgets/color_chooser.h"

#include <gtest/gtest.h>

#include <vector>

#include "console/device/console.h"
#include "support/case_names.h"
#include "support/test_host.h"

namespace jotbox {
namespace {

using testing::CompareWithGolden;
using testing::ScreenDump;
using testing::ScriptExhausted;
using testing::TestHost;

constexpr std::int16_t kFrameAttribute = 0x1E;
// The chart's upper left corner. With its frame the chart is 18 rows by 34 columns, 16 rows and 8
// groups of 4 cells inside a border, so here it covers rows 1 to 18 and columns 24 to 57.
constexpr int kOriginRow = 1;
constexpr int kOriginColumn = 24;

class ColorChooserTest : public ::testing::Test {
 protected:
  // Declared before the console, which is built on it, so it is also destroyed after it.
  TestHost host;
  Console console{host};

  // Runs the chooser at the shell's place with a key script.
  void Choose(std::int16_t& attr, std::int16_t& mode, std::initializer_list<std::int16_t> keys) {
    host.TypeKeys(keys);
    console.LocateCursor(kOriginRow, kOriginColumn);
    ChooseColor(console, attr, kFrameAttribute, mode);
  }

  // The three cells of attribute v's sample and its shade cell.
  Cell SampleCell(int v, int i) const {
    // The remainder picks the row and the quotient the group. Attribute 42 is row 10 of group 2,
    // so its first cell is at row 12, column 33, and its shade cell at column 36.
    return console.CellAt(kOriginRow + 1 + v % 16, kOriginColumn + 1 + 4 * (v / 16) + i);
  }
  Cell ShadeCell(int v) const { return console.CellAt(kOriginRow + 1 + v % 16, kOriginColumn + 4 + 4 * (v / 16)); }

  // The marker adds 128 to the attribute of the three sample cells, so 42 shows as 170, and
  // replaces the shade character 177 with 17 in attribute 112.
  void ExpectMarked(int v) const {
    for (int i = 0; i < 3; ++i) EXPECT_EQ(SampleCell(v, i).attribute, v + 128) << "sample " << v << " cell " << i;
    EXPECT_EQ(ShadeCell(v), (Cell{17, 112})) << "shade cell of " << v;
  }
  void ExpectUnmarked(int v) const {
    for (int i = 0; i < 3; ++i) EXPECT_EQ(SampleCell(v, i).attribute, v) << "sample " << v << " cell " << i;
    EXPECT_EQ(ShadeCell(v), (Cell{177, kFrameAttribute})) << "shade cell of " << v;
  }
  int MarkerCount() const {
    int count = 0;
    // Looks at the whole screen, so a marker left behind at an earlier position is counted too.
    for (const Cell& cell : console.video()) count += cell.character == 17 ? 1 : 0;
    return count;
  }
};

TEST_F(ColorChooserTest, DrawsTheChartAtTheCursor) {
  std::int16_t attr = 7;
  std::int16_t mode = -1;
  // The script can be empty because mode -1 has low byte 255: the chart is drawn and no key is
  // awaited.
  Choose(attr, mode, {});
  EXPECT_EQ(CompareWithGolden(ScreenDump(console.video()), "color_chooser_chart.txt"), "");
}

TEST_F(ColorChooserTest, SamplesShowTheirNumberRightAlignedInTheirOwnAttribute) {
  std::int16_t attr = 7;
  std::int16_t mode = -1;
  Choose(attr, mode, {});
  struct Sample {
    int v;
    const char* digits;
  };
  // The values cover one, two and three digits, both ends of the range, and the step from the
  // bottom of one group to the top of the next, 15 to 16.
  for (const Sample& s : {Sample{0, "  0"}, Sample{15, " 15"}, Sample{16, " 16"}, Sample{99, " 99"}, Sample{100, "100"},
                          Sample{127, "127"}}) {
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(SampleCell(s.v, i), (Cell{static_cast<std::uint8_t>(s.digits[i]), static_cast<std::uint8_t>(s.v)}))
          << "sample " << s.v << " cell " << i;
    }
  }
}

TEST_F(ColorChooserTest, DrawsOnlyTheFrameAndSamplesAndLeavesTheCursor) {
  std::int16_t attr = 7;
  std::int16_t mode = -1;
  // Every cell gets a known character and attribute first, so a write anywhere outside the chart's
  // 18 by 34 cells shows up.
  console.PrintAt(std::string(80 * 25, 'x'), 1, 1, 0x4F);
  Choose(attr, mode, {});
  for (int r = 1; r <= kRows; ++r) {
    for (int c = 1; c <= kColumns; ++c) {
      const bool inside = r >= kOriginRow && r < kOriginRow + 18 && c >= kOriginColumn && c < kOriginColumn + 34;
      if (!inside) {
        EXPECT_EQ(console.CellAt(r, c), (Cell{'x', 0x4F})) << r << "," << c;
      }
    }
  }
  EXPECT_EQ(console.CursorRow(), kOriginRow);
  EXPECT_EQ(console.CursorColumn(), kOriginColumn);
  EXPECT_TRUE(console.cursor().visible);
}

struct MoveCase {
  const char* name;
  std::int16_t start;
  std::vector<std::int16_t> keys;
  std::int16_t end;
};

class ColorChooserMoveTest : public ColorChooserTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(ColorChooserMoveTest, EnterStoresTheMarkedAttribute) {
  const MoveCase& c = GetParam();
  // Typed one by one, since TypeKeys takes an initializer list and not a vector. They share one
  // virtual time with the Enter that Choose adds and stay ahead of it.
  for (std::int16_t k : c.keys) host.TypeKeys({k});
  std::int16_t attr = c.start;
  // Starts at 5 so that the 0 expected below must have been stored by the chooser.
  std::int16_t mode = 5;
  Choose(attr, mode, {key::kEnter});
  EXPECT_EQ(attr, c.end);
  EXPECT_EQ(mode, 0);
  ExpectMarked(c.end);
  EXPECT_EQ(MarkerCount(), 1);
}

// Up and Down step by 1 and Left and Right by 16, and each wraps. Left from 1 leaves group 0 and
// lands in group 7 one row higher, at 112; Right from 112 undoes it. From 0, Up and Left both give
// 127. Page Up and Page Down stay within the group, so 42 goes to 32 or 47. A start of 191 loses
// its top bit: 191 - 128 = 63. The last case passes through 21, 37, 38 and 22 and ends on 21.
INSTANTIATE_TEST_SUITE_P(
    Keys, ColorChooserMoveTest,
    ::testing::Values(
        MoveCase{"EnterAtOnce", 42, {}, 42}, MoveCase{"OpeningF1IsIgnored", 42, {key::kF1}, 42},
        MoveCase{"OpeningF2IsIgnored", 42, {key::kF2}, 42},
        MoveCase{"OtherKeysAreIgnored", 42, {'a', ' ', key::kF3, key::kInsert, 9}, 42},
        MoveCase{"BlinkBitDropped", 191, {}, 63}, MoveCase{"UpOneRow", 42, {key::kUp}, 41},
        MoveCase{"UpFromTopRowToPreviousColumn", 32, {key::kUp}, 31}, MoveCase{"UpFrom0To127", 0, {key::kUp}, 127},
        MoveCase{"DownOneRow", 42, {key::kDown}, 43}, MoveCase{"DownFromBottomRowToNextColumn", 31, {key::kDown}, 32},
        MoveCase{"DownFrom127To0", 127, {key::kDown}, 0}, MoveCase{"LeftOneColumn", 42, {key::kLeft}, 26},
        MoveCase{"LeftFrom1ToLastColumnRowHigher", 1, {key::kLeft}, 112},
        MoveCase{"LeftFrom15ToLastColumnRowHigher", 15, {key::kLeft}, 126},
        MoveCase{"LeftFrom0To127", 0, {key::kLeft}, 127}, MoveCase{"RightOneColumn", 42, {key::kRight}, 58},
        MoveCase{"RightFrom112ToFirstColumnRowLower", 112, {key::kRight}, 1},
        MoveCase{"RightFrom126ToFirstColumnRowLower", 126, {key::kRight}, 15},
        MoveCase{"RightFrom127To0", 127, {key::kRight}, 0}, MoveCase{"Home", 42, {key::kHome}, 0},
        MoveCase{"End", 42, {key::kEnd}, 127}, MoveCase{"PgUpToTopOfColumn", 42, {key::kPageUp}, 32},
        MoveCase{"PgDnToBottomOfColumn", 42, {key::kPageDown}, 47},
        MoveCase{"PgUpOnTopRowChangesNothing", 48, {key::kPageUp}, 48},
        MoveCase{"PgDnOnBottomRowChangesNothing", 79, {key::kPageDown}, 79},
        MoveCase{"HomeThenLeft", 42, {key::kHome, key::kLeft}, 127},
        MoveCase{"EndThenRight", 42, {key::kEnd, key::kRight}, 0},
        MoveCase{"RoundTheChartAndBack", 5, {key::kRight, key::kRight, key::kDown, key::kLeft, key::kUp}, 21}),
    [](const ::testing::TestParamInfo<MoveCase>& info) { return std::string(info.param.name); });

TEST_F(ColorChooserTest, BlackOnBlackCanBeChosen) {
  std::int16_t attr = 16;
  std::int16_t mode = 0;
  // Left takes 16 to 0, which has to be stored like any other choice and not be read as "nothing
  // chosen".
  Choose(attr, mode, {key::kLeft, key::kEnter});
  EXPECT_EQ(attr, 0);
}

TEST_F(ColorChooserTest, HighBytesAreKept) {
  std::int16_t attr = 0x1234;  // low byte 0x34 = 52
  std::int16_t mode = 0x5601;
  Choose(attr, mode, {key::kDown, key::kEnter});
  EXPECT_EQ(attr, 0x1235);
  EXPECT_EQ(mode, 0x5600);

  // Both values are negative as 16-bit numbers, so a high byte damaged by sign extension would
  // show. The low byte 197 loses 128 and is stored as 69, which is 0x45, under the unchanged 0xAB.
  std::int16_t negative_attr = static_cast<std::int16_t>(0xABC5);  // low byte 0xC5: starts at 69
  std::int16_t negative_mode = static_cast<std::int16_t>(0xFE07);
  Choose(negative_attr, negative_mode, {key::kEnter});
  EXPECT_EQ(negative_attr, static_cast<std::int16_t>(0xAB45));
  EXPECT_EQ(negative_mode, static_cast<std::int16_t>(0xFE00));
}

TEST_F(ColorChooserTest, EscapeAfterMovingStoresNothing) {
  std::int16_t attr = 0x1234;
  std::int16_t mode = 0x5601;
  Choose(attr, mode, {key::kF1, key::kRight, key::kDown, key::kEscape});
  EXPECT_EQ(attr, 0x1234);
  // Escape is reported as 2 in the low byte of mode, while the high byte 0x56 is kept.
  EXPECT_EQ(mode, 0x5602);
  // Right and Down add 16 and 1. The marker stays drawn where it was moved, although attr keeps
  // its old value.
  ExpectMarked(0x34 + 17);
}

TEST_F(ColorChooserTest, KeysAfterEnterStayInTheBuffer) {
  std::int16_t attr = 7;
  std::int16_t mode = 0;
  Choose(attr, mode, {key::kEnter, 'z'});
  // The chooser must stop reading at Enter; whatever follows belongs to the code that called it.
  EXPECT_EQ(console.PeekKey(), 'z');
}

class ColorChooserDrawOnlyTest : public ColorChooserTest, public ::testing::WithParamInterface<std::int16_t> {};

TEST_P(ColorChooserDrawOnlyTest, ReadsNoKeyAndPutsNoMarker) {
  std::int16_t attr = 0x1234;
  std::int16_t mode = GetParam();
  // A key lies ready so that reading one by mistake is noticed: PeekKey must still find it.
  host.Type("x");
  console.LocateCursor(kOriginRow, kOriginColumn);
  EXPECT_NO_THROW(ChooseColor(console, attr, kFrameAttribute, mode));  // no ScriptExhausted: no key wait
  EXPECT_EQ(console.PeekKey(), 'x');
  EXPECT_EQ(attr, 0x1234);
  EXPECT_EQ(mode, GetParam());
  EXPECT_EQ(MarkerCount(), 0);
  ExpectUnmarked(0x34);
}

// The three modes differ in the high byte and share the low byte 255, which shows that the low
// byte alone selects drawing without input.
INSTANTIATE_TEST_SUITE_P(LowByte255, ColorChooserDrawOnlyTest,
                         ::testing::Values(std::int16_t{-1}, std::int16_t{255}, std::int16_t{0x12FF}),
                         [](const auto& info) { return "Attribute" + testing::NumberName(info.param); });

TEST(ColorChooserMarkerTest, MovingTheMarkerRestoresTheSampleAndItsShadeCell) {
  using namespace std::chrono_literals;
  // Sees the screen at every key wait, to check the marker between keys.
  testing::RecordingHost host;
  Console console{host};
  // The keys come one second apart, so the chooser has to wait, with its screen presented, before
  // each of them.
  host.AddKeyAt(host.Now() + 1s, ExtendedKey(scan::kRight));
  host.AddKeyAt(host.Now() + 2s, CharacterKey(key::kEnter));
  std::int16_t attr = 5;
  std::int16_t mode = 0;
  console.LocateCursor(kOriginRow, kOriginColumn);
  ChooseColor(console, attr, kFrameAttribute, mode);
  // Ends the test here if too few frames came, since front() on an empty vector is undefined.
  ASSERT_GE(host.frames.size(), 2u);

  using testing::CellAt;
  // Before the first key: 5 is marked (row 1 + 1 + 5, group 0).
  const VideoMemory& before = host.frames.front();
  // Group 0 has its samples in columns 25 to 27 and its shade cell in 28; group 1 has them in 29
  // to 31 and 32.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(CellAt(before, 7, 25 + i).attribute, 5 + 128);
  EXPECT_EQ(CellAt(before, 7, 28), (Cell{17, 112}));
  EXPECT_EQ(CellAt(before, 7, 32), (Cell{177, kFrameAttribute}));

  // After Right: 21 is marked (group 1), 5 is back to normal.
  const VideoMemory& after = console.video();
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(CellAt(after, 7, 25 + i).attribute, 5);
    EXPECT_EQ(CellAt(after, 7, 29 + i).attribute, 21 + 128);
  }
  EXPECT_EQ(CellAt(after, 7, 28), (Cell{177, kFrameAttribute}));
  EXPECT_EQ(CellAt(after, 7, 32), (Cell{17, 112}));
  EXPECT_EQ(attr, 21);
}

TEST_F(ColorChooserTest, AChartPastTheRightEdgeIsClippedNotWrapped) {
  std::int16_t attr = 7;
  std::int16_t mode = -1;
  // From column 60 the chart would reach column 93. Cells that wrapped would land at the left of
  // the screen, so the loop below expects columns 1 to 59 to be still blank.
  console.LocateCursor(1, 60);
  ChooseColor(console, attr, kFrameAttribute, mode);
  EXPECT_EQ(console.CellAt(1, 60), (Cell{201, kFrameAttribute}));
  EXPECT_EQ(console.CellAt(1, 80), (Cell{205, kFrameAttribute}));
  EXPECT_EQ(console.CellAt(2, 80), (Cell{177, kFrameAttribute}));  // shade cell of group 4
  for (int r = 1; r <= kRows; ++r) {
    for (int c = 1; c < 60; ++c) EXPECT_EQ(console.CellAt(r, c), (Cell{32, 7})) << r << "," << c;
  }
}

TEST_F(ColorChooserTest, AChartPastTheBottomIsClipped) {
  std::int16_t attr = 7;
  std::int16_t mode = 0;
  host.TypeKeys({key::kEnd, key::kEnter});
  console.LocateCursor(20, 1);
  ChooseColor(console, attr, kFrameAttribute, mode);
  EXPECT_EQ(console.CellAt(20, 1), (Cell{201, kFrameAttribute}));
  EXPECT_EQ(console.CellAt(25, 1), (Cell{186, kFrameAttribute}));
  // Attribute 4 falls on the last visible row, 20 + 1 + 4, and its single digit stands in the last
  // of its three cells.
  EXPECT_EQ(console.CellAt(25, 4), (Cell{'4', 4}));
  // The marker can go where nothing is shown: 127 would be on row 36, yet Enter still stores it.
  EXPECT_EQ(attr, 127);
}

// --- The mouse ---------------------------------------------------------------------

// A cell of attribute v's group: its three sample cells (0 to 2) and the shade cell (3).
KeyEvent ClickOn(int v, int cell, KeyKind kind = KeyKind::kClick) {
  // The inverse of what the chooser must work out from a click. ClickOn(77, 1) is row 13 of group
  // 4, so screen row 15, column 42. It holds only for a chart at the origin used above.
  return MouseEvent(kind, static_cast<std::int16_t>(kOriginRow + 1 + v % 16),
                    static_cast<std::int16_t>(kOriginColumn + 1 + 4 * (v / 16) + cell));
}

TEST_F(ColorChooserTest, AClickMovesTheMarkerAndADoubleClickTakesTheColour) {
  struct Case {
    const char* name;
    std::vector<KeyEvent> events;
    std::int16_t then_key;  // 0: none
    std::int16_t attr;
    std::int16_t mode;
  };
  // The double click has no key after it: if it did not end the chooser, the next wait would throw
  // ScriptExhausted. The shade cell counts as part of the sample to its left, so a click there
  // marks 18. The frame clicks hit the top border and the left border.
  const Case cases[] = {
      {"ClickThenEnter", {ClickOn(77, 1)}, key::kEnter, 77, 0},
      {"ClickOnTheShadeCell", {ClickOn(18, 3)}, key::kEnter, 18, 0},
      {"DoubleClick", {ClickOn(100, 0), ClickOn(100, 0, KeyKind::kDoubleClick)}, 0, 100, 0},
      {"ClickThenEscape", {ClickOn(5, 2)}, key::kEscape, 7, 2},
      {"ClicksOnTheFrameDoNothing",
       {MouseEvent(KeyKind::kClick, kOriginRow, kOriginColumn + 5),
        MouseEvent(KeyKind::kDoubleClick, kOriginRow + 3, kOriginColumn)},
       key::kEnter,
       7,
       0},
      {"TheWheelAndAPasteDoNothing",
       {MouseEvent(KeyKind::kWheelDown, kOriginRow + 1, kOriginColumn + 1), PastedCharacter(13), PastedCharacter(27)},
       key::kEnter,
       7,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // All cases run on the same host and console, so each has to use up its own script; a leftover
    // event would be read by the next case. The check of keys_pending at the end guards this.
    for (const KeyEvent& event : c.events) host.Type(event);
    if (c.then_key != 0) host.TypeKeys({c.then_key});
    // Set afresh for each case, so 7 at the end means that no new colour was stored or marked.
    std::int16_t attr = 7;
    std::int16_t mode = 0;
    console.LocateCursor(kOriginRow, kOriginColumn);
    ChooseColor(console, attr, kFrameAttribute, mode);
    EXPECT_EQ(attr, c.attr);
    EXPECT_EQ(mode, c.mode);
    EXPECT_EQ(MarkerCount(), 1);
    EXPECT_EQ(host.keys_pending(), 0u);
  }
}

}  // namespace
}  // namespace jotbox
