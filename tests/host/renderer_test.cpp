/*
 * Gives screens of character and attribute cells to a Renderer and checks the escape sequences it
 * returns, either against exact bytes or by playing them into an emulated terminal and comparing
 * what that shows with video memory. A renderer remembers what it has sent, so many tests render a
 * first frame to set that state and then check how little the next one sends. An emulated screen
 * has to get its renderer's frames in order, or start at a full repaint after Invalidate or a
 * change of size. The later tests let the terminal move text itself, first on screens built for it
 * and then in scripted sessions of the whole program.
 */
#include "host/renderer.h"

#include <gtest/gtest.h>

#include <array>
#include <random>

#include "console/device/console.h"
#include "console/text/cp437.h"
#include "host/posix_file_system.h"
#include "host/terminal_capabilities.h"
#include "shell/jotbox.h"
#include "support/ansi_screen.h"
#include "support/ansi_terminal.h"
#include "support/test_host.h"

namespace jotbox {
namespace {

using testing::AnsiScreen;
using testing::AnsiTerminal;
using testing::CellAt;
using testing::KeyFromCode;

// Exact bytes are easier to state without the synchronized-update frame.
TerminalCapabilities PlainTerminal() {
  TerminalCapabilities terminal = AnsiTerminal();
  terminal.synchronized_update = false;
  return terminal;
}

// Without colours 8 to 15.
TerminalCapabilities EightColourTerminal() {
  TerminalCapabilities terminal = PlainTerminal();
  // With a count of 8 LookOf gives a bright foreground as bold plus one of the first eight
  // colours: attribute 0x0E becomes bold and colour 3, where 256 colours give colour 11.
  terminal.colour_count = 8;
  return terminal;
}

VideoMemory Filled(std::uint8_t character, std::uint8_t attribute) {
  VideoMemory video;
  video.fill(Cell{character, attribute});
  return video;
}

// A hidden cursor is neither moved nor shaped at the end of a frame, so the bytes of a frame
// rendered with it are those of the changed cells alone.
CursorState HiddenCursor() {
  CursorState cursor;
  cursor.visible = false;
  return cursor;
}

// Every character and attribute somewhere on the screen.
VideoMemory Varied(unsigned seed) {
  // The standard fixes the numbers mt19937 gives for a seed, so a failure comes back the same on
  // the next run.
  std::mt19937 random(seed);
  VideoMemory video;
  for (Cell& cell : video) {
    cell.character = static_cast<std::uint8_t>(random());
    cell.attribute = static_cast<std::uint8_t>(random());
  }
  return video;
}

// The glyph the terminal shows for each code: its Unicode glyph over UTF-8;
// in seven bits what the emulated terminal makes of the code's bytes alone.
using GlyphTable = std::array<char32_t, 256>;

// In seven bits the table is found by drawing: each code goes through a GlyphEncoder to a tiny
// screen, and the glyph that appears there is what the tests expect. A frame is thus held to what
// the same encoder gives for one code on its own.
GlyphTable ShownGlyphs(const TerminalCapabilities& terminal) {
  const std::optional<LineDrawingSet> line_drawing = LineDrawingOf(terminal);
  GlyphTable glyphs{};
  if (!line_drawing) {
    for (int code = 0; code < 256; ++code)
      glyphs[static_cast<std::size_t>(code)] = Cp437ToUnicode(static_cast<std::uint8_t>(code));
    return glyphs;
  }
  // With two columns, a glyph written in column 1 does not reach the right margin.
  AnsiScreen screen(1, 2);
  for (int code = 0; code < 256; ++code) {
    // The encoder and its shift state are new for each code, so no entry of the table depends on
    // the set the code before it used.
    const GlyphEncoder encoder(line_drawing);
    GlyphShift shift;
    std::string bytes = "\x1b[H";
    encoder.Append(bytes, shift, static_cast<std::uint8_t>(code));
    // This takes the terminal out of the line-drawing set again, to match the fresh GlyphShift
    // that the next code starts from.
    encoder.ShiftOut(bytes, shift);
    screen.Feed(bytes);
    glyphs[static_cast<std::size_t>(code)] = screen.At(1, 1).glyph;
  }
  return glyphs;
}

// Compares all cells of the 80x25 screen by glyph and by look. The assertions return from this
// function only, at the first wrong cell; a caller that must stop as well has to ask for the
// failure itself.
void ExpectShows(const AnsiScreen& screen, const VideoMemory& video, const TerminalCapabilities& terminal,
                 DisplayKind kind, const GlyphTable& glyphs) {
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      const Cell cell = CellAt(video, row, column);
      CellLook look = LookOf(cell.attribute, kind, terminal.colour_count);
      // A hidden look, such as black on black in monochrome, is drawn as a blank. The emulated
      // cell then holds an ordinary space, so the flag is cleared before the looks are compared.
      const char32_t glyph = look.hidden ? U' ' : glyphs[cell.character];
      look.hidden = false;
      ASSERT_EQ(screen.At(row, column).glyph, glyph) << "at " << row << "," << column;
      ASSERT_EQ(screen.At(row, column).look, look) << "at " << row << "," << column;
    }
  }
}

// Works the glyph table out anew at each call, which suits a test with a few frames. RenderingHost
// checks every frame of a session, so it keeps one table and calls the other overload.
void ExpectShows(const AnsiScreen& screen, const VideoMemory& video, const TerminalCapabilities& terminal,
                 DisplayKind kind = DisplayKind::kColour) {
  ExpectShows(screen, video, terminal, kind, ShownGlyphs(terminal));
}

void ExpectSevenBits(const std::string& bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // char may be signed, and a byte such as 0xe2 would then be negative and pass for less than
    // 0x80; the cast prevents that.
    ASSERT_LT(static_cast<std::uint8_t>(bytes[i]), 0x80) << "at byte " << i;
  }
}

// Seven-bit line-drawing sets as terminfo gives them: xterm's designates the
// set as G0; the others' shift to G1 (SO, SI), which enacs designates.
LineDrawingSet XtermLineDrawing() {
  // The fields are the pairs of line-drawing characters, the bytes that enter the set, the bytes
  // that leave it and the enabling string. The last is empty because ESC ( 0 puts the set in G0
  // directly.
  return {"``aaffggiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~", "\x1b(0", "\x1b(B", ""};
}

LineDrawingSet ShiftedLineDrawing() {
  // SO and SI only switch between G1 and G0, so the enabling string first has to put ASCII in G0
  // and line drawing in G1.
  return {"++,,--..00``aaffgghhiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~", "\x0e", "\x0f", "\x1b(B\x1b)0"};
}

