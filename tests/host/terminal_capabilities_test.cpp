/*
 * Checks how a terminal type's name becomes a TerminalCapabilities, and how the strings, keys,
 * colour count and cursor moves in it decide what is sent and drawn. Some tests load real entries
 * by name, so their results depend on the terminal descriptions where they run. Others fill a
 * TerminalCapabilities by hand, which lets them try absent and malformed strings that an installed
 * entry would hardly have. The last one mixes both: it loads an entry and then changes single
 * fields, so that each change in the look has one cause.
 */
#include "host/terminal_capabilities.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <unistd.h>

#include "host/renderer.h"

namespace jotbox {
namespace {

// A failed load is recorded with its problem text but does not stop the test, because a fatal
// assertion cannot be used in a function that returns a value. The caller then goes on with
// default capabilities.
TerminalCapabilities Load(const char* type) {
  std::string problem;
  std::optional<TerminalCapabilities> capabilities = LoadTerminalCapabilities(type, STDOUT_FILENO, problem);
  EXPECT_TRUE(capabilities.has_value()) << problem;
  return capabilities.value_or(TerminalCapabilities{});
}

// Bytes and event must match in the same entry, so a sequence bound to a different key does not
// count. The event is built from the scan code alone, as an extended key.
bool HasKey(const TerminalCapabilities& capabilities, const std::string& bytes, std::uint8_t scan_code) {
  return std::any_of(capabilities.key_strings.begin(), capabilities.key_strings.end(),
                     [&](const KeyString& key) { return key.bytes == bytes && key.event == ExtendedKey(scan_code); });
}

TEST(TerminalCapabilitiesTest, XtermHasColoursShapesAndItsKeys) {
  const TerminalCapabilities xterm = Load("xterm-256color");
  EXPECT_EQ(xterm.colour_count, 256);
  EXPECT_EQ(CursorShapeString(xterm, CursorShape::kUnderline), "\x1b[3 q");
  EXPECT_EQ(CursorShapeString(xterm, CursorShape::kBlock), "\x1b[1 q");
  // The terminal's own default, not Se's fixed shape.
  EXPECT_EQ(CursorShapeString(xterm, CursorShape::kDefault), "\x1b[0 q");
  // Only the start is compared, since an entry may send more after switching to the alternate
  // screen.
  EXPECT_TRUE(xterm["smcup"].starts_with("\x1b[?1049h")) << xterm["smcup"];
  EXPECT_TRUE(xterm["rmcup"].starts_with("\x1b[?1049l")) << xterm["rmcup"];
  EXPECT_EQ(xterm["civis"], "\x1b[?25l");
  EXPECT_EQ(xterm["bel"], "\a");
  EXPECT_TRUE(HasKey(xterm, "\x1bOP", scan::kF1));
  EXPECT_TRUE(HasKey(xterm, "\x1bOA", scan::kUp));
  EXPECT_TRUE(HasKey(xterm, "\x1b[1;5D", scan::kCtrlLeft));  // kLFT5, an extended name
  EXPECT_TRUE(HasKey(xterm, "\x1b[1;5F", scan::kCtrlEnd));
  EXPECT_TRUE(HasKey(xterm, "\x1b[Z", scan::kShiftTab));
}

TEST(TerminalCapabilitiesTest, ScreenLacksCtrlLeftButTheDecoderKnowsIt) {
  const TerminalCapabilities screen = Load("screen");
  EXPECT_EQ(screen.colour_count, 8);
  EXPECT_TRUE(CursorShapeString(screen, CursorShape::kBlock).empty());
  EXPECT_FALSE(HasKey(screen, "\x1b[1;5D", scan::kCtrlLeft));
  // The decoder gets just the entry's own keys, which were shown above to lack Ctrl-Left. It must
  // still recognise that sequence, and must split the two sequences that arrive in one piece.
  KeyDecoder decoder(screen.key_strings);
  const std::vector<KeyEvent> events = decoder.Feed("\x1b[1;5D\x1bOA", MonoTime{});
  EXPECT_EQ(events, (std::vector<KeyEvent>{ExtendedKey(scan::kCtrlLeft), ExtendedKey(scan::kUp)}));
}

TEST(TerminalCapabilitiesTest, CursorShapesFromSetAndReset) {
  struct Shapes {
    std::string underline;
    std::string block;
    std::string reset;
  };
  // A null string stands for a capability the entry does not have.
  struct Case {
    const char* set_shape;
    const char* reset_shape;
    Shapes shapes;
  };
  // The shape is the parameter of Ss: 3 for the underline, 1 for the block, 0 for the reset, so
  // "\x1b[%p1%d q" gives "\x1b[3 q" for the underline. Padding such as $<2> is dropped and %%
  // becomes a single percent sign. Without Ss, Se serves for the reset alone and the two shapes
  // stay empty. A malformed Se does no harm beside a good Ss, because the reset comes from Ss.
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
    TerminalCapabilities terminal;
    // A null pointer must not be made into a string, so an absent capability is stored as an empty
    // one.
    terminal["Ss"] = c.set_shape ? c.set_shape : "";
    terminal["Se"] = c.reset_shape ? c.reset_shape : "";
    const std::string what = ::testing::PrintToString(c.set_shape ? c.set_shape : "-") + " " +
                             ::testing::PrintToString(c.reset_shape ? c.reset_shape : "-");
    EXPECT_EQ(CursorShapeString(terminal, CursorShape::kUnderline), c.shapes.underline) << what;
    EXPECT_EQ(CursorShapeString(terminal, CursorShape::kBlock), c.shapes.block) << what;
    EXPECT_EQ(CursorShapeString(terminal, CursorShape::kDefault), c.shapes.reset) << what;
  }
}

TEST(TerminalCapabilitiesTest, ACountedOperationIsTheShorterOfTheOneStepRepeatedAndTheCounted) {
  struct Case {
    const char* one_step;
    const char* counted;
    int count;
    const char* operation;
  };
  // Length in bytes decides. Three line feeds take 3 bytes against 4 for "\x1b[3S", so they are
  // repeated; five would take 5 bytes, so "\x1b[5S" wins. For a single delete, "\x1b[P" is 3 bytes
  // and "\x1b[1P" is 4. When one of the two strings is absent the other is used whatever its
  // length, and with neither the result is empty.
  const Case cases[] = {
      {"\x1b[P", "\x1b[%p1%dP", 1, "\x1b[P"},
      {"\x1b[P", "\x1b[%p1%dP", 2, "\x1b[2P"},
      {"", "\x1b[%p1%dP", 1, "\x1b[1P"},
      {"\n", "", 3, "\n\n\n"},
      {"\n", "\x1b[%p1%dS", 3, "\n\n\n"},
      {"\n", "\x1b[%p1%dS", 5, "\x1b[5S"},
      {"", "\x1b[%p1%dM$<5>", 4, "\x1b[4M"},      // padding dropped
      {"\x1bM", "\x1b[%p1%sT", 2, "\x1bM\x1bM"},  // a counted one that takes a string is not used
      {"", "", 1, ""},
  };
  for (const Case& c : cases) {
    TerminalCapabilities terminal;
    // The function is told which names to look up, so these two serve as slots for the scrolling
    // and line-deleting strings as well.
    terminal["dch1"] = c.one_step;
    terminal["dch"] = c.counted;
    EXPECT_EQ(CountedOperation(terminal, "dch1", "dch", c.count), c.operation)
        << ::testing::PrintToString(c.one_step) << " " << ::testing::PrintToString(c.counted) << " " << c.count;
  }
}

TEST(TerminalCapabilitiesTest, TmuxResetsTheCursorToTheTerminalsDefault) {
  const TerminalCapabilities tmux = Load("tmux-256color");
  EXPECT_EQ(CursorShapeString(tmux, CursorShape::kBlock), "\x1b[1 q");
  EXPECT_EQ(CursorShapeString(tmux, CursorShape::kDefault), "\x1b[0 q");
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
  // Unlike the made-up name above, this type is normally known; it is refused for what its entry
  // lacks, and the problem text must give that reason.
  EXPECT_FALSE(LoadTerminalCapabilities("dumb", STDOUT_FILENO, problem).has_value());
  EXPECT_NE(problem.find("cannot move the cursor"), std::string::npos) << problem;
}

TEST(TerminalCapabilitiesTest, DisplayKind) {
  struct Case {
    int colours;
    const char* no_color;
    DisplayKind kind;
  };
  // NO_COLOR counts only when it is not empty: "" leaves 8 colours in use, while "1" forces
  // monochrome even with 256. Without it the colour count decides, and 2 or 0 colours are too few.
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
  // Of these types only vt100 is expected to lack the direct move to a column. The relative moves
  // and the return to the first column are required of all five.
  for (const Case c : {Case{"vt100", false}, Case{"linux", true}, Case{"screen", true}, Case{"xterm-256color", true},
                       Case{"tmux-256color", true}}) {
    const CursorMoves moves = Load(c.type).cursor_moves;
    EXPECT_EQ(moves.column, c.column) << c.type;
    EXPECT_TRUE(moves.forward && moves.back && moves.return_to_first_column) << c.type;
  }
}

TEST(TerminalCapabilitiesTest, TheDrawingFollowsTheTerminal) {
  TerminalCapabilities capabilities = Load("xterm-256color");
  // Bright white: colour 15 with 256 colours, bold with 8, bold and no
  // colour in monochrome.
  EXPECT_EQ(LookOf(0x0F, DisplayKind::kColour, capabilities.colour_count), (CellLook{15, 0}));
  // The low four bits of attribute 0x0F are foreground 15, which is 7 plus the bright bit 8. With
  // only 8 colours there is no colour 15, so 7 is kept and bold stands for the bright bit.
  capabilities.colour_count = 8;
  CellLook bold{7, 0};
  bold.bold = true;
  EXPECT_EQ(LookOf(0x0F, DisplayKind::kColour, capabilities.colour_count), bold);
  CellLook monochrome_bold;
  monochrome_bold.bold = true;
  // The colour count is still 8 here, so it is the display kind alone that removes the colour.
  EXPECT_EQ(LookOf(0x0F, DisplayKind::kMonochrome, capabilities.colour_count), monochrome_bold);
  // The line-drawing set only where the locale is not UTF-8.
  EXPECT_FALSE(LineDrawingOf(capabilities).has_value());
  capabilities.utf8 = false;
  // This has to be fatal, because the next line dereferences the result.
  ASSERT_TRUE(LineDrawingOf(capabilities).has_value());
  EXPECT_EQ(LineDrawingOf(capabilities)->on, capabilities["smacs"]);
}

}  // namespace
}  // namespace jotbox
