#include "notes/browser.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "console/device/console.h"
#include "console/device/program_end.h"
#include "console/files/file_services.h"
#include "host/posix_file_system.h"
#include "support/failing_file_system.h"
#include "support/file_test_support.h"
#include "support/interfering_file_system.h"
#include "support/test_host.h"
#include "widgets/pick_list.h"

namespace jotbox {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::CompareWithGolden;
using testing::RowText;
using testing::ScreenDump;
using testing::ScriptExhausted;
using testing::TestHost;

constexpr std::int16_t kMarqueeColor = 0x1E;
constexpr std::int16_t kBoxColor = 0x1B;
constexpr std::int16_t kKeyColor = 0x4F;
constexpr std::uint8_t kHighlightAttribute = kKeyColor;

// The list's entries stand in rows 6 to 15 from column 21: the mark, a blank,
// then the name field from column 23.
constexpr int kFirstEntryRow = 6;
constexpr int kMarkColumn = 21;
constexpr int kNameColumn = 23;

std::string Byte(int code) { return std::string(1, static_cast<char>(code)); }

std::string Repeat(int code, int count) {
  return std::string(static_cast<std::size_t>(count), static_cast<char>(code));
}

// 1040 characters as the composer stores its screen, then CR LF.
std::string ComposerNote(const std::string& line1, const std::string& line2) {
  std::string text(1040, ' ');
  auto put = [&](int offset, const std::string& s) { std::copy(s.begin(), s.end(), text.begin() + offset); };
  put(34, Byte(218) + Repeat(196, 9) + Byte(191));
  put(114, Byte(179) + " JOT-BOX " + Byte(179));
  put(194, Byte(192) + Repeat(196, 9) + Byte(217));
  put(340, Byte(218) + Repeat(196, 39) + Byte(191));
  for (int r = 7; r <= 13; ++r) {
    put(80 * r - 140, Byte(179));
    put(80 * r - 100, Byte(179));
  }
  put(421, " 12-21-2026                   16:32:05 ");
  put(581, line1);
  put(661, line2);
  put(980, Byte(192) + Repeat(196, 39) + Byte(217));
  return text + "\r\n";
}

class BrowserTest : public ::testing::Test {
 protected:
  TestHost host;
  Console console{host};
  FileErrorState errors;
  // This system's files, unless a test has another program step in.
  testing::InterferingFileSystem file_system;
  FileServices files{errors, file_system};
  PickListState pick_list;
  std::int16_t marquee_color = kMarqueeColor;
  std::int16_t box_color = kBoxColor;
  std::int16_t key_color = kKeyColor;

  void SetUp() override { next_key_time_ = host.Now(); }

  // Keys typed one a second, each after the browser has dealt with the one
  // before, so that emptying the keyboard buffer drops no key of the script.
  void Keys(std::initializer_list<std::int16_t> codes) {
    for (const std::int16_t code : codes) {
      next_key_time_ += 1s;
      host.AddKeyAt(next_key_time_, testing::KeyFromCode(code));
    }
  }

  // Events (clicks, the wheel, pastes) timed as Keys times its keys.
  void Events(std::initializer_list<KeyEvent> events) {
    for (const KeyEvent& event : events) {
      next_key_time_ += 1s;
      host.AddKeyAt(next_key_time_, event);
    }
  }

  // Runs the action just before the next key of Keys arrives.
  void BeforeNextKey(std::function<void()> action) { host.At(next_key_time_ + 1s, std::move(action)); }

  void Browse() { BrowseNotes(console, files, pick_list, marquee_color, box_color, key_color); }

  // Runs the browser until the key script runs out; the screen then shows
  // the state the keys led to.
  void BrowseUntilTheKeysRunOut() { EXPECT_THROW(Browse(), ScriptExhausted); }

  ProgramEnd BrowseUntilTheProgramEnds() {
    try {
      Browse();
    } catch (const ProgramEnd& end) {
      return end;
    }
    ADD_FAILURE() << "the program did not end";
    return {};
  }

  // Modified at a local date and time, so the listing reads the same in every zone.
  static void WriteFile(const std::string& name, const std::string& content, int year, int month, int day, int hour,
                        int minute) {
    testing::WriteBytes(name, content);
    testing::SetModified(name, year, month, day, hour, minute);
  }

