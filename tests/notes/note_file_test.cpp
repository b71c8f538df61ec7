/*
 * Exercises saving a note as a numbered file: the screen cells are copied into a fixed-length
 * text, a start number is derived from the files present, and the save tries names until one can
 * be created without touching what exists. Most tests use real files in the current directory and
 * reach them by relative name, so they depend on the fixture's directory. File system doubles
 * stand between the save and the disk to inject errors, a competing save, or a stop after a chosen
 * step. The results are then checked three ways: the returned name and error, the bytes and names
 * on disk, and the message that hands the text back when saving fails.
 */
#include "notes/note_file.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "console/files/file_services.h"
#include "console/files/file_statements.h"
#include "console/text/cp437.h"
#include "host/posix_file_system.h"
#include "support/failing_file_system.h"
#include "support/file_test_support.h"
#include "support/interfering_file_system.h"
#include "support/stopping_file_system.h"
#include "support/test_host.h"

namespace jotbox {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps the closing "\r\n" of a note as it is on disk. A file that cannot be opened
// gives an empty string, the same as an empty file, so existence has to be checked separately.
std::string ReadWholeFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

// The stream is a temporary, so it is flushed and closed at the end of the statement and the
// content is on disk before the next line runs. An existing file is truncated.
void WriteWholeFile(const std::string& name, const std::string& content) {
  std::ofstream(name, std::ios::binary) << content;
}

// Lists folders and links as well as files, which is how a leftover claim becomes visible. Sorting
// is needed because directory iteration has no defined order, and callers compare with fixed
// lists.
std::vector<std::string> NamesInCurrentDirectory() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(".")) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A note text whose every character tells its place.
std::string SampleNote() {
  // The letters repeat after 26 cells while a screen row has 80, so a slip of one row shifts the
  // letter by two (80 % 26) and still shows. Offset 581 holds 'j', as 581 % 26 is 9.
  std::string note(kNoteTextLength, ' ');
  for (int i = 0; i < kNoteTextLength; ++i) note[static_cast<std::size_t>(i)] = static_cast<char>('a' + i % 26);
  return note;
}

// Each test runs in a fresh empty directory of its own.
class NoteFileTest : public ::testing::Test {
 protected:
  // The services hold on to both members above them, so these three must stay in this order:
  // members are constructed from top to bottom and destroyed in reverse.
  PosixFileSystem file_system;
  FileErrorState errors;
  FileServices files{errors, file_system};

 private:
  testing::TemporaryDirectory directory_;
};

// The limit of 12 characters matters to ListedNotes further down, which cuts a name out of the
// first 12 characters of a listing entry.
TEST(NoteFileNameTest, IsNoteThenTheNumberThenJbx) {
  EXPECT_EQ(NoteFileName(1), "note1.jbx");
  EXPECT_EQ(NoteFileName(40), "note40.jbx");
  EXPECT_EQ(NoteFileName(9999), "note9999.jbx");
  EXPECT_LE(NoteFileName(kHighestNoteNumber).size(), 12u);
}

// The stored text starts at the last cell of row 1 and then runs on through rows of 80. Row 3,
// column 35 is therefore 1 cell of row 1, 80 of row 2 and 34 before it in its own row: 115. The
// last cell is 1 + 12 * 80 + 78 = 1039, which makes the text 1040 characters long.
TEST(NoteLayoutTest, OffsetsOfTheStoredCells) {
  EXPECT_EQ(NoteOffset(1, 80), 0);
  EXPECT_EQ(NoteOffset(2, 1), 1);
  EXPECT_EQ(NoteOffset(3, 35), 115);
  EXPECT_EQ(NoteOffset(7, 21), 421);
  EXPECT_EQ(NoteOffset(14, 79), kNoteTextLength - 1);
  // Successive lines lie exactly one screen row, 80 cells, apart. Offset 581 is 1 + 7 * 80 + 20,
  // so the first line begins at row 9, column 21.
  const int line_starts[] = {581, 661, 741, 821, 901};
  for (int line = 1; line <= kNoteLineCount; ++line) {
    EXPECT_EQ(NoteOffset(NoteLineRow(line), kNoteLineColumn), line_starts[line - 1]) << "line " << line;
  }
}

