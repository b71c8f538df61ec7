/*
 * Runs a Console against a scripted TestHost and checks how keys, clicks and timed waits come
 * through, along with a few screen, tune and printer statements. Tests put keys into the host at
 * once with Type or TypeKeys, or at a later moment with AddKeyAt, and read them back through the
 * console. The host has its own clock, which moves on while the console waits, so exact end times
 * can be demanded and sleeps counted. Tick arithmetic is checked both through WaitTicks and
 * directly.
 */
#include <gtest/gtest.h>

#include "console/device/console.h"
#include "console/device/program_end.h"
#include "support/test_host.h"

namespace jotbox {
namespace {

using namespace std::chrono_literals;
using testing::ScriptExhausted;
using testing::TestHost;

class KeyboardTest : public ::testing::Test {
 protected:
  TestHost host;
  // Declared after the host because it is built from it; members are constructed in this order.
  Console console{host};
};

TEST_F(KeyboardTest, PeekKeyLeavesTheKeyWaiting) {
  EXPECT_EQ(console.PeekKey(), 0);
  host.Type("a");
  EXPECT_EQ(console.PeekKey(), 97);
  EXPECT_EQ(console.PeekKey(), 97);
  console.FlushKeyboard();
  EXPECT_EQ(console.PeekKey(), 0);
}

// Ordinary keys give their character code, extended keys the negated scan code: F1 is -59, Down is
// -80. Each read takes one event off, so the next peek sees the one behind it.
TEST_F(KeyboardTest, KeyCodesOfOrdinaryAndExtendedKeys) {
  host.TypeKeys({key::kF1, key::kEnter, key::kEscape, key::kDown});
  EXPECT_EQ(console.PeekKey(), -59);
  EXPECT_EQ(KeyCodeOf(console.ReadKeyEvent()), -59);
  EXPECT_EQ(console.PeekKey(), 13);
  console.ReadKeyEvent();
  EXPECT_EQ(console.PeekKey(), 27);
  console.ReadKeyEvent();
  EXPECT_EQ(console.PeekKey(), -80);
}

// A double click counts only on the screen that took its first press.
TEST_F(KeyboardTest, ADoubleClickIsGivenOnlyAfterItsClickOnTheSameScreen) {
  const KeyEvent click = MouseEvent(KeyKind::kClick, 5, 16);
  const KeyEvent twice = MouseEvent(KeyKind::kDoubleClick, 5, 16);
  const KeyEvent elsewhere = MouseEvent(KeyKind::kDoubleClick, 6, 16);
  struct Case {
    const char* name;
    bool clear_between;
    KeyEvent second;
    bool given;
  };
  const Case cases[] = {
      {"SameCellSameScreen", false, twice, true},
      {"SameCellAfterTheScreenWasCleared", true, twice, false},
      {"AnotherCell", false, elsewhere, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts a new screen, so a click from the round before cannot pair with this round's double
    // click.
    console.ClearScreen();
    host.Type(click);
    EXPECT_EQ(console.ReadKeyEvent(), click);
    if (c.clear_between) console.ClearScreen();
    host.Type(c.second);
    // Stands behind the double click so that the read still has a key to return when the double
    // click is dropped.
    host.Type("k");
    EXPECT_EQ(console.ReadKeyEvent(), c.given ? c.second : CharacterKey('k'));
    // Where the double click was given, the 'k' is still waiting and would be read in the next
    // round.
    console.FlushKeyboard();
  }
}

// PeekKey also gives 0 for such an event, so a 0 from it does not prove that the queue is empty;
// KeysWaiting does tell the two apart.
TEST_F(KeyboardTest, AnEventWithBothCodesZeroGivesNoKeyAndStays) {
  host.Type(KeyEvent{0, 0});
  EXPECT_EQ(console.PeekKey(), 0);
  EXPECT_EQ(console.KeysWaiting(), 1u);
}

TEST_F(KeyboardTest, AwaitKeyDropsTypedAheadKeysAndWaitsForANewOne) {
  host.Type("abc");
  host.AddKeyAt(host.Now() + 2s, CharacterKey('d'));
  const MonoTime start = host.Now();
  EXPECT_EQ(console.AwaitKey(), 'd');
  // The full two seconds pass, which shows that none of the keys typed ahead ended the wait.
  EXPECT_EQ(host.Now() - start, 2s);
  EXPECT_EQ(console.PeekKey(), 0);
}

// Keys the host holds when AwaitKey starts were pressed before it.
class CountingDiscardsHost : public TestHost {
 public:
  // Only counts and does not call the base class, so the test sees the request itself and not its
  // effect.
  void DiscardPendingKeys() override { ++discards; }
  int discards = 0;
};

TEST(AwaitKeyTest, DropsWhatTheHostStillHoldsToo) {
  CountingDiscardsHost host;
  Console console(host);
  host.AddKeyAt(host.Now() + 1s, CharacterKey('n'));
  EXPECT_EQ(console.AwaitKey(), 'n');
  EXPECT_EQ(host.discards, 1);
}

TEST_F(KeyboardTest, ReadKeyEventSleepsInsteadOfSpinning) {
  host.AddKeyAt(host.Now() + 10s, ExtendedKey(scan::kF3));
  EXPECT_EQ(console.ReadKeyEvent(), ExtendedKey(scan::kF3));
  // A wait of ten seconds may take two sleeps at most, so the console has to sleep until something
  // is due and cannot poll in short steps.
  EXPECT_LE(host.sleep_count(), 2);
  EXPECT_GE(host.present_count(), 1);  // the screen is shown before the wait
}

// A read with no key in the script would block for good; the host throws instead, so a mistaken
// wait fails a test and does not hang it.
TEST_F(KeyboardTest, AWaitWithNoKeyEverComingEndsTheScript) { EXPECT_THROW(console.ReadKeyEvent(), ScriptExhausted); }

TEST_F(KeyboardTest, InKeyGivesOneOrTwoCharacters) {
  host.TypeKeys({'x', key::kF4});
  EXPECT_EQ(console.InKey(), "x");
  // An extended key comes as a zero byte and its scan code, here 62, which is '>'. The length is
  // given because a plain literal would end at the zero byte.
  EXPECT_EQ(console.InKey(), std::string("\0>", 2));
  EXPECT_EQ(console.InKey(), "");
}

TEST_F(KeyboardTest, WaitTicksOfZeroOrLessReturnsAtOnce) {
  const MonoTime start = host.Now();
  console.WaitTicks(0);
  console.WaitTicks(-5);
  EXPECT_EQ(host.Now(), start);
  EXPECT_EQ(host.sleep_count(), 0);
}

// The test host's clock starts at 1 s, inside tick 18 (ticks are 65536
// periods of the 1,193,182 Hz timer); each boundary is the first nanosecond
// at or after n * 65536 / 1193182 s.
TEST_F(KeyboardTest, WaitTicksEndsAtTheNextTickBoundaries) {
  ASSERT_EQ(host.Now(), MonoTime(1'000'000'000));
  // Waiting counts boundaries, not whole periods: 1 s lies inside tick 18, so one tick ends after
  // only about 43.6 ms, at the start of tick 19.
  console.WaitTicks(1);
  EXPECT_EQ(host.Now(), MonoTime(1'043'582'622));  // tick 19
  // Starts exactly on the boundary of tick 19, which already counts as tick 19, so three ticks end
  // at 22. A boundary rounded down would still lie in tick 18 and end the wait one tick early.
  console.WaitTicks(3);
  EXPECT_EQ(host.Now(), MonoTime(1'208'358'826));  // tick 22
}

TEST_F(KeyboardTest, AKeyDuringWaitTicksDoesNotEndIt) {
  host.AddKeyAt(host.Now() + 10ms, CharacterKey('k'));
  console.WaitTicks(3);
  EXPECT_EQ(host.Now(), MonoTime(1'153'433'425));  // tick 21
  EXPECT_EQ(console.PeekKey(), 'k');
}

TEST(TickTest, TheTickIsAbout54_93Milliseconds) {
  // Measured over 1000 ticks, so that the rounding of a single boundary to whole nanoseconds
  // shrinks to a thousandth in the result.
  const MonoTime period = TickBoundaryTime(1000) - TickBoundaryTime(0);
  EXPECT_NEAR(static_cast<double>(period.count()) / 1000.0, 65536.0 / 1193182.0 * 1e9, 1.0);
}

TEST(TickTest, BoundariesAndIndicesAtLiteralTimes) {
  struct Case {
    std::int64_t tick;
    std::int64_t boundary_ns;
  };
  const Case cases[] = {
      {0, 0},
      {1, 54'925'402},  // 54,925,401.15 ns rounded up
      {3, 164'776'204},
      {19, 1'043'582'622},
      {1000, 54'925'401'155},
      {1'193'182, 65'536'000'000'000},  // exactly 65536 s: no rounding
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tick);
    EXPECT_EQ(TickBoundaryTime(c.tick), MonoTime(c.boundary_ns));
    // A boundary belongs to the tick it starts, and the nanosecond before it to the previous one.
    // This holds only because boundaries are rounded up.
    EXPECT_EQ(TickIndexAt(MonoTime(c.boundary_ns)), c.tick);
    if (c.tick > 0) {
      EXPECT_EQ(TickIndexAt(MonoTime(c.boundary_ns - 1)), c.tick - 1);
    }
  }
  EXPECT_EQ(TickIndexAt(MonoTime(1'000'000'000)), 18);
}

TEST_F(KeyboardTest, WaitForKeyForEndsOnAKeyOrTheTimeout) {
  // With a timeout the absence of any key is a normal result, not the end of the script.
  EXPECT_FALSE(console.WaitForKeyFor(3200ms));
  host.AddKeyAt(host.Now() + 1s, CharacterKey('q'));
  const MonoTime start = host.Now();
  EXPECT_TRUE(console.WaitForKeyFor(3200ms));
  EXPECT_EQ(host.Now() - start, 1s);
}

TEST(DisplayKindTest, IsTheHostsDisplayKind) {
  TestHost colour(DisplayKind::kColour);
  TestHost mono(DisplayKind::kMonochrome);
  Console c(colour), m(mono);
  EXPECT_FALSE(c.IsMonochrome());
  EXPECT_TRUE(m.IsMonochrome());
}

// --- Statements ------------------------------------------------------------------

TEST_F(KeyboardTest, ClearScreenBlanksEveryCellAndHomesTheCursor) {
  // Leaves text, a colour and a moved cursor behind, so the clear has something to undo.
  console.PrintAt("junk", 12, 12, 0x4F);
  console.LocateCursor(12, 12);
  console.ClearScreen();
  for (const Cell& cell : console.video()) ASSERT_EQ(cell, (Cell{32, 7}));
  EXPECT_EQ(console.CursorRow(), 1);
  EXPECT_EQ(console.CursorColumn(), 1);
}

TEST_F(KeyboardTest, PrintLineWrapsAndScrollsRows1To24Only) {
  console.PrintAt("status", 25, 1, 0x70);
  console.ClearScreen();
  // Has to be printed after the clear, which blanks row 25 too.
  console.PrintAt("status", 25, 1, 0x70);
  for (int i = 1; i <= 24; ++i) console.PrintLine("line " + std::to_string(i));
  EXPECT_EQ(console.CursorRow(), 24);  // the 24th new line scrolled once
  EXPECT_EQ(testing::RowText(console.video(), 1, 1, 6), "line 2");
  EXPECT_EQ(testing::RowText(console.video(), 23, 1, 7), "line 24");
  EXPECT_EQ(testing::RowText(console.video(), 25, 1, 6), "status");
  console.ClearScreen();
  // 1040 characters are exactly 13 rows of 80. The wrap after column 80 and the end of the line
  // together make one new line, so the cursor stands on row 14 and not on 15.
  console.PrintLine(std::string(1040, 'n'));
  EXPECT_EQ(testing::RowText(console.video(), 13), std::string(80, 'n'));
  EXPECT_EQ(testing::RowText(console.video(), 14), std::string(80, ' '));
  EXPECT_EQ(console.CursorRow(), 14);
  EXPECT_EQ(console.CursorColumn(), 1);
}

TEST_F(KeyboardTest, PlaySoundsTheTuneThroughTheHost) {
  console.Play("L16O3EC");
  ASSERT_EQ(host.tunes().size(), 1u);
  // Two notes, E and C; the length and octave settings before them add no entries.
  EXPECT_EQ(host.tunes()[0].size(), 2u);
}

TEST_F(KeyboardTest, APrinterFailureEndsTheProgramNamingIt) {
  host.FailPrinter("lp: no default destination");
  try {
    console.PrintOnPrinter("text");
    // Reached only if the printer failure did not throw.
    FAIL() << "no program end";
  } catch (const ProgramEnd& end) {
    EXPECT_NE(end.exit_status, 0);
    EXPECT_NE(end.message.find("no default destination"), std::string::npos);
  }
}

}  // namespace
}  // namespace jotbox