  static void WriteNote(const std::string& name, const std::string& line1) {
    WriteFile(name, ComposerNote(line1, "Second line of " + name), 2026, 12, 21, 16, 32);
  }

  // note1.jbx to note<count>.jbx.
  static void WriteNotes(int count) {
    for (int n = 1; n <= count; ++n) WriteNote("note" + std::to_string(n) + ".jbx", "Note number " + std::to_string(n));
  }

  char MarkOf(int item) const {
    return static_cast<char>(console.CellAt(kFirstEntryRow + item - 1, kMarkColumn).character);
  }

  std::string MarksOf(int count) const {
    std::string marks;
    for (int item = 1; item <= count; ++item) marks += MarkOf(item);
    return marks;
  }

  // The file name of the entry as the list shows it.
  std::string NameOf(int item) const {
    std::string name = RowText(console.video(), kFirstEntryRow + item - 1, kNameColumn, kNameColumn + 11);
    name.erase(name.find_last_not_of(' ') + 1);
    return name;
  }

  std::optional<int> HighlightedItem() const {
    for (int item = 1; item <= 10; ++item) {
      if (console.CellAt(kFirstEntryRow + item - 1, kMarkColumn).attribute == kHighlightAttribute) return item;
    }
    return std::nullopt;
  }

  static bool Exists(const std::string& name) { return fs::exists(name); }