TEST(NoteLayoutTest, LineTextIsTheLinesThirtyNineCells) {
  const std::string note = SampleNote();
  EXPECT_EQ(NoteLineText(note, 1), note.substr(581, 39));
  EXPECT_EQ(NoteLineText(note, 5), note.substr(901, 39));
}

TEST(NoteLayoutTest, CopyNoteTextTakesTheCellsFromRowOneColumnEighty) {
  testing::TestHost host;
  Console console{host};
  // "<" and "Z" sit one cell before and one cell after the copied range. A copy shifted by one in
  // either direction would bring one of them to the front or back in place of "A" or "Y".
  console.PrintAt("<", 1, 79, 7);
  console.PrintAt("A", 1, 80, 7);
  console.PrintAt("B", 2, 1, 7);
  console.PrintAt("Y", 14, 79, 7);
  console.PrintAt("Z", 14, 80, 7);
  const std::string note = CopyNoteText(console);
  ASSERT_EQ(note.size(), static_cast<std::size_t>(kNoteTextLength));
  EXPECT_EQ(note.front(), 'A');
  EXPECT_EQ(note[1], 'B');
  EXPECT_EQ(note.back(), 'Y');
}

// The entries are created in the test's directory before the save, and expected is the name the
// new note must get.
struct NamingCase {
  const char* name;
  std::vector<std::string> files_present;
  std::vector<std::string> directories_present;
  std::string expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in failure output
// instead of the raw bytes of the struct.
void PrintTo(const NamingCase& c, std::ostream* os) { *os << c.name; }

// WithParamInterface adds only the parameter. TestWithParam would bring in a second Test base
// beside the one NoteFileTest already has.
class NoteNamingTest : public NoteFileTest, public ::testing::WithParamInterface<NamingCase> {};

TEST_P(NoteNamingTest, SavesUnderTheNextFreeNameAndKeepsWhatExists) {
  // Each file's content includes its own name, so the last check notices a file that was
  // overwritten as well as two that were mixed up.
  for (const std::string& name : GetParam().files_present) WriteWholeFile(name, "old " + name);
  for (const std::string& name : GetParam().directories_present) fs::create_directory(name);
  const std::string note = SampleNote();

  // The start number is one more than the count of matching files, not one more than the highest
  // number. With only note2.jbx present the count is 1, the start is 2, that name is taken, and
  // the note becomes note3.jbx.
  const NoteSaveResult result = CreateNoteFile(file_system, FirstNoteNumber(files), note);

  EXPECT_EQ(NumberOf(result.error), 0);
  EXPECT_EQ(result.name, GetParam().expected);
  const std::string saved = ReadWholeFile(GetParam().expected);
  EXPECT_EQ(saved.size(), static_cast<std::size_t>(kNoteFileSize));
  EXPECT_EQ(saved, note + "\r\n");
  for (const std::string& name : GetParam().files_present) EXPECT_EQ(ReadWholeFile(name), "old " + name);
}

// The last argument turns each case's name into part of the test's name, so the names must be
// unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Cases, NoteNamingTest,
    ::testing::Values(
        NamingCase{"EmptyDirectory", {}, {}, "note1.jbx"},
        NamingCase{"OtherExtensionsDoNotCount", {"note1.txt", "readme"}, {}, "note1.jbx"},
        NamingCase{"AnyFileWithTheExtensionCounts", {"x.jbx"}, {}, "note2.jbx"},
        NamingCase{"FourNotesGiveTheFifth", {"note1.jbx", "note2.jbx", "note3.jbx", "note4.jbx"}, {}, "note5.jbx"},
        NamingCase{"TakenNameIsNotReplaced", {"note2.jbx"}, {}, "note3.jbx"},
        NamingCase{"AfterADeletedFirstNote", {"note2.jbx", "note3.jbx"}, {}, "note4.jbx"},
        NamingCase{"NamesCompareWithoutCase", {"NOTE2.JBX"}, {}, "note3.jbx"},
        NamingCase{"ADirectoryTakesItsName", {}, {"note1.jbx"}, "note2.jbx"}),
    [](const ::testing::TestParamInfo<NamingCase>& info) { return std::string(info.param.name); });

