// The tests' terminal: what the strict screen refuses (a refusal it lost
// would let a renderer fault through) and what the lenient one takes.
#include "support/ansi_screen.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace jotbox::testing {
namespace {

struct Refusal {
  const char* what;
  std::string bytes;  // after the cursor is put on row 5, column 10
  // Matched as a part of the failure's text, so a fragment is enough.
  const char* failure;
};

TEST(AnsiScreenTest, AStrictScreenRefusesWhatTheRendererMayNotSendALenientOneTakesIt) {
  // Row 5, column 10 lies away from the top, the bottom and the right margin: 75 to the right of
  // it is column 85 of 80. In the write past the margin, a fills column 80 and b has no place
  // left. 0xC3 opens a two-byte character that "(" cannot complete.
  const Refusal refusals[] = {
      {"bell", "\a", "control byte 7"},
      {"line feed away from the bottom", "\n", "line feed away from the bottom"},
      {"reverse index away from the top", "\x1bM", "reverse index away from the top"},
      {"escape without CSI", "\x1b=", "ESC without ["},
      {"query", "\x1b[>c", "unknown sequence"},
      {"unknown final byte", "\x1b[5t", "unknown sequence ending in t"},
      {"unknown SGR", "\x1b[38;5;1m", "unknown SGR parameter 38"},
      {"move off the screen", "\x1b[75C", "cursor moved off the screen"},
      {"write past the margin", "\x1b[5;80Hab", "past the right margin"},
      {"sequence cut off", "\x1b[5", "cut off"},
      {"broken UTF-8", "\xC3(", "broken UTF-8"},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.what);
    AnsiScreen strict;
    strict.Feed("\x1b[5;10H");
    // Passes only when exactly one nonfatal failure with this text comes. The cursor move stays
    // outside, so a failure there counts against the test.
    EXPECT_NONFATAL_FAILURE(strict.Feed(r.bytes), r.failure);
    AnsiScreen lenient = AnsiScreen::Lenient();
    lenient.Feed("\x1b[5;10H");
    lenient.Feed(r.bytes);  // no failure
  }
}

TEST(AnsiScreenTest, AStrictScreenTakesOnlyTheMovesTheEntryLists) {
  CursorMoves moves;
  moves.column = false;
  moves.return_to_first_column = false;
  AnsiScreen screen;
  screen.ListMoves(moves);
  EXPECT_NONFATAL_FAILURE(screen.Feed("\x1b[5G"), "no column move");
  EXPECT_NONFATAL_FAILURE(screen.Feed("\r"), "no cr");
  // Columns count from 1: four right is 5, two left is 3. Relative moves are still taken.
  screen.Feed("\x1b[4C\x1b[2D");
  EXPECT_EQ(screen.cursor_column(), 3);
}

TEST(AnsiScreenTest, ALenientScreenWrapsCompletesSplitInputAndRecordsWhatItWasSent) {
  AnsiScreen screen = AnsiScreen::Lenient();
  // a and b fill columns 79 and 80, c lands at the start of row 3.
  screen.Feed("\x1b[?1049h\x1b[2;79Habc\x1b");  // wraps after column 80; the ESC waits for the rest
  screen.Feed("[?25l\xE2\x94");
  screen.Feed("\x80\a");
  EXPECT_EQ(screen.RowText(2).substr(78), "ab");
  // Four bytes: c takes one and the line character, split over two feeds, three.
  EXPECT_EQ(screen.RowText(3).substr(0, 4), "c─");
  EXPECT_TRUE(screen.Shows("c─"));
  EXPECT_TRUE(screen.alternate_screen());
  EXPECT_FALSE(screen.cursor_visible());
  // The sequence split after its ESC is recorded once and whole.
  EXPECT_EQ(screen.sequences(), (std::vector<std::string>{"\x1b[?1049h", "\x1b[2;79H", "\x1b[?25l"}));
  EXPECT_EQ(screen.bare_controls(), std::vector<std::uint8_t>{7});
}

}  // namespace
}  // namespace jotbox::testing