TEST(RendererTest, FirstFramePaintsEveryCell) {
  struct Case {
    TerminalCapabilities terminal;
    DisplayKind kind;
  };
  const Case cases[] = {{PlainTerminal(), DisplayKind::kColour},
                        {EightColourTerminal(), DisplayKind::kColour},
                        {PlainTerminal(), DisplayKind::kMonochrome}};
  for (const Case& c : cases) {
    Renderer renderer(c.terminal, c.kind);
    AnsiScreen screen;
    const VideoMemory video = Varied(1);
    screen.Feed(renderer.Render(video, HiddenCursor()));
    ExpectShows(screen, video, c.terminal, c.kind);
  }
}

// Synchronized updates are on here, so the empty strings also show that an unchanged frame is sent
// without even its brackets. RenderAgain draws the last screen and cursor that Render was given.
TEST(RendererTest, ASecondIdenticalFrameSendsNothing) {
  Renderer renderer(AnsiTerminal());
  const VideoMemory video = Varied(2);
  const CursorState cursor;
  EXPECT_FALSE(renderer.Render(video, cursor).empty());
  EXPECT_EQ(renderer.Render(video, cursor), "");
  EXPECT_EQ(renderer.RenderAgain(), "");
}

// One screen takes all 60 frames, so a wrong notion in the renderer of the cursor or of the
// colours in force also shows up in the frames that follow.
TEST(RendererTest, FramesOfRandomChangesKeepTheTerminalRight) {
  Renderer renderer(PlainTerminal());
  AnsiScreen screen;
  std::mt19937 random(3);
  VideoMemory video = Varied(3);
  CursorState cursor;
  for (int frame = 0; frame < 60; ++frame) {
    const int changes = static_cast<int>(random() % 40);
    for (int i = 0; i < changes; ++i) {
      Cell& cell = video[random() % kCellCount];
      cell.character = static_cast<std::uint8_t>(random());
      // About half of the changed cells keep their attribute, so a frame mixes glyphs that need no
      // colour change with glyphs that do.
      if (random() % 2 != 0) cell.attribute = static_cast<std::uint8_t>(random());
    }
    cursor.row = static_cast<std::int16_t>(1 + random() % kRows);
    cursor.column = static_cast<std::int16_t>(1 + random() % kColumns);
    cursor.visible = random() % 4 != 0;
    screen.Feed(renderer.Render(video, cursor));
    ExpectShows(screen, video, PlainTerminal());
    EXPECT_EQ(screen.cursor_visible(), cursor.visible);
    // A hidden cursor stays wherever the last glyph left it, so its place means something only
    // while it is visible.
    if (cursor.visible) {
      EXPECT_EQ(screen.cursor_row(), cursor.row);
      EXPECT_EQ(screen.cursor_column(), cursor.column);
    }
  }
}

// A renderer that has painted a screen of 'A' in attribute 7, cursor hidden.
class ChangeTest : public ::testing::Test {
 protected:
  // The first frame is thrown away. After it the renderer knows the whole screen and has attribute
  // 7 in force, so the strings in the tests hold nothing but the changes made since.
  explicit ChangeTest(TerminalCapabilities terminal = PlainTerminal(), DisplayKind kind = DisplayKind::kColour)
      : renderer(std::move(terminal), kind) {
    renderer.Render(video, HiddenCursor());
  }
  std::string RenderChanged() { return renderer.Render(video, HiddenCursor()); }

  VideoMemory video = Filled('A', 0x07);
  Renderer renderer;
};

// Rows and columns count from 1, row first. No colour sequence comes before the X because its
// attribute, 7, is the one in force.
TEST_F(ChangeTest, OneChangedCellIsOneMoveAndOneGlyph) {
  CellAt(video, 5, 10).character = 'X';
  EXPECT_EQ(RenderChanged(), "\x1b[5;10HX");
}

TEST_F(ChangeTest, AdjacentChangedCellsNeedNoMoveBetweenThem) {
  CellAt(video, 5, 10).character = 'X';
  CellAt(video, 5, 11).character = 'Y';
  CellAt(video, 5, 12).character = 'Z';
  EXPECT_EQ(RenderChanged(), "\x1b[5;10HXYZ");
}

TEST_F(ChangeTest, MovesWithinARowAreTheShortest) {
  CellAt(video, 5, 10).character = 'X';
  CellAt(video, 5, 12).character = 'Y';  // one unchanged cell on: rewritten, shorter than CUF 1
  CellAt(video, 5, 40).character = 'Z';  // 27 on: CUF 27 and CHA 40 are as long
  CellAt(video, 5, 80).character = 'W';
  CellAt(video, 6, 1).character = 'V';  // after the right margin: CUP
  CellAt(video, 7, 3).character = 'U';  // another row: CUP
  // After the Z the cursor stands at column 41, hence 39 forward to column 80. A CUP to column 1
  // leaves the column out, as in ESC [ 6 H.
  EXPECT_EQ(RenderChanged(),
            "\x1b[5;10HX" + std::string(1, CellAt(video, 5, 11).character) + "Y\x1b[27CZ\x1b[39CW\x1b[6HV\x1b[7;3HU");
}

TEST_F(ChangeTest, TheCursorGoesBackByTheShortestMove) {
  CellAt(video, 5, 70).character = 'X';
  CursorState cursor;
  cursor.row = 5;
  cursor.column = 1;
  // From column 71 to 1: CHA 1 is three bytes, CUB 70 five, CUP 5 four.
  EXPECT_EQ(renderer.Render(video, cursor), "\x1b[5;70HX\x1b[G\x1b[3 q\x1b[?25h");
}

// Code page 437 has glyphs for codes that a terminal would obey as controls. They must be sent as
// the glyph's own character; a raw 27 would start an escape sequence. Code n stands in column n +
// 1, so the left arrow of code 27 is at column 28.
TEST_F(ChangeTest, ControlCodesAreGlyphs) {
  for (int code = 0; code < 32; ++code) CellAt(video, 3, 1 + code).character = static_cast<std::uint8_t>(code);
  CellAt(video, 3, 40).character = 127;
  CellAt(video, 3, 41).character = 255;
  AnsiScreen screen;
  // The new screen has not seen the fixture's frame, so the renderer has to forget it and send
  // every cell again.
  renderer.Invalidate();
  screen.Feed(renderer.Render(video, HiddenCursor()));  // fails on any stray control byte
  ExpectShows(screen, video, PlainTerminal());
  EXPECT_EQ(screen.At(3, 28).glyph, U'←');
  EXPECT_EQ(screen.At(3, 1).glyph, U' ');
  EXPECT_EQ(screen.At(3, 40).glyph, U'⌂');
}

TEST_F(ChangeTest, EscapeCharacterRendersAsArrow) {
  CellAt(video, 1, 1).character = 27;
  EXPECT_EQ(RenderChanged(), "\x1b[H←");
}

struct AttributeChange {
  std::uint8_t to;
  const char* sgr;
};