TEST_F(NoteFileTest, ANameTakenAfterTheDirectoryWasReadIsSkipped) {
  // As when another program creates the name between our look and our create.
  WriteWholeFile("note2.jbx", "theirs");
  // The empty set says that no name is known to be taken, so the clash with note2.jbx can come to
  // light only when the file is created. The save must then move on to the next number rather than
  // fail.
  const NoteSaveResult result = CreateNoteFile(file_system, 2, SampleNote(), {});
  EXPECT_EQ(NumberOf(result.error), 0);
  EXPECT_EQ(result.name, "note3.jbx");
  EXPECT_EQ(ReadWholeFile("note2.jbx"), "theirs");
}

TEST_F(NoteFileTest, AFolderThatCannotBeReadStillNeverLosesAFile) {
  WriteWholeFile("note1.jbx", "old");
  testing::FailingFileSystem unreadable;
  // Listing fails but creating still works, so the set of taken names is empty and the refusal to
  // create over note1.jbx is what protects it.
  unreadable.faults.list = EACCES;
  EXPECT_TRUE(LowerCaseNamesInCurrentDirectory(unreadable).empty());
  const NoteSaveResult result = CreateNoteFile(unreadable, 1, SampleNote());
  EXPECT_EQ(NumberOf(result.error), 0);
  EXPECT_EQ(result.name, "note2.jbx");
  EXPECT_EQ(ReadWholeFile("note1.jbx"), "old");
}

TEST_F(NoteFileTest, TheNamesOfTheFolderAreEveryEntryInLowerCase) {
  WriteWholeFile("NOTE1.JBX", "");
  fs::create_directory("Sub");
  // The link's target does not exist. It must be listed all the same, because its name is occupied
  // whatever it points to.
  fs::create_symlink("nowhere", "Link.jbx");
  EXPECT_EQ(LowerCaseNamesInCurrentDirectory(file_system), (std::set<std::string>{"link.jbx", "note1.jbx", "sub"}));
}

TEST_F(NoteFileTest, ALinkIsNoNoteYetItsNameIsNeverReplaced) {
  fs::create_symlink("nowhere.txt", "note1.jbx");
  fs::create_symlink("nowhere.txt", "note2.jbx");
  EXPECT_EQ(FirstNoteNumber(files), 1) << "links are not counted";
  // Here the directory is read first, so both links count as taken names and 1 and 2 are passed
  // over.
  const NoteSaveResult seen = CreateNoteFile(file_system, 1, SampleNote());
  EXPECT_EQ(seen.name, "note3.jbx");
  // Made after the directory was read: the exclusive create sees the link.
  fs::create_symlink("nowhere.txt", "note4.jbx");
  const NoteSaveResult unseen = CreateNoteFile(file_system, 4, SampleNote(), {});
  EXPECT_EQ(unseen.name, "note5.jbx");
  // exists follows a link while is_symlink looks at the link itself. Together they show that
  // nothing was written through note4.jbx and that the link was not replaced.
  EXPECT_FALSE(fs::exists("nowhere.txt")) << "no file is made where a link points";
  EXPECT_TRUE(fs::is_symlink("note4.jbx"));
}

