// The screen on a terminal whose character set is not UTF-8: seven bits
// only, the frames from the terminal's line-drawing set.
#include "host/glyph_encoding.h"

#include <gtest/gtest.h>

#include <random>

#include "console/text/cp437.h"
#include "host/renderer.h"
#include "support/ansi_screen.h"
#include "support/ansi_terminal.h"
#include "support/test_host.h"

namespace jotbox {
namespace {

using testing::AnsiScreen;

// As terminfo describes xterm: no solid block in its set.
LineDrawingSet XtermLineDrawing() {
  // The first string is pairs, a glyph's VT100 letter and then the byte to send for it, the same
  // in every pair here. After it come the sequences that enter and leave the set; the last, which
  // would make the set available first, is empty.
  return {"``aaffggiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~", "\x1b(0", "\x1b(B", ""};
}

TerminalCapabilities SevenBitTerminal() {
  TerminalCapabilities terminal = testing::AnsiTerminal();
  terminal.synchronized_update = false;
  testing::UseSevenBits(terminal, XtermLineDrawing());
  return terminal;
}

CursorState HiddenCursor() {
  CursorState cursor;
  cursor.visible = false;
  return cursor;
}

// The length is counted in UTF-8 bytes on both sides, not in cells, so the blank rest of the row
// takes no part in the comparison.
std::string RowStart(const AnsiScreen& screen, int row, std::string_view expected) {
  return screen.RowText(row).substr(0, expected.size());
}

// In code page 437 the shades are 176 to 178, the line pieces 179 to 218 and the blocks 219 to
// 223, so one range covers them.
bool IsBoxOrBlock(std::uint8_t code) { return code >= 176 && code <= 223; }

void ExpectSevenBits(const std::string& bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Where char is signed, a byte such as 0xC9 is negative and would pass the comparison without
    // the cast. A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_LT(static_cast<std::uint8_t>(bytes[i]), 0x80) << "at byte " << i;
  }
}

VideoMemory Boxed() {
  // ╔══╗ ┌┬┐
  // ║░▓║ ├┼┤ █
  // ╚══╝ └┴┘ é☺
  VideoMemory video;
  video.fill(Cell{' ', 0x07});
  // A hex escape takes in every hex digit after it, so each one here must be followed by a
  // backslash, a blank or the closing quote.
  const char* rows[] = {"\xc9\xcd\xcd\xbb \xda\xc2\xbf", "\xba\xb0\xb2\xba \xc3\xc5\xb4 \xdb",
                        "\xc8\xcd\xcd\xbc \xc0\xc1\xd9 \x82\x01"};
  for (int row = 0; row < 3; ++row) {
    const std::string_view text = rows[row];
    for (std::size_t column = 0; column < text.size(); ++column) {
      testing::CellAt(video, row + 1, static_cast<int>(column) + 1).character = static_cast<std::uint8_t>(text[column]);
    }
  }
  return video;
}

// The set has neither double lines nor different shades: ╔ shows as ┌, and ░, ▓ and █ all show as
// ▒. Outside the frames, é and ☺ fall back to e and o.
TEST(SevenBitRenderingTest, FramesShowAsLinesOfTheLineDrawingSet) {
  Renderer renderer(SevenBitTerminal());
  AnsiScreen screen;
  const std::string bytes = renderer.Render(Boxed(), HiddenCursor());
  ExpectSevenBits(bytes);
  screen.Feed(bytes);
  EXPECT_FALSE(screen.line_drawing()) << "the frame ends in the line-drawing set";
  EXPECT_EQ(RowStart(screen, 1, "┌──┐ ┌┬┐"), "┌──┐ ┌┬┐");
  EXPECT_EQ(RowStart(screen, 2, "│▒▒│ ├┼┤ ▒"), "│▒▒│ ├┼┤ ▒");
  EXPECT_EQ(RowStart(screen, 3, "└──┘ └┴┘ eo"), "└──┘ └┴┘ eo");
}

TEST(SevenBitRenderingTest, AFrameCutInsideTheLineDrawingSetIsShiftedOutByTheReset) {
  Renderer renderer(SevenBitTerminal());
  AnsiScreen screen;
  const std::string bytes = renderer.Render(Boxed(), HiddenCursor());
  // Three bytes for the sequence and one for the first glyph after it, so the cut leaves the
  // terminal inside the set.
  const std::size_t inside = bytes.find("\x1b(0") + 4;
  ASSERT_LT(inside, bytes.size());
  screen.Feed(std::string_view(bytes).substr(0, inside));
  ASSERT_TRUE(screen.line_drawing());
  screen.Feed(renderer.ResetSequence());
  EXPECT_FALSE(screen.line_drawing());
}

TEST(SevenBitRenderingTest, TheSolidBlockWhereTheSetHasIt) {
  TerminalCapabilities terminal = SevenBitTerminal();
  terminal["acsc"] += "00";
  Renderer renderer(terminal);
  const std::string bytes = renderer.Render(Boxed(), HiddenCursor());
  // The last 0 is the block itself. It directly follows the sequence because the blank before it
  // in row 2 has left the set.
  EXPECT_NE(bytes.find("\x1b(00"), std::string::npos) << ::testing::PrintToString(bytes);
}

TEST(SevenBitRenderingTest, WithoutALineDrawingSetEverythingIsAscii) {
  TerminalCapabilities terminal = SevenBitTerminal();
  testing::UseSevenBits(terminal, LineDrawingSet{});
  Renderer renderer(terminal);
  AnsiScreen screen;
  const std::string bytes = renderer.Render(Boxed(), HiddenCursor());
  ExpectSevenBits(bytes);
  screen.Feed(bytes);
  EXPECT_EQ(RowStart(screen, 1, "+==+ +++"), "+==+ +++");
  EXPECT_EQ(RowStart(screen, 2, "|##| +++ #"), "|##| +++ #");
}

TEST(SevenBitRenderingTest, RandomFramesSendSevenBitsAndShowEveryCell) {
  Renderer renderer(SevenBitTerminal());
  AnsiScreen screen;
  std::mt19937 random(5);
  VideoMemory video;
  // The fixed seed makes a failure repeatable, and the attribute is the same everywhere, so only
  // the characters vary.
  for (Cell& cell : video) cell = Cell{static_cast<std::uint8_t>(random()), 0x1F};
  for (int frame = 0; frame < 40; ++frame) {
    const std::string bytes = renderer.Render(video, HiddenCursor());
    ExpectSevenBits(bytes);
    screen.Feed(bytes);
    ASSERT_FALSE(screen.line_drawing()) << "frame " << frame;
    for (int n = 0; n < kCellCount; ++n) {
      const std::uint8_t code = video[static_cast<std::size_t>(n)].character;
      // Cells count from 0 and the screen from 1: with 80 columns, n = 81 is row 2, column 2.
      const char32_t shown = screen.At(n / kColumns + 1, n % kColumns + 1).glyph;
      if (IsBoxOrBlock(code)) {
        // This proves only that some line or shade glyph is shown instead of an ASCII character,
        // not which one.
        ASSERT_GT(shown, U'~') << "code " << int{code} << " shows as " << static_cast<std::uint32_t>(shown);
      } else {
        ASSERT_EQ(shown, static_cast<char32_t>(AsciiFallback(code))) << "code " << int{code};
      }
    }
    // At most 30 cells change between frames while renderer and screen stay the same, so the full
    // comparison also finds cells an update left stale.
    for (int i = 0; i < 30; ++i) video[random() % kCellCount].character = static_cast<std::uint8_t>(random());
  }
}

TEST(AsciiFallbackTest, NearestCharacters) {
  const std::pair<std::uint8_t, char> cases[] = {
      {130, 'e'}, {156, 'L'}, {1, 'o'},   {0, ' '},   {'A', 'A'}, {27, '<'},  {127, '^'}, {225, 'B'},
      {248, 'o'}, {255, ' '}, {196, '-'}, {179, '|'}, {205, '='}, {201, '+'}, {219, '#'},
  };
  for (const auto& [code, ascii] : cases) EXPECT_EQ(AsciiFallback(code), ascii) << int{code};
  // The counter is an int because a std::uint8_t would wrap before reaching 256 and the loop would
  // not end.
  for (int code = 0; code < 256; ++code) {
    const char c = AsciiFallback(static_cast<std::uint8_t>(code));
    EXPECT_TRUE(c >= 0x20 && c < 0x7F) << "code " << code;
  }
}

TEST(GlyphEncoderTest, Utf8AsBefore) {
  // No value at all selects UTF-8, unlike an empty LineDrawingSet, which means seven bits with
  // ASCII frames.
  const GlyphEncoder encoder(std::nullopt);
  GlyphShift shift;
  std::string out;
  for (std::uint8_t code : {std::uint8_t{201}, std::uint8_t{130}, std::uint8_t{'a'}}) encoder.Append(out, shift, code);
  EXPECT_EQ(out, "╔éa");
}

TEST(GlyphEncoderTest, TheSetIsMadeAvailableOnceAndShiftedOnlyWhenNeeded) {
  LineDrawingSet set{"qqxx", "\x0e", "\x0f", "\x1b)0"};
  const GlyphEncoder encoder(set);
  GlyphShift shift;
  std::string out;
  for (std::uint8_t code :
       {std::uint8_t{'a'}, std::uint8_t{196}, std::uint8_t{205}, std::uint8_t{'b'}, std::uint8_t{179}}) {
    encoder.Append(out, shift, code);
  }
  encoder.ShiftOut(out, shift);
  // A fresh shift state sends \x0f even before the first plain character. The enabling sequence
  // comes once, before the first \x0e; 196 and 205 share one shift as qq, and 179 needs only
  // another \x0e. The literal is split because a and b would be read as hex digits.
  EXPECT_EQ(out,
            "\x0f"
            "a\x1b)0\x0eqq\x0f"
            "b\x0ex\x0f");
  std::string rewrite;
  // ShiftOut has left the set, so a line glyph would need a shift and is refused with nothing
  // appended, while a plain character goes through.
  EXPECT_FALSE(encoder.AppendWithoutShift(rewrite, shift, 196));
  EXPECT_TRUE(encoder.AppendWithoutShift(rewrite, shift, 'c'));
  EXPECT_EQ(rewrite, "c");
}

}  // namespace
}  // namespace jotbox