// Each case starts from attribute 7: the cell is changed, the frame compared, and the cell put
// back and rendered once more. Without that last frame the next case would start from the colours
// of this one and expect the wrong bytes.
void ExpectSgrChanges(Renderer& renderer, VideoMemory& video, std::initializer_list<AttributeChange> changes) {
  for (const AttributeChange& change : changes) {
    CellAt(video, 1, 1).attribute = change.to;
    const std::string frame = renderer.Render(video, HiddenCursor());
    // The glyph is expected even where sgr is empty: a cell whose attribute has changed is sent
    // again although it looks the same.
    EXPECT_EQ(frame, "\x1b[H" + std::string(change.sgr) + "A") << "to attribute " << int{change.to};
    // Back to 7 for the next case.
    CellAt(video, 1, 1).attribute = 0x07;
    renderer.Render(video, HiddenCursor());
  }
}

TEST_F(ChangeTest, AnAttributeChangeSendsOnlyWhatChanged) {
  // The low three bits of an attribute count blue as 1 and red as 4, while a terminal has red as 1
  // and blue as 4. So 0x17, background 1, gives 44, and 0x04, foreground 4, gives 31. Bit 3 is the
  // bright foreground (90 to 97) and bit 7 the blink.
  ExpectSgrChanges(renderer, video,
                   {
                       {0x0F, "\x1b[97m"},     // bright white: colour 15
                       {0x17, "\x1b[44m"},     // blue background only
                       {0x1E, "\x1b[93;44m"},  // yellow (bright brown) on blue
                       {0x87, "\x1b[5m"},      // blink only
                       {0x70, "\x1b[30;47m"},  // black on light grey
                       {0x04, "\x1b[31m"},     // red
                       {0x06, "\x1b[33m"},     // brown
                       {0x03, "\x1b[36m"},     // cyan
                   });
}

TEST_F(ChangeTest, PartialChangesBackFromAFullerAttribute) {
  CellAt(video, 1, 1).attribute = 0x9F;  // blinking bright white on blue
  RenderChanged();
  CellAt(video, 1, 1).attribute = 0x1F;  // only the blink goes
  EXPECT_EQ(RenderChanged(), "\x1b[H\x1b[25mA");
  CellAt(video, 1, 2).attribute = 0x17;
  CellAt(video, 1, 2).character = 'B';
  // The cell before left bright white on blue in force, so going from 0x1F to 0x17 changes only
  // the foreground, from 97 to 37.
  EXPECT_EQ(RenderChanged(), "\x1b[37mB");  // the cursor is there already
}

class EightColourChangeTest : public ChangeTest {
 protected:
  EightColourChangeTest() : ChangeTest(EightColourTerminal()) {}
};

TEST_F(EightColourChangeTest, BrightForegroundsAreBold) {
  // 0x0F is colour 7 in bold. Colour 7 is in force already, so the 1 for bold goes alone, while
  // 0x0E needs its colour 3 as well.
  ExpectSgrChanges(renderer, video,
                   {
                       {0x0F, "\x1b[1m"},
                       {0x0E, "\x1b[1;33m"},
                       {0x09, "\x1b[1;34m"},
                       {0x01, "\x1b[34m"},
                   });
}

class MonochromeChangeTest : public ChangeTest {
 protected:
  MonochromeChangeTest() : ChangeTest(PlainTerminal(), DisplayKind::kMonochrome) {}
};

TEST_F(MonochromeChangeTest, AttributesAsAMonochromeAdapterShowsThem) {
  ExpectSgrChanges(renderer, video,
                   {
                       {0x0F, "\x1b[1m"},
                       {0x70, "\x1b[7m"},
                       {0x01, "\x1b[4m"},
                       {0x09, "\x1b[1;4m"},
                       {0x87, "\x1b[5m"},
                       {0x12, ""},  // any other colour is normal
                   });
}

// The cells still hold an 'A', yet blanks are sent, and without a colour sequence. Intensity does
// not bring the text back: 0x08 is as blank as 0x00.
TEST_F(MonochromeChangeTest, BlackOnBlackShowsABlank) {
  CellAt(video, 2, 2).attribute = 0x00;
  CellAt(video, 2, 3).attribute = 0x08;
  EXPECT_EQ(RenderChanged(), "\x1b[2;2H  ");
}

// The look is given as foreground, then background, in the terminal's colour numbers.
struct ColourCase {
  std::uint8_t attribute;
  CellLook look;
};

// The blue and red bits change places and the bright bit adds 8: foreground 0x0B is 3 and bright,
// 3 becomes 6, and the result is 14. The background has three bits only, since bit 7 is the blink:
// 0xC7 is colour 7 on colour 1, blinking.
TEST(LookOfTest, PcColoursAsTerminalColours) {
  const ColourCase cases[] = {
      {0x00, {0, 0}}, {0x01, {4, 0}},  {0x02, {2, 0}},  {0x03, {6, 0}},  {0x04, {1, 0}},  {0x05, {5, 0}},
      {0x06, {3, 0}}, {0x07, {7, 0}},  {0x08, {8, 0}},  {0x09, {12, 0}}, {0x0A, {10, 0}}, {0x0B, {14, 0}},
      {0x0C, {9, 0}}, {0x0D, {13, 0}}, {0x0E, {11, 0}}, {0x0F, {15, 0}}, {0x10, {0, 4}},  {0x20, {0, 2}},
      {0x30, {0, 6}}, {0x40, {0, 1}},  {0x50, {0, 5}},  {0x60, {0, 3}},  {0x70, {0, 7}},
  };
  for (const ColourCase& c : cases)
    EXPECT_EQ(LookOf(c.attribute, DisplayKind::kColour, 256), c.look) << int{c.attribute};
  CellLook blinking{7, 1};
  blinking.blink = true;
  EXPECT_EQ(LookOf(0xC7, DisplayKind::kColour, 256), blinking);
}

TEST(LookOfTest, BrightAsBoldWithEightColours) {
  CellLook bright_yellow{3, 1};
  bright_yellow.bold = true;
  // 0x4E and 0x46 differ in the bright bit alone, so the two looks may differ in nothing but bold.
  // Both have foreground 6, which is colour 3, on background 4, which is colour 1.
  EXPECT_EQ(LookOf(0x4E, DisplayKind::kColour, 8), bright_yellow);
  EXPECT_EQ(LookOf(0x46, DisplayKind::kColour, 8), (CellLook{3, 1}));
}