// Two programs on two mounts of a share whose create looks before it makes
// the file (smbnetfs): the other saves the same number in the moment between
// this one's look and its create. Each note gets a number of its own and
// neither is written over.
TEST_F(NoteFileTest, TwoMountsSavingOneNumberAtOnceKeepBothNotes) {
  const std::string ours = SampleNote();
  const std::string theirs(kNoteTextLength, 'T');
  // Both sides get the weakest behaviour: a rename may replace a file, and a create is a look
  // followed by a separate make. Neither step can settle who owns a number, so the save has to
  // settle it by other means.
  testing::InterferingFileSystem other;
  other.renames_may_replace = true;
  other.creates_look_first = true;
  other.process_number = 4'194'306;
  testing::InterferingFileSystem racing;
  racing.renames_may_replace = true;
  racing.creates_look_first = true;
  std::optional<NoteSaveResult> their_result;
  // Runs the whole competing save inside ours, at the moment our look at note1.jbx is done and our
  // create is not. The check on their_result limits this to one run, and the inner save goes
  // through the other file system, which has no hook, so it cannot call back into this one.
  racing.between_look_and_create = [&](const std::string& name) {
    if (name == "note1.jbx" && !their_result) their_result = CreateNoteFile(other, 1, theirs);
  };

  const NoteSaveResult our_result = CreateNoteFile(racing, 1, ours);

  ASSERT_TRUE(their_result.has_value()) << "the other save came in between";
  EXPECT_EQ(our_result.error, ErrorNumber::kNone);
  EXPECT_EQ(their_result->error, ErrorNumber::kNone);
  // Which save gets which number is left open. Only the pair of names and the match between each
  // name and its bytes are fixed.
  EXPECT_NE(our_result.name, their_result->name);
  EXPECT_EQ(ReadWholeFile(our_result.name), ours + "\r\n");
  EXPECT_EQ(ReadWholeFile(their_result->name), theirs + "\r\n");
  EXPECT_EQ(NamesInCurrentDirectory(), (std::vector<std::string>{"note1.jbx", "note2.jbx"}))
      << "no claim or trial file is left";
}

// A full FAT drive through fusefat refuses to make the claim's folder yet
// makes it: nothing of the failed save stays.
TEST_F(NoteFileTest, AClaimTheDriveRefusedIsRemovedAllTheSame) {
  testing::FailingFileSystem full;
  full.faults.create = ENOSPC;
  full.faults.create_folder = EPERM;
  const NoteSaveResult result = CreateNoteFile(full, 1, SampleNote());
  // Two different errors are injected, and the one reported must be that of creating the file,
  // ENOSPC, not the EPERM from the claim's folder.
  EXPECT_EQ(result.error, ErrorNumber::kDiskFull);
  EXPECT_EQ(result.name, "note1.jbx");
  EXPECT_EQ(NamesInCurrentDirectory(), std::vector<std::string>{});
}

// A read-only drive refuses the claim, and its removal too, before it
// looks whether the folder is there: the message names no claim that
// never stood.
class ReadOnlyDrive : public PosixFileSystem {
 public:
  // Only these three calls are refused. The rest, including reading the directory, still goes to
  // the real file system.
  CreateOutcome CreateWithContent(const std::string&, std::string_view) override { return CreateOutcome{EROFS, false}; }
  int CreateFolder(const std::string&) override { return EROFS; }
  int RemoveFolder(const std::string&) override { return EROFS; }
};

TEST_F(NoteFileTest, OnAReadOnlyDriveNoClaimIsNamedAsLeft) {
  ReadOnlyDrive read_only;
  const NoteSaveResult result = CreateNoteFile(read_only, 1, SampleNote());
  EXPECT_NE(result.error, ErrorNumber::kNone);
  EXPECT_EQ(result.name, "note1.jbx");
  // A failed removal alone must not put a claim on the list of what was left, since here the
  // folder was never made.
  EXPECT_EQ(result.left_behind, std::vector<std::string>{});
}

TEST_F(NoteFileTest, TheLastNumberIsStillUsed) {
  const NoteSaveResult result = CreateNoteFile(file_system, kHighestNoteNumber, SampleNote());
  EXPECT_EQ(NumberOf(result.error), 0);
  EXPECT_EQ(result.name, "note9999.jbx");
}