 private:
  testing::TemporaryDirectory directory_;
  MonoTime next_key_time_{};
};

// --- The screens --------------------------------------------------------------

TEST_F(BrowserTest, ListScreenOfTwoNotes) {
  WriteNote("note1.jbx", "Buy milk");
  WriteFile("note2.jbx", ComposerNote("Call the dentist", ""), 2003, 1, 5, 0, 7);
  BrowseUntilTheKeysRunOut();

  EXPECT_EQ(CompareWithGolden(ScreenDump(console.video()), "browser_list.txt"), "");
  EXPECT_EQ(MarksOf(2), "  ");
  EXPECT_EQ(HighlightedItem(), 1);
  const std::string first =
      NameOf(1) == "note1.jbx" ? "note1.jbx        1042 12-21-26 04:32p" : "note2.jbx        1042 01-05-03 12:07a";
  EXPECT_EQ(RowText(console.video(), 6, 21, 62), "  " + first + "   ");
  for (int row = 8; row <= 15; ++row) EXPECT_EQ(RowText(console.video(), row, 21, 62), std::string(42, ' '));
}

TEST_F(BrowserTest, ViewShowsTheNoteShiftedWithFramesOverIt) {
  WriteNote("note1.jbx", "Buy milk and bread");
  Keys({key::kEnter});
  BrowseUntilTheKeysRunOut();

  EXPECT_EQ(CompareWithGolden(ScreenDump(console.video()), "browser_view.txt"), "");
  EXPECT_EQ(RowText(console.video(), 2, 36, 44), " JOT-BOX ");
  EXPECT_EQ(RowText(console.video(), 8, 22, 39), "Buy milk and bread");
  EXPECT_EQ(console.CellAt(8, 22).attribute, kKeyColor);
  EXPECT_EQ(RowText(console.video(), 6, 22, 60), " 12-21-2026                   16:32:05 ");
}

TEST_F(BrowserTest, EmptyScreenWaitsForANewKeyAndReturns) {
  host.TypeKeys({key::kF3});  // the key that chose the browser is discarded
  Keys({'x'});
  Browse();

  EXPECT_EQ(CompareWithGolden(ScreenDump(console.video()), "browser_empty.txt"), "");
  EXPECT_EQ(host.keys_pending(), 0u);
  EXPECT_TRUE(fs::is_empty(fs::current_path()));
}

TEST_F(BrowserTest, TheColoursAreOnlyRead) {
  WriteNotes(1);
  Keys({key::kEnter, 'x', key::kEscape});
  Browse();
  EXPECT_EQ(marquee_color, kMarqueeColor);
  EXPECT_EQ(box_color, kBoxColor);
  EXPECT_EQ(key_color, kKeyColor);
}

// --- Keys in the list ---------------------------------------------------------

TEST_F(BrowserTest, ThePendingF3ShowsTheSameListAgain) {
  WriteNotes(3);
  BrowseUntilTheKeysRunOut();
  const std::string without_f3 = ScreenDump(console.video());

  host.TypeKeys({key::kF3});
  BrowseUntilTheKeysRunOut();
  EXPECT_EQ(ScreenDump(console.video()), without_f3);
  EXPECT_EQ(HighlightedItem(), 1);
  EXPECT_EQ(MarksOf(3), "   ");
}

TEST_F(BrowserTest, AnyOtherListKeyKeepsTheHighlightWhereItWas) {
  WriteNotes(3);
  Keys({key::kDown, key::kDown, 'q', key::kPageDown, 3 /* Ctrl-C: the next pass resumes the list */, key::kF1});
  BrowseUntilTheKeysRunOut();
  EXPECT_EQ(HighlightedItem(), 3);
  EXPECT_EQ(MarksOf(3), "   ");
}

// --- Marks and the current item ------------------------------------------------

TEST_F(BrowserTest, EnterMarksViewedAndReturnsToTheFirstUnmarkedEntry) {
  WriteNotes(3);
  Keys({key::kDown, key::kEnter, 'x'});
  BrowseUntilTheKeysRunOut();
  EXPECT_EQ(MarksOf(3), " V ");
  EXPECT_EQ(HighlightedItem(), 1);

  Keys({key::kEnter, 'x'});
  BrowseUntilTheKeysRunOut();
  EXPECT_EQ(MarksOf(3), "V  ");
  EXPECT_EQ(HighlightedItem(), 2);
}

TEST_F(BrowserTest, ViewingANoteMarkedForDeletionKeepsTheMark) {
  WriteNotes(2);
  // D in the view marks note 1 and the highlight goes to note 2; Up and ENTER
  // view note 1 again, left with a key that changes nothing.
  Keys({key::kEnter, 'd', key::kUp, key::kEnter, 'x'});
  BrowseUntilTheKeysRunOut();
  EXPECT_EQ(MarksOf(2), "D ");
  EXPECT_EQ(HighlightedItem(), 2);
}

TEST_F(BrowserTest, PrintingANoteMarkedForDeletionSavesIt) {
  WriteNotes(2);
  Keys({key::kEnter, 'D', key::kUp, key::kEnter, 'P', key::kEscape});
  Browse();
  EXPECT_EQ(MarksOf(2), "P ");
  EXPECT_TRUE(Exists("note1.jbx"));
  EXPECT_TRUE(Exists("note2.jbx"));
  EXPECT_EQ(host.print_jobs().size(), 1u);
}

TEST_F(BrowserTest, SpaceClearsTheMarkAndKeepsTheHighlightThere) {
  WriteNotes(3);
  Keys({key::kDown, key::kEnter, 'x', key::kDown, key::kSpace});
  BrowseUntilTheKeysRunOut();
  EXPECT_EQ(MarksOf(3), "   ");
  EXPECT_EQ(HighlightedItem(), 2);
}

TEST_F(BrowserTest, WithEveryEntryMarkedTheHighlightStaysWhereTheListLastHadIt) {
  WriteNotes(2);
  // Both viewed, the highlight on note 2; Up and ENTER view note 1, yet the
  // highlight comes back to note 2, where the list last had it.
  Keys({key::kEnter, 'x', key::kEnter, 'x', key::kUp, key::kEnter, 'x'});
  BrowseUntilTheKeysRunOut();
  EXPECT_EQ(MarksOf(2), "VV");
  EXPECT_EQ(HighlightedItem(), 2);
}

// --- The view's key wait -------------------------------------------------------

TEST_F(BrowserTest, EscInTheViewEmptiesTheKeyboardAndShowsTheListAgain) {
  WriteNotes(2);
  host.TypeKeys({key::kEnter, key::kEscape, key::kEnter, 'd'});  // the keys after ESC are emptied away
  Keys({key::kEscape});
  Browse();
  EXPECT_EQ(MarksOf(2), "V ");
  EXPECT_EQ(HighlightedItem(), 2);
  EXPECT_TRUE(Exists("note1.jbx"));
  EXPECT_TRUE(Exists("note2.jbx"));
}

TEST_F(BrowserTest, KeysTypedAheadOfPOrDAreReadByTheList) {
  WriteNotes(2);
  host.TypeKeys({key::kEnter, 'd', key::kEnter, 'd', key::kEscape});
  Browse();
  EXPECT_EQ(MarksOf(2), "DD");
  EXPECT_FALSE(Exists("note1.jbx"));
  EXPECT_FALSE(Exists("note2.jbx"));
}

TEST_F(BrowserTest, ExtendedKeysDuringTheViewAreIgnored) {
  WriteNotes(2);
  Keys({key::kEnter, key::kDown, key::kF1, key::kLeft, 'd', key::kEscape});
  Browse();
  EXPECT_EQ(MarksOf(2), "D ");
  EXPECT_FALSE(Exists(NameOf(1)));
  EXPECT_TRUE(Exists(NameOf(2)));
}

TEST_F(BrowserTest, AKeyEventWithoutAnyCodeNeitherEndsTheViewNorStallsIt) {
  WriteNotes(1);
  host.TypeKeys({key::kEnter});
  host.Type(KeyEvent{0, 0});
  Keys({'d', key::kEscape});
  Browse();
  EXPECT_EQ(MarksOf(1), "D");
  EXPECT_FALSE(Exists("note1.jbx"));
}

TEST_F(BrowserTest, TheViewSleepsUntilAKeyComes) {
  WriteNotes(1);
  host.TypeKeys({key::kEnter});
  host.AddKeyAt(host.Now() + 60s, CharacterKey('x'));
  BrowseUntilTheKeysRunOut();
  EXPECT_LE(host.sleep_count(), 3);  // the wait for 'x', then the list's last wait
  EXPECT_EQ(MarksOf(1), "V");
}

// --- Printing ------------------------------------------------------------------

TEST_F(BrowserTest, PrintingSendsTheNoteAsThirteenLinesOf80AndAnEmptyLine) {
  WriteNote("note1.jbx", "Print me");
  Keys({key::kEnter, 'p', key::kEscape});
  Browse();

  const std::string note = ComposerNote("Print me", "Second line of note1.jbx").substr(0, 1040);
  ASSERT_EQ(host.print_jobs().size(), 1u);
  const std::vector<std::string>& lines = host.print_jobs()[0];
  ASSERT_EQ(lines.size(), 14u);
  for (std::size_t i = 0; i < 13; ++i) EXPECT_EQ(lines[i], note.substr(i * 80, 80)) << "line " << i + 1;
  EXPECT_EQ(lines[13], "");
  EXPECT_EQ(MarksOf(1), "P");
  EXPECT_TRUE(Exists("note1.jbx"));
}

TEST_F(BrowserTest, ANoteOfManyLinesScrollsAndPrintsItsLastLine) {
  std::string text;
  for (int i = 1; i <= 30; ++i) text += "line " + std::to_string(i) + "\r\n";
  WriteFile("list.jbx", text, 2026, 1, 2, 3, 4);
  Keys({key::kEnter});
  BrowseUntilTheKeysRunOut();
  // 30 lines, each followed by a new line: rows 1 to 24 scrolled up by 7.
  EXPECT_EQ(RowText(console.video(), 23, 1, 8), "line 30 ");
  EXPECT_EQ(RowText(console.video(), 24, 1, 80), std::string(80, ' '));
  EXPECT_EQ(RowText(console.video(), 4, 1, 8), "line 11 ");

  Keys({key::kEnter, 'P', key::kEscape});
  Browse();
  ASSERT_EQ(host.print_jobs().size(), 1u);
  EXPECT_EQ(host.print_jobs()[0], std::vector<std::string>{"line 30"});
}

TEST_F(BrowserTest, APrinterFailureEndsTheProgramNamingIt) {
  WriteNotes(1);
  host.FailPrinter("printer out of paper");
  Keys({key::kEnter, 'p', key::kEscape});
  const ProgramEnd end = BrowseUntilTheProgramEnds();
  EXPECT_EQ(end.exit_status, kExitErrorStop);
  EXPECT_NE(end.message.find("printer out of paper"), std::string::npos) << end.message;
  EXPECT_TRUE(Exists("note1.jbx"));
}

TEST_F(BrowserTest, WhileAJobIsHandedOverTheKeyFrameSaysSoAndHowToCancel) {
  WriteNotes(2);
  host.SetPrintDuration(500ms);
  Keys({key::kDown, key::kEnter, 'p', key::kEscape});
  Browse();
  const VideoMemory& screen = host.presented_at_print();
  const std::string name = NameOf(2);  // the note printed
  ASSERT_EQ(name.size(), 9u) << name;
  EXPECT_EQ(RowText(screen, 20, 19, 63), "     Printing " + name + " ... ESC cancels      ");
  for (int column = 19; column <= 63; ++column) {
    const bool esc = column >= 47 && column <= 49;
    EXPECT_EQ(testing::CellAt(screen, 20, column).attribute, esc ? kKeyColor : kMarqueeColor) << "column " << column;
  }
  EXPECT_EQ(MarksOf(2), " P");
  EXPECT_EQ(host.print_jobs().size(), 1u);
}

TEST_F(BrowserTest, EscDuringAJobCancelsItAndTheListComesBack) {
  WriteNotes(2);
  host.SetPrintDuration(10s);
  Keys({key::kEnter, 'D', key::kUp, key::kEnter, 'p', key::kEscape});  // ESC comes a second into the job
  BrowseUntilTheKeysRunOut();  // the list waits on: the ESC was the job's, not the list's
  EXPECT_EQ(MarksOf(2), "D ");
  EXPECT_TRUE(host.print_jobs().empty());
  EXPECT_EQ(host.unfinished_jobs(), 1);
  EXPECT_EQ(RowText(console.video(), 20, 6, 19), " ESC - Done   ");
  EXPECT_TRUE(Exists("note1.jbx"));
  EXPECT_TRUE(Exists("note2.jbx"));
}

TEST_F(BrowserTest, KeysTypedDuringAJobAreReadByTheListInOrder) {
  WriteNotes(3);
  host.SetPrintDuration(10s);
  // Down, ENTER and D all come while the job takes its ten seconds.
  Keys({key::kEnter, 'p', key::kDown, key::kEnter, 'd'});
  BrowseUntilTheKeysRunOut();
  EXPECT_EQ(MarksOf(3), "P D");
  EXPECT_EQ(host.print_jobs().size(), 1u);
}

struct PrintTimeCase {
  const char* title;
  MonoTime takes;
  bool printed;
};

void PrintTo(const PrintTimeCase& c, std::ostream* out) { *out << c.title; }

class BrowserPrintTimeTest : public BrowserTest, public ::testing::WithParamInterface<PrintTimeCase> {};

TEST_P(BrowserPrintTimeTest, AJobNotTakenWithinThirtySecondsIsADeviceTimeout) {
  WriteNotes(1);
  host.SetPrintDuration(GetParam().takes);
  Keys({key::kEnter, 'p'});
  if (GetParam().printed) {
    BrowseUntilTheKeysRunOut();
    EXPECT_EQ(MarksOf(1), "P");
    return;
  }
  const MonoTime started = host.Now() + 2s;  // when P comes
  const ProgramEnd end = BrowseUntilTheProgramEnds();
  EXPECT_EQ(end.exit_status, kExitErrorStop);
  EXPECT_EQ(end.message, "Printer failure: Device timeout");
  EXPECT_EQ(host.Now() - started, 30s);
  EXPECT_EQ(host.unfinished_jobs(), 1);
  EXPECT_TRUE(Exists("note1.jbx"));
}

INSTANTIATE_TEST_SUITE_P(Jobs, BrowserPrintTimeTest,
                         ::testing::Values(PrintTimeCase{"TakenIn29Seconds", 29s, true},
                                           PrintTimeCase{"TakenIn30Seconds", 30s, true},
                                           PrintTimeCase{"NotTakenIn30Seconds", 31s, false}),
                         [](const ::testing::TestParamInfo<PrintTimeCase>& info) { return info.param.title; });

// --- Leaving -------------------------------------------------------------------

TEST_F(BrowserTest, EscDeletesExactlyTheNotesMarkedForDeletion) {
  WriteNotes(4);
  // D on entries 1 and 3, P on 2, V on 4.
  Keys({key::kEnter, 'd', key::kEnter, 'p', key::kEnter, 'D', key::kEnter, 'x', key::kEscape});
  Browse();
  ASSERT_EQ(MarksOf(4), "DPDV");
  EXPECT_FALSE(Exists(NameOf(1)));
  EXPECT_TRUE(Exists(NameOf(2)));
  EXPECT_FALSE(Exists(NameOf(3)));
  EXPECT_TRUE(Exists(NameOf(4)));
}

TEST_F(BrowserTest, EscWithoutMarksDeletesNothing) {
  WriteNotes(2);
  Keys({key::kDown, key::kEscape});
  Browse();
  EXPECT_TRUE(Exists("note1.jbx"));
  EXPECT_TRUE(Exists("note2.jbx"));
}

TEST_F(BrowserTest, ANoteThatCannotBeDeletedEndsTheProgramAndSparesTheNotesAfterIt) {
  WriteNotes(3);
  Keys({key::kEnter, 'd', key::kDown, key::kEnter, 'd'});  // D on entries 1 and 3
  BeforeNextKey([this] { fs::remove(NameOf(1)); });
  Keys({key::kEscape});
  const ProgramEnd end = BrowseUntilTheProgramEnds();

  ASSERT_EQ(MarksOf(3), "D D");
  EXPECT_EQ(end.exit_status, kExitErrorStop);
  EXPECT_EQ(end.message, "File not found: cannot delete " + NameOf(1));
  EXPECT_TRUE(Exists(NameOf(2)));
  EXPECT_TRUE(Exists(NameOf(3)));
}

// Another instance in the same folder deleted a listed note and saved a new
// one under its name: leaving keeps the new note, says so, and still deletes
// the other marked notes in list order.
struct ChangedNoteCase {
  const char* title;
  std::function<void()> change;  // made to note2.jbx while the list is shown
};

void PrintTo(const ChangedNoteCase& c, std::ostream* out) { *out << c.title; }

class BrowserChangedNoteTest : public BrowserTest, public ::testing::WithParamInterface<ChangedNoteCase> {};

TEST_P(BrowserChangedNoteTest, IsKeptAndNamedWhileTheOtherMarkedNotesGo) {
  WriteNotes(3);
  Keys({key::kEnter, 'd', key::kEnter, 'd', key::kEnter, 'd'});  // D on all three, in order
  std::string marks;
  BeforeNextKey([&] {
    marks = MarksOf(3);
    GetParam().change();
  });
  Keys({key::kEscape});
  std::string box_screen;
  std::vector<bool> present_at_the_box;
  BeforeNextKey([&] {
    box_screen = ScreenDump(console.video());
    present_at_the_box = {Exists("note1.jbx"), Exists("note3.jbx")};
  });
  Keys({'x'});
  Browse();

  EXPECT_EQ(marks, "DDD");
  EXPECT_NE(box_screen.find("note2.jbx was changed after it was listed;"), std::string::npos) << box_screen;
  EXPECT_NE(box_screen.find("it was not deleted."), std::string::npos) << box_screen;
  EXPECT_EQ(present_at_the_box, (std::vector<bool>{false, true})) << "deleted in list order";
  EXPECT_FALSE(Exists("note1.jbx"));
  EXPECT_FALSE(Exists("note3.jbx"));
  ASSERT_TRUE(Exists("note2.jbx"));
  EXPECT_EQ(testing::ReadBytes("note2.jbx").substr(0, 9), "their new") << "the other instance's note is kept";
  EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 1) << "nothing left behind";
  EXPECT_EQ(host.keys_pending(), 0u) << "the key ended the box";
}