TEST(LookOfTest, MonochromeTable) {
  // The colours stay at the defaults of CellLook, so a monochrome look that also set a colour
  // would not compare equal.
  const auto look = [](bool bold, bool underline, bool reverse, bool blink, bool hidden) {
    CellLook l;
    l.bold = bold;
    l.underline = underline;
    l.reverse = reverse;
    l.blink = blink;
    l.hidden = hidden;
    return l;
  };
  // Underline needs foreground 1 with a background other than 7, and reverse needs exactly 7
  // behind 0. So 0x1E, foreground 6 on background 1, is merely bold. A blank cell carries no other
  // flag: 0x80 is hidden and does not blink.
  const ColourCase cases[] = {
      {0x07, look(false, false, false, false, false)},  // normal
      {0x0F, look(true, false, false, false, false)},   // intensity: bold
      {0x01, look(false, true, false, false, false)},   // foreground 1: underline
      {0x09, look(true, true, false, false, false)},
      {0x70, look(false, false, true, false, false)},  // background 7, foreground 0: reverse
      {0x78, look(true, false, true, false, false)},
      {0xF0, look(false, false, true, true, false)},
      {0x00, look(false, false, false, false, true)},  // both 0: blank
      {0x08, look(false, false, false, false, true)},
      {0x80, look(false, false, false, false, true)},
      {0x87, look(false, false, false, true, false)},  // blink
      {0x1E, look(true, false, false, false, false)},  // other colours: normal (bright)
      {0x42, look(false, false, false, false, false)},
  };
  for (const ColourCase& c : cases)
    EXPECT_EQ(LookOf(c.attribute, DisplayKind::kMonochrome, 256), c.look) << int{c.attribute};
}

TEST(RendererCursorTest, ShapeFollowsTheScanLinesAndIsSentOnlyWhenItChanges) {
  Renderer renderer(PlainTerminal());
  AnsiScreen screen;
  const VideoMemory video = Filled(' ', 0x07);
  CursorState cursor;  // lines 6 to 7: overtype
  screen.Feed(renderer.Render(video, cursor));
  EXPECT_EQ(screen.cursor_shape(), 3);
  cursor.first_scan_line = 0;  // insert: a block
  EXPECT_EQ(renderer.Render(video, cursor), "\x1b[1 q");
  cursor.last_scan_line = 13;  // the monochrome insert shape is a block too
  EXPECT_EQ(renderer.Render(video, cursor), "");
  cursor.first_scan_line = 12;
  EXPECT_EQ(renderer.Render(video, cursor), "\x1b[3 q");
  // The reset turns the colours off, shows the cursor and gives it back the terminal's default
  // shape, which is 0.
  EXPECT_EQ(renderer.ResetSequence(), "\x1b[0m\x1b[?25h\x1b[0 q");
}

TEST(RendererCursorTest, NoShapesWithoutTheCapability) {
  TerminalCapabilities terminal = PlainTerminal();
  // Ss is the terminfo name of the sequence that sets the cursor shape. Without it the reset
  // leaves the shape out too.
  terminal["Ss"].clear();
  Renderer renderer(terminal);
  CursorState cursor;
  cursor.first_scan_line = 0;
  const std::string frame = renderer.Render(Filled(' ', 7), cursor);
  // The screen holds only blanks, so the search could find a " q" only in a shape sequence.
  EXPECT_EQ(frame.find(" q"), std::string::npos);
  EXPECT_EQ(renderer.ResetSequence(), "\x1b[0m\x1b[?25h");
}

TEST(RendererCursorTest, VisibilityAndPositionFollowTheConsole) {
  Renderer renderer(PlainTerminal());
  AnsiScreen screen;
  const VideoMemory video = Filled(' ', 0x07);
  CursorState cursor;
  cursor.row = 10;
  cursor.column = 20;
  screen.Feed(renderer.Render(video, cursor));
  EXPECT_TRUE(screen.cursor_visible());
  EXPECT_EQ(screen.cursor_row(), 10);
  EXPECT_EQ(screen.cursor_column(), 20);
  cursor.visible = false;
  EXPECT_EQ(renderer.Render(video, cursor), "\x1b[?25l");
  cursor.column = 30;  // a hidden cursor is not moved
  EXPECT_EQ(renderer.Render(video, cursor), "");
  cursor.visible = true;
  // The terminal's cursor was still at column 20, where it was hidden, so it moves 10 forward to
  // column 30. The move goes before ?25h, so the cursor does not appear in its old place first.
  EXPECT_EQ(renderer.Render(video, cursor), "\x1b[10C\x1b[?25h");
}

// SetTerminalSize takes rows and then columns, while the notice names columns first: 20 and 70
// read as 70x20. Its two lines are centred both ways. With 9 of the 18 spare rows above, they are
// rows 10 and 11, and the 24 characters of the second line have 23 blanks on each side.
TEST(RendererSizeTest, ATooSmallTerminalShowsTheCentredNoticeThenTheHiddenScreenAgain) {
  Renderer renderer(PlainTerminal());
  const VideoMemory video = Varied(4);
  renderer.Render(video, CursorState{});
  renderer.SetTerminalSize(20, 70);
  AnsiScreen small(20, 70);
  small.Feed(renderer.Render(video, CursorState{}));
  EXPECT_EQ(small.RowText(10), "JOT-BOX needs a terminal of 80x25; this one is 70x20. Keys do nothing ");
  EXPECT_EQ(small.RowText(11), "                       until it is 80x25 again.                       ");
  EXPECT_FALSE(small.cursor_visible());
  for (int row = 1; row <= 20; ++row) {
    if (row != 10 && row != 11) {
      EXPECT_EQ(small.RowText(row), std::string(70, ' ')) << row;
    }
  }
  // The notice counts as a frame like any other, so it is not sent again while nothing changes.
  EXPECT_EQ(renderer.Render(video, CursorState{}), "");

  renderer.SetTerminalSize(25, 80);
  AnsiScreen screen;
  // The screen given to Render while the notice was up is kept, so the program need not present it
  // again once the terminal has grown.
  screen.Feed(renderer.RenderAgain());
  ExpectShows(screen, video, PlainTerminal());
  EXPECT_TRUE(screen.cursor_visible());
}

// Twenty columns get a shorter wording, in four lines. Of an odd number of blanks the right side
// takes the extra one: "is 80x25." is 9 characters, with 5 blanks before it and 6 after.
TEST(RendererSizeTest, TheSmallestTerminalGetsTheWholeNoticeWrapped) {
  Renderer renderer(PlainTerminal());
  renderer.SetTerminalSize(5, 20);
  AnsiScreen tiny(5, 20);
  tiny.Feed(renderer.Render(Filled(' ', 7), CursorState{}));
  std::vector<std::string> rows;
  for (int row = 1; row <= 5; ++row) rows.push_back(tiny.RowText(row));
  EXPECT_EQ(rows, (std::vector<std::string>{"JOT-BOX needs 80x25,", " this is 20x5. Keys ", "do nothing until it ",
                                            "     is 80x25.      ", std::string(20, ' ')}));
}

// A new size makes the renderer forget what it has sent, even where the terminal was large enough
// before. The screen keeps to the top left corner of the larger terminal, and the row below it is
// blank.
TEST(RendererSizeTest, AnyResizeRepaintsEverything) {
  Renderer renderer(PlainTerminal());
  const VideoMemory video = Varied(5);
  renderer.Render(video, HiddenCursor());
  renderer.SetTerminalSize(30, 100);
  AnsiScreen large(30, 100);
  large.Feed(renderer.RenderAgain());
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      const Cell cell = CellAt(video, row, column);
      const CellLook look = LookOf(cell.attribute, DisplayKind::kColour, 256);
      EXPECT_EQ(large.At(row, column).glyph, Cp437ToUnicode(cell.character));
      EXPECT_EQ(large.At(row, column).look, look);
    }
  }
  EXPECT_EQ(large.At(26, 1).glyph, U' ');
}