TEST_F(NoteFileTest, PastTheHighestTakenNumberNumberingGoesOnFromOne) {
  WriteWholeFile("note9999.jbx", "old");
  // The second round builds on the first. Starting at 9999, which is taken, the search wraps round
  // and creates note1.jbx. Starting at 10000, beyond the range, it wraps at once, finds note1.jbx
  // taken and creates note2.jbx.
  for (const auto& [first, expected] :
       {std::pair{kHighestNoteNumber, "note1.jbx"}, std::pair{kHighestNoteNumber + 1, "note2.jbx"}}) {
    const NoteSaveResult result = CreateNoteFile(file_system, first, SampleNote());
    EXPECT_EQ(NumberOf(result.error), 0) << "from " << first;
    EXPECT_EQ(result.name, expected) << "from " << first;
  }
  EXPECT_EQ(ReadWholeFile("note9999.jbx"), "old");
}

TEST_F(NoteFileTest, NineThousandNineHundredNinetyNineOtherFilesLeaveNoteOneFree) {
  // These files, a1.jbx to a9999.jbx, match the extension and push the count to the top of the
  // range without occupying a single note name. The search must wrap round to 1 instead of
  // reporting too many files.
  for (int n = 1; n <= kHighestNoteNumber; ++n)
    WriteWholeFile(std::string("a").append(std::to_string(n)).append(".jbx"), "");
  const NoteSaveResult result = CreateNoteFile(file_system, FirstNoteNumber(files), SampleNote());
  EXPECT_EQ(NumberOf(result.error), 0);
  EXPECT_EQ(result.name, "note1.jbx");
  EXPECT_EQ(ReadWholeFile("note1.jbx"), SampleNote() + "\r\n");
}

TEST_F(NoteFileTest, TheFirstFreeNumberBelowTheStartIsFound) {
  // The taken names are handed in directly, so no files need to be made. From 5000 the one free
  // number, 4321, can be reached only after wrapping past 9999.
  std::set<std::string> taken;
  for (int n = 1; n <= kHighestNoteNumber; ++n) {
    if (n != 4321) taken.insert(NoteFileName(n));
  }
  const NoteSaveResult result = CreateNoteFile(file_system, 5000, SampleNote(), taken);
  EXPECT_EQ(NumberOf(result.error), 0);
  EXPECT_EQ(result.name, "note4321.jbx");
}

TEST_F(NoteFileTest, OnlyWithEveryNumberTakenIsItTooManyFiles) {
  for (int n = 1; n <= kHighestNoteNumber; ++n) WriteWholeFile(NoteFileName(n), "old");
  // The starts cover the bottom, middle and top of the range, one past it, and the number a full
  // directory yields. From each of them the search must come to an end even though nothing is
  // free.
  for (int first : {1, 5000, kHighestNoteNumber, kHighestNoteNumber + 1, FirstNoteNumber(files)}) {
    const NoteSaveResult result = CreateNoteFile(file_system, first, SampleNote());
    EXPECT_EQ(result.error, ErrorNumber::kTooManyFiles) << "from " << first;
    EXPECT_TRUE(result.name.empty());
  }
  // The unchanged count shows that none of the failed saves left a claim or private file behind.
  EXPECT_EQ(NamesInCurrentDirectory().size(), static_cast<std::size_t>(kHighestNoteNumber));
  EXPECT_EQ(ReadWholeFile("note1.jbx"), "old");
  EXPECT_EQ(ReadWholeFile("note9999.jbx"), "old");
}