INSTANTIATE_TEST_SUITE_P(
    Changes, BrowserChangedNoteTest,
    ::testing::Values(ChangedNoteCase{"ReplacedByANewNote",
                                      [] {
                                        fs::remove("note2.jbx");
                                        testing::WriteBytes("note2.jbx",
                                                            "their new " + std::string(1030, 'n') + "\r\n");
                                      }},
                      ChangedNoteCase{"WrittenOverInPlace",
                                      [] {
                                        std::fstream file("note2.jbx", std::ios::in | std::ios::out | std::ios::binary);
                                        file << "their new";
                                        file.close();
                                        testing::SetModified("note2.jbx", 2026, 12, 21, 16, 33);
                                      }},
                      // fusefat keeps a note's time when it is written over: only
                      // the bytes shown tell.
                      ChangedNoteCase{"WrittenOverInPlaceKeepingItsTime",
                                      [] {
                                        std::fstream file("note2.jbx", std::ios::in | std::ios::out | std::ios::binary);
                                        file << "their new";
                                        file.close();
                                        testing::SetModified("note2.jbx", 2026, 12, 21, 16, 32);
                                      }}),
    [](const auto& info) { return std::string(info.param.title); });

// Another program replaced the note while it was moved aside, and a third
// note took its name before it could go back: it is kept under the next free
// note number, and the box says which.
TEST_F(BrowserTest, AKeptNoteWhoseNameWasTakenIsKeptUnderTheNextFreeNumber) {
  WriteNotes(3);
  file_system.before_move = [](const std::string& from, const std::string&) {
    testing::WriteBytes("other.tmp", "theirs");
    fs::rename("other.tmp", from);
  };
  file_system.after_move = [](const std::string& from, const std::string&) { testing::WriteBytes(from, "a third"); };
  Keys({key::kEnter, 'x', key::kEnter, 'd', key::kEscape});  // D on note2.jbx
  std::string box_screen;
  BeforeNextKey([&] { box_screen = ScreenDump(console.video()); });
  Keys({'x'});
  Browse();

  EXPECT_NE(box_screen.find("note2.jbx was changed after it was listed;"), std::string::npos) << box_screen;
  EXPECT_NE(box_screen.find("it was not deleted; it is now note4.jbx."), std::string::npos) << box_screen;
  EXPECT_EQ(testing::ReadBytes("note2.jbx"), "a third");
  EXPECT_EQ(testing::ReadBytes("note4.jbx"), "theirs");
  EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 4) << "nothing left behind";
}