// The brackets ?2026h and ?2026l let a terminal show a frame in one go. They go around a frame
// that changes several rows, and are left out of an empty one.
TEST(RendererSyncTest, FramesAreWrappedInSynchronizedUpdates) {
  Renderer renderer(AnsiTerminal());
  VideoMemory video = Filled('A', 0x07);
  const std::string first = renderer.Render(video, HiddenCursor());
  EXPECT_TRUE(first.starts_with("\x1b[?2026h"));
  EXPECT_TRUE(first.ends_with("\x1b[?2026l"));
  CellAt(video, 2, 2).character = 'B';
  CellAt(video, 3, 2).character = 'C';
  EXPECT_EQ(renderer.Render(video, HiddenCursor()), "\x1b[?2026h\x1b[2;2HB\x1b[3;2HC\x1b[?2026l");
  EXPECT_EQ(renderer.Render(video, HiddenCursor()), "");
  // A change within one row goes out in one write without the brackets.
  CellAt(video, 5, 9).character = 'D';
  EXPECT_EQ(renderer.Render(video, HiddenCursor()), "\x1b[5;9HD");
}

TEST(RendererMoveTest, AFewUnchangedCellsInTheColoursInForceAreRewrittenNotSteppedOver) {
  Renderer renderer(PlainTerminal());
  VideoMemory video = Filled('A', 0x07);
  renderer.Render(video, HiddenCursor());
  CellAt(video, 4, 10).character = 'x';
  CellAt(video, 4, 12).character = 'y';  // one unchanged 'A' between
  CellAt(video, 4, 20).character = 'z';  // seven between: a move is shorter
  EXPECT_EQ(renderer.Render(video, HiddenCursor()), "\x1b[4;10HxAy\x1b[7Cz");
  // In other colours the cell between is stepped over.
  CellAt(video, 6, 11).attribute = 0x1F;
  renderer.Render(video, HiddenCursor());
  CellAt(video, 6, 10).character = 'p';
  CellAt(video, 6, 12).character = 'q';
  const std::string out = renderer.Render(video, HiddenCursor());
  // Stepping over the cell takes three bytes, while writing its 'A' again would need a change to
  // bright white on blue and another back.
  EXPECT_EQ(out.find("A"), std::string::npos) << out;
}

struct ColumnMoveCase {
  bool column;  // the entry's moves; forward and CR are listed in all
  bool back;
  int changed_column;  // on the cursor's row, reached from column 5
  int to_column;
  const char* frame;
};

TEST(RendererMoveTest, ACursorMoveAlongARowUsesOnlyTheMovesTheEntryLists) {
  // After the x in column 70 the cursor is at 71. Back to column 5 is ESC [ 6 6 D, five bytes, and
  // so is CR with 4 forward; on that tie the move back wins. With a column move, ESC [ 5 G needs
  // only four.
  const ColumnMoveCase cases[] = {
      {true, true, 70, 1, "\x1b[65Cx\x1b[G"},
      {true, true, 70, 5, "\x1b[65Cx\x1b[5G"},
      // A vt100 has no column move: CR, or back, whichever is shorter.
      {false, true, 70, 1, "\x1b[65Cx\r"},
      {false, true, 70, 5, "\x1b[65Cx\x1b[66D"},
      {false, false, 70, 5, "\x1b[65Cx\r\x1b[4C"},
      // Column 80 leaves the cursor where only the terminal knows it: no
      // relative move from there.
      {false, true, 80, 5, "\x1b[75Cx\x1b[6;5H"},
  };
  for (const ColumnMoveCase& c : cases) {
    TerminalCapabilities terminal = PlainTerminal();
    terminal.cursor_moves.column = c.column;
    terminal.cursor_moves.back = c.back;
    Renderer renderer(terminal);
    AnsiScreen screen;
    // The emulated terminal is told which moves the entry lists, so the frame is tried on a
    // terminal of that kind as well as compared byte by byte.
    screen.ListMoves(terminal.cursor_moves);
    VideoMemory video = Filled(' ', 0x07);
    CursorState cursor;
    cursor.row = 6;
    cursor.column = 5;
    // The first frame leaves the cursor at row 6, column 5, the known place from which the 65 or
    // 75 columns forward are counted.
    screen.Feed(renderer.Render(video, cursor));
    CellAt(video, 6, c.changed_column).character = 'x';
    cursor.column = c.to_column;
    const std::string frame = renderer.Render(video, cursor);
    EXPECT_EQ(frame, c.frame) << c.column << c.back << " from " << c.changed_column << " to " << c.to_column;
    screen.Feed(frame);
    EXPECT_EQ(screen.cursor_column(), c.to_column);
  }
}

// The new screen has seen nothing, so after Invalidate the next frame must carry the cells, the
// cursor's shape and its visibility, though none of them changed.
TEST(RendererSyncTest, InvalidateRepaintsAndResendsTheModes) {
  Renderer renderer(PlainTerminal());
  const VideoMemory video = Varied(6);
  const CursorState cursor;
  renderer.Render(video, cursor);
  renderer.Invalidate();
  AnsiScreen screen;
  screen.Feed(renderer.RenderAgain());
  ExpectShows(screen, video, PlainTerminal());
  EXPECT_EQ(screen.cursor_shape(), 3);
  EXPECT_TRUE(screen.cursor_visible());
}

// --- Editing operations ---------------------------------------------------------------

// The operations as xterm's entry has them (no ich1); only the scroll
// region, index and reverse index with lines_and_characters false, as a
// vt100's has.
TerminalCapabilities EditingTerminal(bool background_erase, bool lines_and_characters = true) {
  // The keys are terminfo names: dch and ich delete and insert characters, dl and il do so with
  // lines, and the names ending in 1 take no count. ind and ri scroll up and down, and csr sets
  // the scroll region.
  TerminalCapabilities terminal = PlainTerminal();
  if (lines_and_characters) {
    terminal["dch1"] = "\x1b[P";
    terminal["dch"] = "\x1b[%p1%dP";
    terminal["ich"] = "\x1b[%p1%d@";
    terminal["dl1"] = "\x1b[M";
    terminal["dl"] = "\x1b[%p1%dM";
    terminal["il1"] = "\x1b[L";
    terminal["il"] = "\x1b[%p1%dL";
  }
  terminal["ind"] = "\n";
  terminal["ri"] = "\x1bM";
  // %i adds one to both parameters, so the rows passed in count from 0: 1 and 7 give ESC [ 2 ; 8
  // r.
  terminal["csr"] = "\x1b[%i%p1%d;%p2%dr";
  // Says whether blanks that the terminal brings in take the background colour in force. The
  // renderer has to know, or the blanks of a moved row could have the wrong colour.
  terminal.background_erase = background_erase;
  return terminal;
}