// A save stopped after each of its steps in turn, on a folder that can name
// a file without replacing and on one like FAT that cannot. Killed: what a
// listing shows then is whole notes only, except on FAT, where only a stop
// right after the note's file was created shows a note, empty; a later run
// removes every private file and claim. Its drive pulled out: the message
// names no note that is there, and every file left behind.
class LaterRun : public PosixFileSystem {
 public:
  // Moves the clock forward by the full leftover age, so that files made a moment ago are old
  // enough to be removed and the test need not wait.
  std::time_t CurrentTime() override { return PosixFileSystem::CurrentTime() + kLeftoverAge; }
};

// like_fat decides whether a rename may replace an existing file, and stop decides whether the
// save is killed or carries on with its drive gone.
struct StoppedSaveCase {
  const char* name;
  bool like_fat;
  testing::StoppingFileSystem::Stop stop;
};

void PrintTo(const StoppedSaveCase& c, std::ostream* os) { *os << c.name; }

class StoppedSaveTest : public NoteFileTest, public ::testing::WithParamInterface<StoppedSaveCase> {
 protected:
  // The folder as a fresh run finds it: note1.jbx, the note another run left.
  static void StartAfresh() {
    // fs::remove deletes a folder only when it is empty, which is enough for claims because they
    // hold nothing.
    for (const std::string& name : NamesInCurrentDirectory()) fs::remove(name);
    WriteWholeFile("note1.jbx", "old");
  }

  // The notes a listing shows, with their bytes.
  std::vector<std::pair<std::string, std::string>> ListedNotes() {
    // Uses the fixture's own file services, not the stopped ones, so the listing is what another
    // program would see after the stop.
    const std::int16_t count = files.CountMatchingFiles("*.jbx");
    StringArray list(0, count);
    // Element 0 carries the pattern in, and elements 1 to count receive the entries. They are
    // filled with 37 blanks beforehand.
    list[0] = "*.jbx";
    for (int i = 1; i <= count; ++i) list[i] = std::string(37, ' ');
    files.ListMatchingFiles(list);
    std::vector<std::pair<std::string, std::string>> notes;
    for (int i = 1; i <= count; ++i) {
      // The name is padded with blanks to 12 characters: in "note1.jbx   " the last other
      // character is at 8, so everything from 9 on is erased. For an all-blank field npos + 1
      // wraps to 0 and the name becomes empty.
      std::string name = list[i].substr(0, 12);
      name.erase(name.find_last_not_of(' ') + 1);
      notes.emplace_back(name, ReadWholeFile(name));
    }
    return notes;
  }
};

