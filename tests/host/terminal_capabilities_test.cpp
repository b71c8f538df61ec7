#include "host/terminal_capabilities.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <unistd.h>

namespace jotbox {
namespace {

TerminalCapabilities Load(const char* type) {
  std::string problem;
  std::optional<TerminalCapabilities> capabilities = LoadTerminalCapabilities(type, STDOUT_FILENO, problem);
  EXPECT_TRUE(capabilities.has_value()) << problem;
  return capabilities.value_or(TerminalCapabilities{});
}

bool HasKey(const TerminalCapabilities& capabilities, const std::string& bytes, std::uint8_t scan_code) {
  return std::any_of(capabilities.key_strings.begin(), capabilities.key_strings.end(),
                     [&](const KeyString& key) { return key.bytes == bytes && key.event == ExtendedKey(scan_code); });
}

TEST(TerminalCapabilitiesTest, XtermHasColoursShapesAndItsKeys) {
  const TerminalCapabilities xterm = Load("xterm-256color");
  EXPECT_EQ(xterm.colour_count, 256);
  EXPECT_EQ(xterm.cursor_underline, "\x1b[3 q");
  EXPECT_EQ(xterm.cursor_block, "\x1b[1 q");
  EXPECT_EQ(xterm.cursor_default, "\x1b[0 q");  // the terminal's own default, not Se's fixed shape
  EXPECT_TRUE(xterm.alternate_screen_on.starts_with("\x1b[?1049h")) << xterm.alternate_screen_on;
  EXPECT_TRUE(xterm.alternate_screen_off.starts_with("\x1b[?1049l")) << xterm.alternate_screen_off;
  EXPECT_EQ(xterm.cursor_hide, "\x1b[?25l");
  EXPECT_EQ(xterm.bell_bytes, "\a");
  EXPECT_TRUE(HasKey(xterm, "\x1bOP", scan::kF1));
  EXPECT_TRUE(HasKey(xterm, "\x1bOA", scan::kUp));
  EXPECT_TRUE(HasKey(xterm, "\x1b[1;5D", scan::kCtrlLeft));  // kLFT5, an extended name
  EXPECT_TRUE(HasKey(xterm, "\x1b[1;5F", scan::kCtrlEnd));
  EXPECT_TRUE(HasKey(xterm, "\x1b[Z", scan::kShiftTab));
}

TEST(TerminalCapabilitiesTest, ScreenLacksCtrlLeftButTheDecoderKnowsIt) {
  const TerminalCapabilities screen = Load("screen");
  EXPECT_EQ(screen.colour_count, 8);
  EXPECT_TRUE(screen.cursor_block.empty());
  EXPECT_FALSE(HasKey(screen, "\x1b[1;5D", scan::kCtrlLeft));
  KeyDecoder decoder(screen.key_strings);
  const std::vector<KeyEvent> events = decoder.Feed("\x1b[1;5D\x1bOA", MonoTime{});
  EXPECT_EQ(events, (std::vector<KeyEvent>{ExtendedKey(scan::kCtrlLeft), ExtendedKey(scan::kUp)}));
}

TEST(TerminalCapabilitiesTest, CursorShapesFromSetAndReset) {
  struct Case {
    const char* set_shape;
    const char* reset_shape;
    CursorShapes shapes;
  };
  const Case cases[] = {
      // With Ss the reset is the terminal's own default (0), not Se's fixed shape.
      {"\x1b[%p1%d q", "\x1b[2 q", {"\x1b[3 q", "\x1b[1 q", "\x1b[0 q"}},
      {"\x1b[%p1%d q", nullptr, {"\x1b[3 q", "\x1b[1 q", "\x1b[0 q"}},
      {"\x1b[%p1%d q$<2>", "\x1b[2 q$<2>", {"\x1b[3 q", "\x1b[1 q", "\x1b[0 q"}},
      {nullptr, nullptr, {}},
      {nullptr, "\x1b[2 q", {"", "", "\x1b[2 q"}},
      // Malformed: a number formatted as a string would be read as a pointer.
      {"\x1b[%p1%s q", nullptr, {}},
      {"\x1b[%p1%:-3s q", "\x1b[%p1%l q", {}},
      {"\x1b[%p1%d q", "%s", {"\x1b[3 q", "\x1b[1 q", "\x1b[0 q"}},
      {"100%% %p1%d", nullptr, {"100% 3", "100% 1", "100% 0"}},
  };
  for (const Case& c : cases) {
    const CursorShapes shapes = ReadCursorShapes(c.set_shape, c.reset_shape);
    const std::string what = ::testing::PrintToString(c.set_shape ? c.set_shape : "-") + " " +
                             ::testing::PrintToString(c.reset_shape ? c.reset_shape : "-");
    EXPECT_EQ(shapes.underline, c.shapes.underline) << what;
    EXPECT_EQ(shapes.block, c.shapes.block) << what;
    EXPECT_EQ(shapes.reset, c.shapes.reset) << what;
  }
}

TEST(TerminalCapabilitiesTest, TmuxResetsTheCursorToTheTerminalsDefault) {
  const TerminalCapabilities tmux = Load("tmux-256color");
  EXPECT_EQ(tmux.cursor_block, "\x1b[1 q");
  EXPECT_EQ(tmux.cursor_default, "\x1b[0 q");
}

TEST(TerminalCapabilitiesTest, OnlyXtermIsAskedToSendEscapeForAlt) {
  const TerminalCapabilities xterm = Load("xterm-256color");
  EXPECT_EQ(xterm.meta_sends_escape_on, "\x1b[?1036s\x1b[?1036h");  // the user's setting saved first
  EXPECT_EQ(xterm.meta_sends_escape_off, "\x1b[?1036r");            // and put back
  EXPECT_EQ(Load("xterm").meta_sends_escape_on, "\x1b[?1036s\x1b[?1036h");
  for (const char* type : {"screen", "tmux-256color", "linux"}) {
    const TerminalCapabilities other = Load(type);
    EXPECT_EQ(other.meta_sends_escape_on, "") << type;
    EXPECT_EQ(other.meta_sends_escape_off, "") << type;
  }
}

TEST(TerminalCapabilitiesTest, AnUnknownTypeSaysSo) {
  std::string problem;
  EXPECT_FALSE(LoadTerminalCapabilities("no-such-terminal-type", STDOUT_FILENO, problem).has_value());
  EXPECT_NE(problem.find("no-such-terminal-type"), std::string::npos) << problem;
}

TEST(TerminalCapabilitiesTest, ATerminalThatCannotMoveTheCursorIsRefused) {
  std::string problem;
  EXPECT_FALSE(LoadTerminalCapabilities("dumb", STDOUT_FILENO, problem).has_value());
  EXPECT_NE(problem.find("cannot move the cursor"), std::string::npos) << problem;
}

TEST(TerminalCapabilitiesTest, DisplayKind) {
  struct Case {
    int colours;
    const char* no_color;
    DisplayKind kind;
  };
  const Case cases[] = {
      {256, nullptr, DisplayKind::kColour},   {8, nullptr, DisplayKind::kColour},
      {8, "", DisplayKind::kColour},          {256, "1", DisplayKind::kMonochrome},
      {2, nullptr, DisplayKind::kMonochrome}, {0, nullptr, DisplayKind::kMonochrome},
  };
  for (const Case& c : cases) {
    TerminalCapabilities capabilities;
    capabilities.colour_count = c.colours;
    EXPECT_EQ(ChooseDisplayKind(capabilities, c.no_color), c.kind)
        << c.colours << " " << (c.no_color ? c.no_color : "-");
  }
}

TEST(TerminalCapabilitiesTest, TheCursorMovesAreTheOnesTheEntryLists) {
  struct Case {
    const char* type;
    bool column;
  };
  for (const Case c : {Case{"vt100", false}, Case{"linux", true}, Case{"screen", true}, Case{"xterm-256color", true},
                       Case{"tmux-256color", true}}) {
    const CursorMoves moves = RenderOptionsFor(Load(c.type), DisplayKind::kColour).moves;
    EXPECT_EQ(moves.column, c.column) << c.type;
    EXPECT_TRUE(moves.forward && moves.back && moves.return_to_first_column) << c.type;
  }
}

TEST(TerminalCapabilitiesTest, RenderOptionsFollowTheTerminal) {
  TerminalCapabilities capabilities = Load("xterm-256color");
  RenderOptions options = RenderOptionsFor(capabilities, DisplayKind::kColour);
  EXPECT_TRUE(options.bright_colours);
  EXPECT_FALSE(options.monochrome);
  EXPECT_EQ(options.block_cursor, "\x1b[1 q");
  capabilities.colour_count = 8;
  options = RenderOptionsFor(capabilities, DisplayKind::kMonochrome);
  EXPECT_FALSE(options.bright_colours);
  EXPECT_TRUE(options.monochrome);
}

}  // namespace
}  // namespace jotbox