// A marquee row: borders at 5 and 75, text between, on a blank screen.
VideoMemory MarqueeScreen(int first_row, int offset) {
  // The block is three rows high, with text in the middle one. One more on the offset moves the
  // text one column to the left: column 6 shows 'g' at offset 0 and 'h' at offset 1, which column
  // 7 showed before.
  VideoMemory video = Filled(' ', 0x07);
  for (int row = first_row; row < first_row + 3; ++row) {
    CellAt(video, row, 5) = Cell{'|', 0x1E};
    CellAt(video, row, 75) = Cell{'|', 0x1E};
  }
  for (int column = 6; column <= 74; ++column) {
    CellAt(video, first_row + 1, column) = Cell{static_cast<std::uint8_t>('a' + (column + offset) % 26), 0x3F};
  }
  return video;
}

struct SegmentCase {
  bool background_erase;
  int from_offset;
  int to_offset;
  const char* frame;  // the exact bytes; null where only their count is pinned
  std::size_t most_bytes;
};

TEST(RendererEditTest, ShiftedTextIsADeleteAndAnInsertOfACharacterAroundIt) {
  // At offset 1 the delete at column 6 pulls the text and the right border one column to the left.
  // 68 forward is column 74, where the insert pushes the border back to 75 and leaves room for the
  // new letter: 'a' plus 75 % 26, or 23, is the x. Its attribute 0x3F is bright white on cyan, 97
  // and 46.
  const SegmentCase cases[] = {
      // Left: a delete at the start of the text, an insert at its end for the new glyph.
      {false, 0, 1, "\x1b[11;6H\x1b[P\x1b[68C\x1b[1@\x1b[97;46mx", 0},
      {true, 0, 1, "\x1b[11;6H\x1b[P\x1b[68C\x1b[1@\x1b[97;46mx", 0},
      // Right: an insert at the start, a delete past the end.
      {true, 1, 0, nullptr, 32},
  };
  for (const SegmentCase& c : cases) {
    const TerminalCapabilities terminal = EditingTerminal(c.background_erase);
    Renderer renderer(terminal);
    // The emulated terminal fills with the background or not just as the entry says, so blanks
    // that the renderer expects in the wrong colour show up in the comparison.
    AnsiScreen screen(kRows, kColumns, c.background_erase);
    screen.Feed(renderer.Render(MarqueeScreen(10, c.from_offset), HiddenCursor()));
    const VideoMemory step = MarqueeScreen(10, c.to_offset);
    const std::string frame = renderer.Render(step, HiddenCursor());
    if (c.frame != nullptr) {
      EXPECT_EQ(frame, c.frame);
    } else {
      EXPECT_LE(frame.size(), c.most_bytes) << ::testing::PrintToString(frame);
    }
    screen.Feed(frame);
    ExpectShows(screen, step, terminal);
  }
}

// With neither line nor character operations the block can move only inside a scroll region. The
// frame is cut just before its first reverse index, when the region is already set. The renderer
// has handed out the whole frame and cannot know of the cut, so its reset must restore the region
// without relying on its own record.
TEST(RendererEditTest, AFrameCutInsideAScrollRegionLeavesTheWholeScreenScrollingAfterTheReset) {
  Renderer renderer(EditingTerminal(true, false));
  AnsiScreen screen(kRows, kColumns, true);
  screen.Feed(renderer.Render(MarqueeScreen(2, 0), HiddenCursor()));
  const std::string frame = renderer.Render(MarqueeScreen(6, 0), HiddenCursor());
  const std::size_t region = frame.find("\x1bM");
  ASSERT_NE(region, std::string::npos) << ::testing::PrintToString(frame);
  screen.Feed(std::string_view(frame).substr(0, region));
  ASSERT_FALSE(screen.whole_screen_scrolls());
  screen.Feed(renderer.ResetSequence());
  EXPECT_TRUE(screen.whole_screen_scrolls());
}

struct BlockCase {
  const char* name;
  TerminalCapabilities terminal;
  int from_row;
  int to_row;
  std::size_t most_bytes;
};

TEST(RendererEditTest, ABlockOfRowsMovedIsInsertedOrDeletedLinesOrAScrolledRegion) {
  const BlockCase cases[] = {
      {"down, bce", EditingTerminal(true), 2, 6, 80},
      {"up, bce", EditingTerminal(true), 14, 2, 80},
      {"down, no bce", EditingTerminal(false), 2, 6, 1000},
      {"down, region only", EditingTerminal(true, false), 2, 6, 120},  // the marquee drawn again: no ich, dch
      {"up, region only", EditingTerminal(true, false), 14, 2, 120},
  };
  for (const BlockCase& c : cases) {
    Renderer renderer(c.terminal);
    Renderer plain(PlainTerminal());
    AnsiScreen screen(kRows, kColumns, c.terminal.background_erase);
    const VideoMemory before = MarqueeScreen(c.from_row, 0);
    screen.Feed(renderer.Render(before, HiddenCursor()));
    // The plain renderer draws the first screen too, so that its second frame holds only changes
    // and the two lengths can be compared.
    plain.Render(before, HiddenCursor());
    // The block moves and its text moves on by one column as well, so after the rows have been
    // moved the middle one still needs an edit.
    const VideoMemory after = MarqueeScreen(c.to_row, 1);
    const std::string frame = renderer.Render(after, HiddenCursor());
    EXPECT_LE(frame.size(), c.most_bytes) << c.name << "\n" << ::testing::PrintToString(frame);
    EXPECT_LE(frame.size(), plain.Render(after, HiddenCursor()).size()) << c.name;
    screen.Feed(frame);
    ExpectShows(screen, after, c.terminal);
  }
}

// Inserted and deleted lines move every line of the terminal: on one larger
// than the screen, the rows they push past row 25 would stay in sight below it.
TEST(RendererEditTest, OnALargerTerminalNothingMovedPastTheScreenStaysInSight) {
  struct LargerCase {
    const char* name;
    TerminalCapabilities terminal;
    int from_row;
    int to_row;
  };
  const LargerCase cases[] = {
      {"down, bce", EditingTerminal(true), 2, 6},
      {"up, bce", EditingTerminal(true), 14, 2},
      {"down, no bce", EditingTerminal(false), 2, 6},
      {"down, region only", EditingTerminal(true, false), 2, 6},
      {"up, region only", EditingTerminal(true, false), 14, 2},
  };
  constexpr int kLargerRows = 30;
  constexpr int kLargerColumns = 100;
  // A mark on the last row, which the edits would push off an 80x25
  // terminal; drawn again, it costs less than lines deleted to bring it back.
  const auto with_last_row = [](VideoMemory video) {
    CellAt(video, kRows, 1) = Cell{'=', 0x1E};
    return video;
  };
  for (const LargerCase& c : cases) {
    Renderer renderer(c.terminal);
    renderer.SetTerminalSize(kLargerRows, kLargerColumns);
    AnsiScreen screen(kLargerRows, kLargerColumns, c.terminal.background_erase);
    screen.Feed(renderer.Render(with_last_row(MarqueeScreen(c.from_row, 0)), HiddenCursor()));
    const VideoMemory after = with_last_row(MarqueeScreen(c.to_row, 1));
    screen.Feed(renderer.Render(after, HiddenCursor()));
    ExpectShows(screen, after, c.terminal);
    // ExpectShows looks no further than row 25, so a line pushed down into the rest of the
    // terminal is found only here.
    for (int row = kRows + 1; row <= kLargerRows; ++row) {
      EXPECT_EQ(screen.RowText(row), std::string(kLargerColumns, ' ')) << c.name << ", row " << row;
    }
  }
}