TEST_P(StoppedSaveTest, AListingShowsWholeNotesAndEveryFileLeftIsNamed) {
  using Stop = testing::StoppingFileSystem::Stop;
  const std::string note = SampleNote();
  const std::string whole = note + "\r\n";
  std::vector<std::string> stops_showing_a_partial_note;
  // The number of steps is not written down here, so the loop finds it out by itself. If a full
  // save records five steps, the values 0 to 4 each stop it somewhere, and at 5 the condition
  // below ends the loop.
  for (int stop_after = 0;; ++stop_after) {
    StartAfresh();
    testing::StoppingFileSystem stopping;
    stopping.stop_after = stop_after;
    stopping.stop = GetParam().stop;
    stopping.renames_may_replace = GetParam().like_fat;
    // Stays empty when the save is killed, because the exception leaves CreateNoteFile before it
    // can return. With the drive pulled, the save must return normally and report what happened.
    std::optional<NoteSaveResult> result;
    try {
      result = CreateNoteFile(stopping, 1, note);
    } catch (const testing::SaveKilled&) {
    }
    if (static_cast<int>(stopping.steps.size()) <= stop_after) break;  // the save ran to its end
    const std::string step = stopping.steps.back();
    SCOPED_TRACE("stopped after " + step);
    for (const auto& [name, bytes] : ListedNotes()) {
      if (name == "note1.jbx") {
        EXPECT_EQ(bytes, "old");
      } else if (bytes != whole) {
        // An incomplete note is collected here instead of failing at once, so that the exact list
        // of such stops can be compared at the end. It must still be empty: a note holding part of
        // its text fails on the next line.
        stops_showing_a_partial_note.push_back(step);
        EXPECT_EQ(bytes, "") << name;
      }
    }
    // A claim is a folder of no bytes, which no list shows, yet it is named
    // as left like any file: until it is old, it holds its number.
    std::vector<std::string> left = NamesInCurrentDirectory();
    std::erase(left, "note1.jbx");
    if (GetParam().stop == Stop::kKill) {
      LaterRun later;
      RemoveWhatEndedRunsLeft(later);
      std::vector<std::string> after_next_run = NamesInCurrentDirectory();
      std::erase(after_next_run, "note1.jbx");
      // After the clean-up two outcomes are allowed: the new note stands as note2.jbx, or nothing
      // of the save remains. There is no result to check after a kill, so the round ends here.
      EXPECT_LE(after_next_run.size(), 1u) << "only the note itself may stay";
      for (const std::string& name : after_next_run) EXPECT_EQ(name, "note2.jbx");
      continue;
    }
    ASSERT_TRUE(result.has_value());
    // From here on, left is reduced to what the user has to be told about. A note that was saved
    // successfully is no leftover.
    if (result->error == ErrorNumber::kNone) std::erase(left, result->name);
    const std::string message = UnsavedNoteMessage(*result, note);
    if (result->error != ErrorNumber::kNone) {
      EXPECT_EQ(result->error, ErrorNumber::kDiskNotReady);
      // note1.jbx belongs to another run, and naming it could make the user take it for the note
      // that failed.
      EXPECT_EQ(message.find("note1.jbx"), std::string::npos) << message;
    }
    // The drive can go after the note got its name but before the save could confirm it. The file
    // must then be whole, and the message must offer it as a possibility, not as a leftover.
    if (!result->maybe_saved_as.empty()) {
      EXPECT_EQ(ReadWholeFile(result->maybe_saved_as), whole) << "a note named as the drive went";
      EXPECT_NE(message.find("it may be " + result->maybe_saved_as), std::string::npos) << message;
      std::erase(left, result->maybe_saved_as);
    }
    for (const std::string& name : left) {
      // Whatever still remains must appear both in the result's list and in the text shown to the
      // user.
      EXPECT_NE(std::find(result->left_behind.begin(), result->left_behind.end(), name), result->left_behind.end())
          << name << " is left unnamed: " << message;
      EXPECT_NE(message.find(name), std::string::npos) << message;
    }
  }
  // With a rename that may replace, the note's file is created under its final name before it has
  // its content, which gives this one stop with an empty note. The list also fixes that it happens
  // exactly once.
  const std::vector<std::string> expected =
      GetParam().like_fat ? std::vector<std::string>{"created note2.jbx"} : std::vector<std::string>{};
  EXPECT_EQ(stops_showing_a_partial_note, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Drives, StoppedSaveTest,
    ::testing::Values(StoppedSaveCase{"KilledWhereNamesAreGivenWithoutReplacing", false,
                                      testing::StoppingFileSystem::Stop::kKill},
                      StoppedSaveCase{"KilledOnFat", true, testing::StoppingFileSystem::Stop::kKill},
                      StoppedSaveCase{"PulledWhereNamesAreGivenWithoutReplacing", false,
                                      testing::StoppingFileSystem::Stop::kPullDrive},
                      StoppedSaveCase{"PulledOnFat", true, testing::StoppingFileSystem::Stop::kPullDrive}),
    [](const ::testing::TestParamInfo<StoppedSaveCase>& info) { return std::string(info.param.name); });

// A note text holding the given five lines on the composer's rows.
std::string NoteWithLines(const std::vector<std::string>& lines) {
  // Expects at least five strings, each no longer than a line's 39 cells. Each one replaces as
  // many blanks as it has characters, so the text keeps its full length.
  std::string note(kNoteTextLength, ' ');
  for (int line = 1; line <= kNoteLineCount; ++line) {
    const auto offset = static_cast<std::size_t>(NoteOffset(NoteLineRow(line), kNoteLineColumn));
    note.replace(offset, lines[static_cast<std::size_t>(line - 1)].size(), lines[static_cast<std::size_t>(line - 1)]);
  }
  return note;
}

TEST(UnsavedNoteMessageTest, NamesTheFailureAndTheFileThenGivesTheLines) {
  // The trailing blanks of the first line must go, while the indent of the third and the empty
  // lines between must stay.
  const std::string note = NoteWithLines({"hello world   ", "", "  indented", "", "last"});
  EXPECT_EQ(UnsavedNoteMessage(NoteSaveResult{ErrorNumber::kDiskFull, "note3.jbx", false, {}, {}}, note),
            "Disk full: the note could not be saved as note3.jbx. Its text:\n"
            "hello world\n\n  indented\n\nlast");
}

TEST(UnsavedNoteMessageTest, WithoutAFreeNumberSaysSo) {
  const std::string message = UnsavedNoteMessage(NoteSaveResult{ErrorNumber::kTooManyFiles, {}, true, {}, {}},
                                                 NoteWithLines({"a", "", "", "", ""}));
  EXPECT_EQ(message.rfind("Too many files: ", 0), 0u) << message;
  EXPECT_NE(message.find("9999"), std::string::npos) << message;
  // Four line breaks separate five lines and none follows the last, so empty lines at the end of a
  // note are kept too.
  EXPECT_TRUE(message.ends_with(". Its text:\na\n\n\n\n")) << message;
}

TEST(UnsavedNoteMessageTest, NoteBytesArriveAsGlyphsNeverAsControlCodes) {
  // The bytes are code page 437 characters, some of which a terminal would obey as control codes
  // if they were sent raw. The literal "\x9B" is split from "1m" because a hex escape takes in
  // every hex digit that follows, so the 1 would become part of it.
  const std::string note = NoteWithLines({"caf\x82 \x7F", "\x1B[2J\x07",
                                          "\x9B"
                                          "1m",
                                          "", ""});
  const std::string message =
      UnsavedNoteMessage(NoteSaveResult{ErrorNumber::kPathFileAccessError, "note1.jbx", false, {}, {}}, note);
  const std::string text = message.substr(message.find(":\n") + 2);
  EXPECT_EQ(text, "café ⌂\n←[2J•\n¢1m\n\n");
  // Checks the text glyph by glyph, with the line break as the one control code allowed. The range
  // from 127 to 159 is excluded as well, as it holds DEL and the C1 controls, among them U+009B,
  // which can start a terminal sequence.
  for (std::string_view rest = text; !rest.empty();) {
    const Utf8Step step = DecodeUtf8(rest);
    ASSERT_TRUE(step.glyph.has_value());
    const char32_t glyph = *step.glyph;
    EXPECT_TRUE(glyph == U'\n' || (glyph >= 32 && (glyph < 127 || glyph > 159)))
        << "glyph " << static_cast<std::uint32_t>(glyph);
    rest.remove_prefix(step.used);
  }
}

TEST_F(NoteFileTest, ADriveGoneWhenTheSaveBeginsNamesNoNote) {
  WriteWholeFile("note1.jbx", "old");
  testing::FailingFileSystem pulled;
  // With both listing and creating failing, the save cannot learn whether any number is free. The
  // message therefore leaves out the "as note1.jbx" part, which would point at the older note of
  // that name.
  pulled.faults.list = ENOTCONN;
  pulled.faults.create = ENOTCONN;
  const NoteSaveResult result = CreateNoteFile(pulled, 1, SampleNote());
  EXPECT_EQ(result.error, ErrorNumber::kDiskNotReady);
  EXPECT_EQ(UnsavedNoteMessage(result, NoteWithLines({"kept", "", "", "", ""})),
            "Disk not ready: the note could not be saved. Its text:\nkept\n\n\n\n");
}

}  // namespace
}  // namespace jotbox