// A folder that cannot be read is not shown as one without notes.
TEST_F(BrowserTest, AFolderThatCannotBeReadEndsTheProgramNamingTheFailure) {
  WriteNotes(1);
  for (const auto& [error, message] :
       {std::pair{ENOTCONN, "Disk not ready"}, std::pair{EACCES, "Path/File access error"}}) {
    testing::FailingFileSystem unreadable;
    unreadable.faults.list = error;
    FileServices unreadable_files(errors, unreadable);
    try {
      BrowseNotes(console, unreadable_files, pick_list, marquee_color, box_color, key_color);
      ADD_FAILURE() << "the program did not end";
    } catch (const ProgramEnd& end) {
      EXPECT_EQ(end.exit_status, kExitErrorStop);
      EXPECT_EQ(end.message, std::string(message) + ": the notes in this folder cannot be listed");
    }
  }
  EXPECT_TRUE(Exists("note1.jbx"));
}

// In a folder that may not be written (a read-only drive or bind mount, or
// no write permission), notes are listed and shown; deleting one ends the
// program naming the cause, and the note stays.
TEST_F(BrowserTest, InAFolderThatMayNotBeWrittenNotesAreShownAndNotDeleted) {
  WriteNotes(2);
  ::chmod(".", 0555);
  Keys({key::kEnter, 'd', key::kEscape});
  // D is taken only in the view: the mark shows the note was shown.
  const std::string report = testing::RunInChild(
      [this] {
        const ProgramEnd end = BrowseUntilTheProgramEnds();
        return MarksOf(2) + "|" + end.message;
      },
      testing::Privileges::kDrop);
  ::chmod(".", 0777);
  EXPECT_EQ(report, "D |Path/File access error: cannot delete note1.jbx");
  EXPECT_TRUE(Exists("note1.jbx"));
  EXPECT_TRUE(Exists("note2.jbx"));
}