// Compares each frame with that of a renderer without editing operations. Whatever the screens,
// the operations may never cost more than plain drawing, and the result must still be right on the
// emulated terminal.
TEST(RendererEditTest, NoFrameIsLongerThanDrawnCellByCell) {
  std::mt19937 random(7);
  for (int trial = 0; trial < 200; ++trial) {
    const bool background_erase = trial % 2 == 0;
    // The remainders of the trial number mix the kinds of terminal, and the mix repeats every 60
    // trials. Trial 11, for example, has no background erase, all the operations, xterm's line
    // drawing in seven bits and no column move.
    TerminalCapabilities terminal = EditingTerminal(background_erase, trial % 3 != 0);
    // Seven bits too: the candidates then differ in the shift state as well.
    TerminalCapabilities plain_terminal = PlainTerminal();
    // Both terminals get the same changes, so the editing operations remain the only cause of a
    // difference in length.
    for (TerminalCapabilities* each : {&terminal, &plain_terminal}) {
      if (trial % 5 == 1) testing::UseSevenBits(*each, XtermLineDrawing());
      if (trial % 5 == 2) testing::UseSevenBits(*each, ShiftedLineDrawing());
      if (trial % 4 == 3) each->cursor_moves.column = false;  // as a vt100
    }
    VideoMemory before = Varied(static_cast<unsigned>(trial));
    // Scattered blanks in two backgrounds give the edits something to gain, and make the colour of
    // the blanks they bring in matter.
    for (int i = 0; i < 600; ++i)
      before[random() % kCellCount] = Cell{' ', static_cast<std::uint8_t>(random() % 3 == 0 ? 0x07 : 0x70)};
    VideoMemory after = before;
    // Rows moved, then a segment of a row moved, then a few cells changed.
    const int count = static_cast<int>(random() % 9) - 4;
    const int first = 1 + static_cast<int>(random() % kRows);
    const int last = std::min(kRows, first + static_cast<int>(random() % 10));
    // count runs from -4 to 4, and a positive one moves rows down. Rows are read from before, so a
    // row already overwritten in after is not copied a second time.
    for (int row = first; row <= last; ++row) {
      // A row whose source lies off the screen keeps what it has: with a count of 3, row 2 would
      // come from row -1.
      if (row - count < 1 || row - count > kRows) continue;
      for (int column = 1; column <= kColumns; ++column)
        CellAt(after, row, column) = CellAt(before, row - count, column);
    }
    const int row = 1 + static_cast<int>(random() % kRows);
    const int shift = static_cast<int>(random() % 5) - 2;
    const int from = 1 + static_cast<int>(random() % 40);
    const int to = std::min(kColumns, from + static_cast<int>(random() % 40));
    // The segment is read from a copy. With a shift of 1, column 5 takes column 4, which the loop
    // has by then already overwritten in after.
    VideoMemory moved = after;
    for (int column = from; column <= to; ++column) {
      if (column - shift >= 1 && column - shift <= kColumns)
        CellAt(after, row, column) = CellAt(moved, row, column - shift);
    }
    for (int i = static_cast<int>(random() % 4); i > 0; --i)
      after[random() % kCellCount].character = static_cast<std::uint8_t>(random());

    Renderer editing(terminal);
    Renderer plain(plain_terminal);
    AnsiScreen screen(kRows, kColumns, background_erase);
    screen.ListMoves(terminal.cursor_moves);
    screen.Feed(editing.Render(before, HiddenCursor()));
    plain.Render(before, HiddenCursor());
    const std::string frame = editing.Render(after, HiddenCursor());
    ASSERT_LE(frame.size(), plain.Render(after, HiddenCursor()).size()) << "trial " << trial;
    if (!terminal.utf8) ExpectSevenBits(frame);
    screen.Feed(frame);
    EXPECT_FALSE(screen.line_drawing()) << "trial " << trial << " ends in the line-drawing set";
    ExpectShows(screen, after, terminal);
    // Failed assertions in the helpers return only from the helpers, so the loop has to end
    // itself, or one fault would be reported for many trials.
    if (::testing::Test::HasFailure()) return;
  }
}

// --- Long scripted sessions on the terminals' own entries --------------------------------

// Ends a session once enough frames have been drawn.
struct EnoughFrames {};

// Draws every screen the program presents with a renderer and checks, after
// each frame, that the emulated terminal shows video memory; the terminal
// takes only the cursor moves the entry lists.
// In seven bits, it checks that no byte has the eighth bit and that every
// frame leaves the terminal out of the line-drawing set.
class RenderingHost : public testing::TestHost {
 public:
  // What the terminal does with the background is a parameter apart from what its entry says, so a
  // session can run on a terminal that erases in the background although its entry denies it.
  RenderingHost(DisplayKind kind, const TerminalCapabilities& terminal, bool terminal_erases_in_background, int frames)
      : TestHost(kind),
        kind_(kind),
        terminal_(terminal),
        glyphs_(ShownGlyphs(terminal)),
        renderer_(terminal, kind),
        screen_(kRows, kColumns, terminal_erases_in_background),
        frames_left_(frames) {
    screen_.ListMoves(terminal.cursor_moves);
  }

  void Present(const VideoMemory& video, const CursorState& cursor) override {
    TestHost::Present(video, cursor);
    const std::string frame = renderer_.Render(video, cursor);
    bytes_ += frame.size();
    if (!terminal_.utf8) ExpectSevenBits(frame);
    screen_.Feed(frame);
    EXPECT_FALSE(screen_.line_drawing()) << "the frame ends in the line-drawing set";
    ExpectShows(screen_, video, terminal_, kind_, glyphs_);
    // The program calls this in the middle of its run, so an exception is the way out of the
    // session. It is also thrown at the first failure, since later frames would build on a wrong
    // screen.
    if (::testing::Test::HasFatalFailure() || ::testing::Test::HasNonfatalFailure()) throw EnoughFrames{};
    // Frames count down only once no scripted key is pending, as && leaves the counter alone
    // before that. With 40, the fortieth such frame ends the session.
    if (keys_pending() == 0 && --frames_left_ <= 0) throw EnoughFrames{};
  }
  std::size_t bytes() const { return bytes_; }

