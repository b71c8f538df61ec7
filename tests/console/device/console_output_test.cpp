/*
 * Checks what the console writes into video memory, cell by cell, as pairs of a character code and
 * an attribute. Rows and columns count from 1, and each fixture test starts on a fresh blank
 * screen. The tests go from plain text over boxes and cell runs to packed screen images and the
 * splash screen, and much of their interest lies at the edges: wrapping, dropping and keeping
 * attributes. The last ones cover the code page conversion, which turns character codes into
 * glyphs and back.
 */
#include <gtest/gtest.h>

#include "console/device/console.h"
#include "console/text/cp437.h"
#include "support/case_names.h"
#include "support/test_host.h"

namespace jotbox {
namespace {

using testing::CompareWithGolden;
using testing::RowText;
using testing::ScreenDump;
using testing::TestHost;

class ConsoleOutputTest : public ::testing::Test {
 protected:
  TestHost host;
  Console console{host};
  Cell At(int row, int column) const { return console.CellAt(row, column); }
};

TEST_F(ConsoleOutputTest, StartsAsABlankScreenInAttribute7) {
  for (const Cell& cell : console.video()) EXPECT_EQ(cell, (Cell{32, 7}));
}

// Columns 78 to 80 take "abc" and the rest goes on at column 1 of row 6; the cell after the text
// keeps its blank.
TEST_F(ConsoleOutputTest, PrintAtWrapsPastColumn80IntoTheNextRow) {
  console.PrintAt("abcde", 5, 78, 30);
  EXPECT_EQ(RowText(console.video(), 5, 78, 80), "abc");
  EXPECT_EQ(RowText(console.video(), 6, 1, 2), "de");
  EXPECT_EQ(At(6, 2).attribute, 30);
  EXPECT_EQ(At(6, 3), (Cell{32, 7}));
}

TEST_F(ConsoleOutputTest, PrintAtOfAnEmptyTextChangesNothing) {
  const VideoMemory before = console.video();
  console.PrintAt("", 1, 1, 30);
  EXPECT_EQ(console.video(), before);
}

// Pairs the 16-bit attribute passed in with the byte the cell should end up with; 0x4E, the colour
// painted beforehand, means that the attribute was kept.
struct AttributeCase {
  std::int16_t attribute;
  std::uint8_t expected;
};

class PrintAtAttributeTest : public ConsoleOutputTest, public ::testing::WithParamInterface<AttributeCase> {};

TEST_P(PrintAtAttributeTest, UsesTheLowByteOrKeepsAttributes) {
  // The colour painted first makes a kept attribute visible and shows that the cell after the text
  // is left alone.
  console.PaintBox(3, 1, 3, 10, 0x4E);
  console.PrintAt("xy", 3, 2, GetParam().attribute);
  EXPECT_EQ(At(3, 2).character, 'x');
  EXPECT_EQ(At(3, 3).character, 'y');
  EXPECT_EQ(At(3, 2).attribute, GetParam().expected);
  EXPECT_EQ(At(3, 3).attribute, GetParam().expected);
  EXPECT_EQ(At(3, 4).attribute, 0x4E);
}

// Only the low byte counts: 286 is 256 + 30 and gives 30, -2 gives 254. A low byte of 255, from -1
// or 255, keeps what is there, while 0 is an attribute like any other.
INSTANTIATE_TEST_SUITE_P(Attributes, PrintAtAttributeTest,
                         ::testing::Values(AttributeCase{30, 30}, AttributeCase{286, 30}, AttributeCase{-1, 0x4E},
                                           AttributeCase{255, 0x4E}, AttributeCase{0, 0}, AttributeCase{-2, 254}),
                         [](const auto& info) { return "Attribute" + testing::NumberName(info.param.attribute); });

TEST_F(ConsoleOutputTest, ControlBytesAreCharactersNotActions) {
  console.LocateCursor(10, 10);
  console.PrintAt(std::string("\a\n\r", 3), 1, 1, 7);
  EXPECT_EQ(At(1, 1).character, 7);
  EXPECT_EQ(At(1, 2).character, 10);
  EXPECT_EQ(At(1, 3).character, 13);
  // RowText shows codes 7, 10 and 13 as their glyphs, so the comparison is with symbols and not
  // with control bytes.
  EXPECT_EQ(RowText(console.video(), 1, 1, 3), "•◙♪");
  EXPECT_EQ(console.CursorRow(), 10);
  EXPECT_TRUE(host.tunes().empty());
}

// The 80 characters end exactly in cell (25, 80). A scroll would have moved them up to row 24.
TEST_F(ConsoleOutputTest, WritingTheLastCellNeverScrolls) {
  console.PrintAt(std::string(80, 'z'), 25, 1, 7);
  EXPECT_EQ(RowText(console.video(), 25), std::string(80, 'z'));
  EXPECT_EQ(RowText(console.video(), 24), std::string(80, ' '));
  EXPECT_EQ(RowText(console.video(), 1), std::string(80, ' '));
}

TEST_F(ConsoleOutputTest, CellsPastTheScreenAreDropped) {
  // Column 80 of row 25 is the end: 'c' is dropped and does not come round to row 1.
  console.PrintAt("abc", 25, 79, 7);
  EXPECT_EQ(RowText(console.video(), 25, 79, 80), "ab");
  EXPECT_EQ(RowText(console.video(), 1, 1, 1), " ");
  console.PrintAt("q", 0, 1, 7);   // off the top
  // Counted linearly, column 0 of row 5 would be cell (4, 80). The 'B' is dropped as well,
  // although its own column would be 1.
  console.PrintAt("AB", 5, 0, 7);  // left of the screen: not wrapped onto row 4
  // Would be cell (1, 1) in linear order, so the row has to be checked on its own.
  console.PrintAt("X", 0, 81, 7);
  EXPECT_EQ(At(1, 1).character, 32);
  EXPECT_EQ(At(4, 80).character, 32);
  EXPECT_EQ(At(5, 1).character, 32);
}

TEST_F(ConsoleOutputTest, PutCellDropsACellOffTheScreenRatherThanWrappingIt) {
  // Gives the cell a colour of its own, so that a stray write shows and the later write without an
  // attribute has something to keep.
  console.PaintBox(4, 1, 4, 1, 0x4E);
  console.PutCell(3, 81, 'a', 30);  // would be (4, 1) in linear order
  console.PutCell(4, 0, 'b', 30);   // would be (3, 80)
  console.PutCell(26, 1, 'c', 30);
  console.PutCell(0, 1, 'd', 30);
  EXPECT_EQ(At(4, 1), (Cell{32, 0x4E}));
  EXPECT_EQ(At(3, 80), (Cell{32, 7}));
  // The last cell of the screen is still inside the limits.
  console.PutCell(25, 80, 'e', 30);
  // Without an attribute only the character changes and the 0x4E stays.
  console.PutCell(4, 1, 'f', std::nullopt);
  EXPECT_EQ(At(25, 80), (Cell{'e', 30}));
  EXPECT_EQ(At(4, 1), (Cell{'f', 0x4E}));
}

TEST_F(ConsoleOutputTest, PrintAtCursorLeavesTheCursorWhereItWas) {
  console.LocateCursor(7, 40);
  console.PrintAtCursor("hello", 63);
  EXPECT_EQ(RowText(console.video(), 7, 40, 44), "hello");
  EXPECT_EQ(At(7, 44).attribute, 63);
  // The cursor stays at column 40 and does not move on to 45, so a second call would write over
  // the same cells.
  EXPECT_EQ(console.CursorRow(), 7);
  EXPECT_EQ(console.CursorColumn(), 40);
}

TEST_F(ConsoleOutputTest, DrawBoxStyle2WritesTheEightFrameCells) {
  // Fills the one inner cell of the 3 x 3 box, so the test can tell that only the frame is drawn.
  console.PrintAt("k", 2, 2, 0x11);
  console.DrawBox(1, 1, 3, 3, 2, 113);
  const std::uint8_t expected[3][3] = {{201, 205, 187}, {186, 'k', 186}, {200, 205, 188}};
  for (int r = 1; r <= 3; ++r) {
    for (int c = 1; c <= 3; ++c) EXPECT_EQ(At(r, c).character, expected[r - 1][c - 1]) << r << "," << c;
  }
  EXPECT_EQ(At(1, 1).attribute, 113);
  EXPECT_EQ(At(2, 2).attribute, 0x11);  // the inside is not touched
}

// The style passed to DrawBox and the six character codes it should draw with.
struct BoxStyleCase {
  std::int16_t style;
  std::uint8_t horizontal, vertical, top_left, top_right, bottom_left, bottom_right;
};

class DrawBoxStyleTest : public ConsoleOutputTest, public ::testing::WithParamInterface<BoxStyleCase> {};

// Samples the four corners and both kinds of edge on a box that is wider than high, so swapped
// rows and columns would show. The last check is a cell just inside the frame.
TEST_P(DrawBoxStyleTest, PicksTheSixCharactersByTheLowByte) {
  const BoxStyleCase& s = GetParam();
  console.DrawBox(2, 3, 5, 9, s.style, 30);
  EXPECT_EQ(At(2, 3).character, s.top_left);
  EXPECT_EQ(At(2, 6).character, s.horizontal);
  EXPECT_EQ(At(2, 9).character, s.top_right);
  EXPECT_EQ(At(3, 3).character, s.vertical);
  EXPECT_EQ(At(4, 9).character, s.vertical);
  EXPECT_EQ(At(5, 3).character, s.bottom_left);
  EXPECT_EQ(At(5, 8).character, s.horizontal);
  EXPECT_EQ(At(5, 9).character, s.bottom_right);
  EXPECT_EQ(At(3, 4), (Cell{32, 7}));
}

// Styles 1 to 4 have their own sets of line characters. Another value serves itself as all six, as
// 219 does. The low byte decides, so 257, which is 256 + 1, draws style 1.
INSTANTIATE_TEST_SUITE_P(
    Styles, DrawBoxStyleTest,
    ::testing::Values(BoxStyleCase{1, 196, 179, 218, 191, 192, 217}, BoxStyleCase{2, 205, 186, 201, 187, 200, 188},
                      BoxStyleCase{3, 205, 179, 213, 184, 212, 190}, BoxStyleCase{4, 196, 186, 214, 183, 211, 189},
                      BoxStyleCase{219, 219, 219, 219, 219, 219, 219}, BoxStyleCase{257, 196, 179, 218, 191, 192, 217}),
    [](const auto& info) { return "Style" + testing::NumberName(info.param.style); });

TEST_F(ConsoleOutputTest, DrawBoxKeepAttributesWritesCharactersOnly) {
  console.PaintBox(1, 1, 4, 4, 0x2A);
  console.DrawBox(1, 1, 4, 4, 1, kKeepAttributes);
  EXPECT_EQ(At(1, 1), (Cell{218, 0x2A}));
  EXPECT_EQ(At(4, 4), (Cell{217, 0x2A}));
}

// PaintBox has no value for keeping attributes: 255 is written as it stands, whereas PrintAt takes
// the same number as a request to keep them.
TEST_F(ConsoleOutputTest, PaintBoxKeepsTextAndWrites255LikeAnyAttribute) {
  console.PrintAt("note", 8, 21, 7);
  console.PaintBox(8, 21, 9, 30, 255);
  EXPECT_EQ(RowText(console.video(), 8, 21, 24), "note");
  for (int c = 21; c <= 30; ++c) {
    EXPECT_EQ(At(8, c).attribute, 255);
    EXPECT_EQ(At(9, c).attribute, 255);
  }
  EXPECT_EQ(At(8, 31).attribute, 7);
  EXPECT_EQ(At(10, 21).attribute, 7);
}

TEST_F(ConsoleOutputTest, CopyScreenTextFollowsTheLinearOrderFrom1_80) {
  console.PrintAt("A", 1, 80, 7);
  console.PrintAt("B", 2, 1, 7);
  console.PrintAt("Y", 14, 79, 7);
  console.PrintAt("Z", 14, 80, 7);
  // The length of the text passed in sets how many cells are copied; the call overwrites it in
  // place and leaves its size as it is.
  std::string text(1040, ' ');
  console.CopyScreenText(1, 80, text);
  ASSERT_EQ(text.size(), 1040u);
  EXPECT_EQ(text.front(), 'A');
  EXPECT_EQ(text[1], 'B');
  // The copy starts at linear index 79, so its last cell is 79 + 1039 = 1118, which is row 14,
  // column 79. The 'Z' lies one past it.
  EXPECT_EQ(text.back(), 'Y');
}

TEST_F(ConsoleOutputTest, CopyScreenTextOfAnEmptyTextDoesNothing) {
  std::string text;
  console.CopyScreenText(1, 1, text);
  EXPECT_TRUE(text.empty());
}

// The writer keeps its own position and carries it over the row end: three cells from column 79
// reach (5, 1), the fill takes columns 2 and 3, and '!' lands in column 4. Counts of zero do not
// move it. Mind the argument order: WriteRun takes the count before the attribute, FillRun after
// it.
TEST_F(ConsoleOutputTest, CellWriterRunsAndFills) {
  CellWriter writer = console.WriterAt(4, 79);
  writer.WriteRun("abcdef", 3, 0x1F);
  writer.FillRun(176, 0x20, 2);
  writer.WriteRun("zz", 0, 0x1F);
  writer.FillRun('q', 0x20, 0);
  writer.WriteCharacter('!');
  EXPECT_EQ(RowText(console.video(), 4, 79, 80), "ab");
  EXPECT_EQ(RowText(console.video(), 5, 1, 4), "c░░!");
  EXPECT_EQ(At(5, 1).attribute, 0x1F);
  EXPECT_EQ(At(5, 3).attribute, 0x20);
  // WriteCharacter leaves the attribute of the cell as it was.
  EXPECT_EQ(At(5, 4).attribute, 7);
}

// --- Screen images --------------------------------------------------------------

TEST_F(ConsoleOutputTest, RunRecordCountsGiveCountPlusOneCells) {
  // A 1 x 300 rectangle cannot exist on the screen, so use rows 1-4 full width:
  // a run of count 0, one of 255, the record 7 0 7 23, then plain cells.
  std::vector<std::uint8_t> image = {1, 1, 4, 80};
  // A run is the byte 7, a count, a character and an attribute. The count is one less than the
  // cells drawn, so 0 gives one cell and 255 gives 256.
  image.insert(image.end(), {7, 0, 'a', 0x11});    // 1 cell
  image.insert(image.end(), {7, 255, 'b', 0x22});  // 256 cells, crossing rows
  // Character 7 needs a run of its own, since a 7 at the start of a record opens a run.
  image.insert(image.end(), {7, 0, 7, 23});        // 1 cell of character 7
  // The runs so far fill 1 + 256 + 1 cells; 62 plain ones complete the 4 x 80 = 320 of the
  // rectangle.
  for (int i = 0; i < 62; ++i) image.insert(image.end(), {'c', 0x33});
  image.insert(image.end(), {7, 10, 'd', 0x44});  // only the part that fits is used
  console.DrawScreenImage(image, 0);
  EXPECT_EQ(At(1, 1), (Cell{'a', 0x11}));
  EXPECT_EQ(At(1, 2), (Cell{'b', 0x22}));
  EXPECT_EQ(At(4, 17), (Cell{'b', 0x22}));  // cell 256 of the run: number 256
  EXPECT_EQ(At(4, 18), (Cell{7, 23}));
  EXPECT_EQ(At(4, 19), (Cell{'c', 0x33}));
  EXPECT_EQ(At(4, 80), (Cell{'c', 0x33}));
  EXPECT_EQ(At(5, 1), (Cell{32, 7}));
}

TEST_F(ConsoleOutputTest, ImageRectangleRestartsEachRowAtItsLeftColumn) {
  // The first four bytes are top, left, bottom and right: rows 2 to 3, columns 5 to 7. The run's
  // count of 5 gives six cells, three for each row.
  const std::vector<std::uint8_t> image = {2, 5, 3, 7, 7, 5, 'x', 0x70};
  console.DrawScreenImage(image, 0);
  EXPECT_EQ(RowText(console.video(), 2, 4, 8), " xxx ");
  EXPECT_EQ(RowText(console.video(), 3, 4, 8), " xxx ");
}

struct SplashModeCase {
  std::int16_t mode;
  std::uint8_t attribute;
};

class SplashModeTest : public ConsoleOutputTest, public ::testing::WithParamInterface<SplashModeCase> {};

TEST_P(SplashModeTest, EveryCellGetsTheModesAttribute) {
  console.DrawSplashScreen(GetParam().mode);
  for (const Cell& cell : console.video()) ASSERT_EQ(cell.attribute, GetParam().attribute);
}

// Modes 1 to 4 have attributes of their own; 0, 5 and -1 stand for the values outside that range,
// which get 23.
INSTANTIATE_TEST_SUITE_P(Modes, SplashModeTest,
                         ::testing::Values(SplashModeCase{0, 23}, SplashModeCase{5, 23}, SplashModeCase{-1, 23},
                                           SplashModeCase{1, 7}, SplashModeCase{2, 112}, SplashModeCase{3, 7},
                                           SplashModeCase{4, 7}),
                         [](const auto& info) { return "Mode" + testing::NumberName(info.param.mode); });

TEST_F(ConsoleOutputTest, SplashScreenMatchesItsGoldenDump) {
  console.DrawSplashScreen(0);
  EXPECT_EQ(CompareWithGolden(ScreenDump(console.video()), "splash.txt"), "");
  EXPECT_EQ(RowText(console.video(), 25, 73, 76), "V1.0");
  EXPECT_EQ(At(1, 1).character, 176);
  // The block letters stay within rows 8 to 14 and columns 2 to 78.
  for (int r = 1; r <= 25; ++r) {
    for (int c = 1; c <= 80; ++c) {
      const bool letters = r >= 8 && r <= 14 && c >= 2 && c <= 78;
      const bool version = r == 25 && c >= 73 && c <= 76;
      if (!letters && !version) {
        // Stops at the first wrong cell; outside the letters and the version the background
        // character has to be unbroken.
        ASSERT_EQ(At(r, c).character, 176) << r << "," << c;
      }
    }
  }
  EXPECT_EQ(At(8, 2).character, 218);
  EXPECT_EQ(At(8, 78).character, 32);  // the last letter's shadow
}

TEST(Cp437Test, ControlCodesHaveGlyphsAndTheTableRoundTrips) {
  EXPECT_EQ(Cp437ToUnicode(0), U' ');
  EXPECT_EQ(Cp437ToUnicode(1), U'☺');
  EXPECT_EQ(Cp437ToUnicode(127), U'⌂');
  EXPECT_EQ(Cp437ToUnicode(130), U'é');
  EXPECT_EQ(Cp437ToUnicode(156), U'£');
  EXPECT_EQ(Cp437ToUnicode(196), U'─');
  // Starts at 1 because code 0 shows as a blank like code 32, and a blank converts back to 32.
  for (int code = 1; code < 256; ++code) {
    EXPECT_EQ(UnicodeToCp437(Cp437ToUnicode(static_cast<std::uint8_t>(code))), code) << code;
  }
  EXPECT_EQ(UnicodeToCp437(U' '), 32);
  EXPECT_FALSE(UnicodeToCp437(U'€').has_value());
  // The escape byte becomes an arrow glyph, so the output no longer holds a control sequence.
  EXPECT_EQ(Cp437ToUtf8("\x1b[2J"), "←[2J");
}

TEST(Cp437Test, DecodesUtf8StepByStep) {
  EXPECT_EQ(DecodeUtf8("\xC3\xA9").glyph, U'é');
  EXPECT_EQ(DecodeUtf8("\xC3\xA9").used, 2u);
  // Two bytes of a three-byte sequence: nothing is used up, so a caller can tell that more input
  // is needed. The invalid byte below uses one, which lets a caller step over it.
  EXPECT_EQ(DecodeUtf8("\xE2\x94").used, 0u);  // incomplete
  EXPECT_FALSE(DecodeUtf8("\xFF").glyph.has_value());
  EXPECT_EQ(DecodeUtf8("\xFF").used, 1u);
}

}  // namespace
}  // namespace jotbox