TEST_F(BrowserTest, TheKeptNoteBoxIsInTheBrowsersColours) {
  WriteNotes(1);
  Keys({key::kEnter, 'd'});
  BeforeNextKey([] { testing::SetModified("note1.jbx", 2026, 12, 21, 16, 33); });
  Keys({key::kEscape});
  BrowseUntilTheKeysRunOut();  // the box waits for a key

  EXPECT_EQ(RowText(console.video(), 8, 14, 65).find("note1.jbx was changed"), 5u);
  EXPECT_EQ(console.CellAt(8, 19).attribute, kKeyColor);
  EXPECT_EQ(console.CellAt(7, 13).attribute, kBoxColor);
  EXPECT_EQ(console.CellAt(11, 66).attribute, kBoxColor);
  EXPECT_TRUE(Exists("note1.jbx"));
}

// --- A note that cannot be loaded ------------------------------------------------

struct LoadFailureCase {
  const char* title;
  bool empty_file;  // else the file has gone when ENTER is pressed
  const char* message;
  friend void PrintTo(const LoadFailureCase& failure, std::ostream* out) { *out << failure.title; }
};

class BrowserLoadFailureTest : public BrowserTest, public ::testing::WithParamInterface<LoadFailureCase> {};

TEST_P(BrowserLoadFailureTest, ShowsTheFailureThenTheListAgain) {
  const LoadFailureCase& failure = GetParam();
  if (failure.empty_file) {
    WriteFile("note1.jbx", "", 2026, 12, 21, 16, 32);
  } else {
    WriteNote("note1.jbx", "Gone soon");
    BeforeNextKey([] { fs::remove("note1.jbx"); });
  }
  Keys({key::kEnter});
  std::string failure_screen;
  BeforeNextKey([&] { failure_screen = ScreenDump(console.video()); });
  Keys({key::kDown, key::kEscape});  // the arrow is ignored; ESC ends the message, not the browser
  BrowseUntilTheKeysRunOut();

  EXPECT_EQ(CompareWithGolden(failure_screen, std::string("browser_failure_") + failure.title + ".txt"), "");
  EXPECT_NE(failure_screen.find("note1.jbx"), std::string::npos);
  EXPECT_NE(failure_screen.find(failure.message), std::string::npos) << failure_screen;
  EXPECT_EQ(NameOf(1), "note1.jbx") << "the list is shown again";
  EXPECT_EQ(MarksOf(1), "V");
  EXPECT_EQ(HighlightedItem(), 1);
}

