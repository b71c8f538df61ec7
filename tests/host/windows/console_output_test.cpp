// The two ways the screen reaches a Windows console: the console's own
// cells (attributes bit for bit, changed cells only), and the renderer's VT
// bytes with the fixed capability set, read back by the tests' strict screen.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "host/renderer.h"
#include "host/windows/console_cells.h"
#include "host/windows/vt_capabilities.h"
#include "support/ansi_screen.h"

namespace jotbox {
namespace {

TEST(ConsoleCellsTest, TheTextAttributeIsTheConsoleAttributeBitForBit) {
  for (int attribute = 0; attribute < 256; ++attribute) {
    EXPECT_EQ(ConsoleAttributeOf(static_cast<std::uint8_t>(attribute), DisplayKind::kColour), attribute);
  }
  // Blue 1, green 2, red 4, intensity 8; the same shifted for the background.
  EXPECT_EQ(ConsoleAttributeOf(0x1E, DisplayKind::kColour),
            BACKGROUND_BLUE | FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_INTENSITY);
  // Blinking shows as the bright background.
  EXPECT_EQ(ConsoleAttributeOf(0x87, DisplayKind::kColour) & BACKGROUND_INTENSITY, BACKGROUND_INTENSITY);
}

TEST(ConsoleCellsTest, MonochromeIsGreyWhiteUnderlinedOrReversed) {
  constexpr WORD kGrey = FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE;
  constexpr WORD kGreyBackground = BACKGROUND_RED | BACKGROUND_GREEN | BACKGROUND_BLUE;
  struct Case {
    std::uint8_t attribute;
    WORD console;
  };
  for (const Case& c : {Case{0x07, kGrey}, Case{0x0F, kGrey | FOREGROUND_INTENSITY},
                        Case{0x01, kGrey | COMMON_LVB_UNDERSCORE}, Case{0x70, kGreyBackground}, Case{0x00, 0}}) {
    EXPECT_EQ(ConsoleAttributeOf(c.attribute, DisplayKind::kMonochrome), c.console) << int{c.attribute};
  }
}

TEST(ConsoleCellsTest, ACellIsItsGlyphInUtf16) {
  struct Case {
    std::uint8_t code;
    wchar_t glyph;
  };
  for (const Case& c : {Case{'A', L'A'}, Case{218, L'\u250C'}, Case{1, L'\u263A'}, Case{0x82, L'\u00E9'}}) {
    const CHAR_INFO cell = ConsoleCellOf(Cell{c.code, 0x1E}, DisplayKind::kColour);
    EXPECT_EQ(cell.Char.UnicodeChar, c.glyph) << int{c.code};
    EXPECT_EQ(cell.Attributes, 0x1E);
  }
}

TEST(ConsoleCellsTest, OnlyChangedCellsAreWritten) {
  VideoMemory shown{};
  shown.fill(kBlankCell);
  // Nothing known: every row whole.
  const std::vector<ChangedSpan> all = ChangedSpans(std::nullopt, shown);
  ASSERT_EQ(all.size(), static_cast<std::size_t>(kRows));
  EXPECT_EQ(all[24], (ChangedSpan{24, 0, 79}));
  EXPECT_TRUE(ChangedSpans(shown, shown).empty());
  VideoMemory wanted = shown;
  wanted[CellNumber(3, 5)].character = 'x';
  wanted[CellNumber(3, 9)].attribute = 0x70;
  wanted[CellNumber(25, 80)].character = 'y';
  EXPECT_EQ(ChangedSpans(shown, wanted), (std::vector<ChangedSpan>{{2, 4, 8}, {24, 79, 79}}));
}

TEST(ConsoleCellsTest, TheCursorSizeFollowsItsScanLines) {
  EXPECT_EQ(CursorSizeOf(CursorState{1, 1, true, 6, 7}), 25u);   // the underline
  EXPECT_EQ(CursorSizeOf(CursorState{1, 1, true, 0, 7}), 100u);  // the block
}

// The VT path: what the renderer sends with the console's fixed set is what
// the strict screen understands, and it shows the cells, colours and cursor.
TEST(ConsoleVirtualTerminalTest, TheRendererDrawsTheScreenWithTheFixedSet) {
  const TerminalCapabilities capabilities = WindowsConsoleCapabilities();
  Renderer renderer(capabilities, DisplayKind::kColour);
  renderer.SetTerminalSize(kRows, kColumns);
  testing::AnsiScreen screen;
  VideoMemory video{};
  video.fill(kBlankCell);
  const std::string title = "JOT-BOX";
  for (std::size_t i = 0; i < title.size(); ++i) {
    video[CellNumber(3, 35) + i] = Cell{static_cast<std::uint8_t>(title[i]), 0x1E};
  }
  video[CellNumber(2, 34)] = Cell{218, 0x1E};
  CursorState cursor{5, 10, true, 6, 7};
  screen.Feed(renderer.Render(video, cursor));
  EXPECT_EQ(screen.RowText(3).substr(34, 7), "JOT-BOX");
  EXPECT_TRUE(screen.Shows("\u250C"));
  EXPECT_EQ(screen.At(3, 35).look.background, 4);  // the PC's blue is ANSI colour 4
  EXPECT_EQ(screen.cursor_row(), 5);
  EXPECT_EQ(screen.cursor_column(), 10);
  // A change after it: the edits of the fixed set, nothing the screen refuses.
  video[CellNumber(3, 35)].character = 'j';
  screen.Feed(renderer.Render(video, cursor));
  EXPECT_EQ(screen.RowText(3).substr(34, 7), "jOT-BOX");
}

TEST(ConsoleVirtualTerminalTest, TheFixedSetFormatsItsParameters) {
  const TerminalCapabilities capabilities = WindowsConsoleCapabilities();
  EXPECT_EQ(Formatted(capabilities["csr"], 2, 9), "\x1b[3;10r");
  EXPECT_EQ(Formatted(capabilities["dch"], 4), "\x1b[4P");
  EXPECT_EQ(CursorShapeString(capabilities, CursorShape::kBlock), "\x1b[1 q");
  EXPECT_EQ(Formatted("%s", 1), "");  // a form it does not know is no capability
}

}  // namespace
}  // namespace jotbox