 private:
  DisplayKind kind_;
  TerminalCapabilities terminal_;
  GlyphTable glyphs_;
  Renderer renderer_;
  AnsiScreen screen_;
  int frames_left_;
  std::size_t bytes_ = 0;
};

struct SessionCase {
  const char* terminal;
  // kAsTheEntrySays leaves the entry alone, and kNone takes its editing operations away. The next
  // two set both the entry and the terminal, while kErasesAnyway makes the two disagree.
  enum class Editing { kAsTheEntrySays, kNone, kBackgroundErase, kNoBackgroundErase, kErasesAnyway } editing;
  // A locale without UTF-8: seven bits, lines from the entry's line-drawing set.
  bool seven_bit = false;
};

// The splash, the title screen and its message, the main screen for five
// cycles of the marquee (every move of the screen, back to the top
// included), a colour change, the note list, and the marquee again.
std::size_t RunScriptedSession(const SessionCase& c, const std::string& message) {
  std::string problem;
  std::optional<TerminalCapabilities> capabilities = LoadTerminalCapabilities(c.terminal, -1, problem);
  if (!capabilities) {
    // A fatal assertion returns no value, which a function with a result does not allow, so the
    // failure is added and 0 returned by hand.
    ADD_FAILURE() << c.terminal << ": " << problem;
    return 0;
  }
  if (c.seven_bit) capabilities->utf8 = false;
  const DisplayKind kind = ChooseDisplayKind(*capabilities, nullptr);
  TerminalCapabilities& terminal = *capabilities;
  // One flag is what the renderer is told and the other what the emulated terminal does. They
  // start out equal, and only kErasesAnyway sets them apart.
  bool erases_in_background = terminal.background_erase;
  using Editing = SessionCase::Editing;
  if (c.editing == Editing::kNone) testing::RemoveEditingOperations(terminal);
  if (c.editing == Editing::kBackgroundErase) terminal.background_erase = erases_in_background = true;
  if (c.editing == Editing::kNoBackgroundErase) terminal.background_erase = erases_in_background = false;
  if (c.editing == Editing::kErasesAnyway) {
    terminal.background_erase = false;  // the entry says no, the terminal does it
    erases_in_background = true;
  }
  RenderingHost host(kind, terminal, erases_in_background, 40);
  using namespace std::chrono_literals;
  const MonoTime start = host.Now();
  host.AddKeyAt(start + 500ms, CharacterKey('x'));
  for (char ch : message) host.AddKeyAt(start + 1s, CharacterKey(static_cast<std::uint8_t>(ch)));
  // A message of 64 characters is complete without ENTER, which would then reach the main screen
  // as a key of its own.
  if (message.size() < 64) host.AddKeyAt(start + 1s, CharacterKey(13));  // ENTER; the 64th character ends it too
  const MonoTime main = start + 2s;
  // Five cycles of 120 steps of three ticks.
  const MonoTime later = main + std::chrono::milliseconds(5 * 120 * 3 * 1000 / 18) + 2s;
  // 5 * 120 * 3 * 1000 / 18 is 100000 ms, so with the 2 s added these keys come 102 s after the
  // main screen is due.
  for (std::int16_t key : {key::kF1, key::kLeft, key::kLeft, key::kEnter}) host.AddKeyAt(later, KeyFromCode(key));
  host.AddKeyAt(later + 5s, KeyFromCode(key::kF3));
  host.AddKeyAt(later + 7s, KeyFromCode(key::kEscape));
  Console console(host);
  JotBox program(console, ThisSystemsFiles());
  // The session is expected to end by EnoughFrames, which needs no handling. ScriptExhausted means
  // that the program asked for a key beyond the script, and is a failure.
  try {
    program.Run();
  } catch (const EnoughFrames&) {
  } catch (const testing::ScriptExhausted&) {
    ADD_FAILURE() << "the session waited for a key the script does not give";
  }
  return host.bytes();
}

TEST(RendererSessionTest, TheTerminalShowsVideoMemoryAfterEveryFrame) {
  using Editing = SessionCase::Editing;
  const SessionCase cases[] = {
      {"xterm-256color", Editing::kAsTheEntrySays},
      {"xterm-256color", Editing::kNone},
      {"xterm-256color", Editing::kNoBackgroundErase},
      {"tmux-256color", Editing::kAsTheEntrySays},
      {"tmux-256color", Editing::kErasesAnyway},
      {"tmux-256color", Editing::kBackgroundErase},
      {"screen", Editing::kAsTheEntrySays},
      {"linux", Editing::kAsTheEntrySays},
      {"linux", Editing::kNoBackgroundErase},
      {"vt100", Editing::kAsTheEntrySays},
      {"vt100", Editing::kNone},
      {"xterm-256color", Editing::kAsTheEntrySays, true},
      {"xterm-256color", Editing::kNoBackgroundErase, true},
      {"tmux-256color", Editing::kAsTheEntrySays, true},
      {"screen", Editing::kAsTheEntrySays, true},
      {"linux", Editing::kAsTheEntrySays, true},
      {"vt100", Editing::kAsTheEntrySays, true},
  };
  // The first message has exactly 64 characters and so ends itself; the other two, of 17
  // characters and 1, are ended by ENTER.
  for (const std::string& message : {std::string("Night shift: check the boiler, water the plants, lock the doors."),
                                     std::string("Odd length, five."), std::string("Q")}) {
    for (const SessionCase& c : cases) {
      // The editing mode shows as its number in the enumeration: case 3 is kNoBackgroundErase.
      SCOPED_TRACE(std::string(c.terminal) + " case " + std::to_string(static_cast<int>(c.editing)) +
                   (c.seven_bit ? ", seven bits" : "") + ", message of " + std::to_string(message.size()));
      RunScriptedSession(c, message);
      if (HasFailure()) return;
    }
  }
}

TEST(RendererSessionTest, TheEditingOperationsSendFewerBytes) {
  const std::string message = "Night shift: check the boiler, water the plants, lock the doors.";
  using Editing = SessionCase::Editing;
  for (const char* terminal : {"xterm-256color", "tmux-256color"}) {
    for (bool seven_bit : {false, true}) {
      const std::size_t with = RunScriptedSession({terminal, Editing::kAsTheEntrySays, seven_bit}, message);
      const std::size_t without = RunScriptedSession({terminal, Editing::kNone, seven_bit}, message);
      // The operations must save more than half of the bytes: 40000 against 100000 passes, 50000
      // does not. Both runs play the same keys and message, so their totals can be compared.
      EXPECT_LT(with * 2, without) << terminal << (seven_bit ? ", seven bits: " : ": ") << with << " against "
                                   << without;
    }
  }
}

}  // namespace
}  // namespace jotbox