INSTANTIATE_TEST_SUITE_P(Failures, BrowserLoadFailureTest,
                         ::testing::Values(LoadFailureCase{"empty", true, "Input past end of file"},
                                           LoadFailureCase{"gone", false, "File not found"}),
                         [](const auto& info) { return std::string(info.param.title); });

// --- The mouse ---------------------------------------------------------------------

KeyEvent Click(int row, int column, KeyKind kind = KeyKind::kClick) {
  return MouseEvent(kind, static_cast<std::int16_t>(row), static_cast<std::int16_t>(column));
}

TEST_F(BrowserTest, ClicksOnTheKeysOfTheListAndTheViewActAsThoseKeys) {
  WriteNotes(2);
  Events({Click(20, 22),   // " ENTER": view the first note
          Click(20, 30),   // " - Mark Note for Deletion  "
          Click(20, 8)});  // " ESC": leave, deleting the marked note
  Browse();
  EXPECT_EQ(MarksOf(2), "D ");
  EXPECT_EQ(Exists(NameOf(1)), false);
  EXPECT_EQ(Exists(NameOf(2)), true);
}

TEST_F(BrowserTest, ADoubleClickViewsTheNoteAndTheWheelMovesTheHighlight) {
  WriteNotes(3);
  Events({Click(7, 40), Click(7, 40, KeyKind::kDoubleClick),
          // In the view: beside its keys, a paste and the wheel are nothing.
          Click(10, 5), PastedCharacter('D'), Click(1, 1, KeyKind::kWheelDown)});
  std::string view_keys;
  BeforeNextKey([&] { view_keys = RowText(console.video(), 20, 19, 63); });
  Keys({'x'});
  Events({Click(1, 1, KeyKind::kWheelDown), Click(1, 1, KeyKind::kWheelDown)});
  BrowseUntilTheKeysRunOut();
  EXPECT_EQ(view_keys, " D - Mark Note for Deletion  P - Print Note  ");
  EXPECT_EQ(MarksOf(3), " V ");
  EXPECT_EQ(HighlightedItem(), 3);
}

TEST_F(BrowserTest, AClickIsTheKeyThatTheEmptyScreenAsksFor) {
  Events({PastedCharacter('x'), Click(1, 1, KeyKind::kWheelUp)});
  BrowseUntilTheKeysRunOut();  // a paste and the wheel press no key
  Events({PastedCharacter('x'), Click(24, 80)});
  Browse();
  EXPECT_EQ(host.keys_pending(), 0u);
}

}  // namespace
}  // namespace jotbox
