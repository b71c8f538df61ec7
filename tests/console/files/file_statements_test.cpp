/*
 * Runs the create and delete statements on real files and judges them by the error number they
 * give and by what is on disk afterwards. The plain tests go through short wrappers on this
 * system's files, while the others pass a substitute file system that fails, interferes, stops
 * part way or counts. A test of a listed deletion has a fixed order: write the note, take its
 * identity, let something change it or the file system, then delete and compare the error, the
 * kept flags and the names in the folder. The last tables pin the message for an error number and
 * the number for a host error.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "console/files/errno_mappings.h"
#include "console/files/error_messages.h"
#include "console/files/file_services.h"
#include "console/files/file_statements.h"
#include "host/posix_file_system.h"
#include "support/case_names.h"
#include "support/errno_names.h"
#include "support/failing_file_system.h"
#include "support/file_test_support.h"
#include "support/interfering_file_system.h"
#include "support/status_identity.h"
#include "support/stopping_file_system.h"

namespace jotbox {
namespace {

using testing::Exists;
using testing::FailingFileSystem;
using testing::IdentityNow;
using testing::InterferingFileSystem;
using testing::Privileges;
using testing::ReadBytes;
using testing::RunInChild;
using testing::TemporaryDirectory;
using testing::WriteBytes;

// 1040 characters with every byte value in them.
std::string NoteLine() {
  // 1040 is four full rounds of 256 and 16 more, so zero bytes, CR, LF and Ctrl-Z stand in the
  // middle of the line. A writer that stopped at a zero or translated line ends would give other
  // bytes.
  std::string line;
  for (int i = 0; i < 1040; ++i) line += static_cast<char>(i % 256);
  return line;
}

// The statements on this system's files, with their error numbers as the
// error state holds them.
std::int16_t CreateFileWithLine(std::string_view name, std::string_view line) {
  // The call is qualified because this two-argument wrapper hides the three-argument function of
  // the same name from ordinary lookup in this namespace.
  return NumberOf(jotbox::CreateFileWithLine(ThisSystemsFiles(), name, line));
}

std::int16_t DeleteNamedFile(std::string_view name) {
  return NumberOf(jotbox::DeleteNamedFile(ThisSystemsFiles(), name));
}

// No bytes are given with the identity here (nullopt). The tests that expect a deletion to succeed
// pass the note's bytes as well.
ListedDeletion DeleteListedFile(std::string_view name, const FileIdentity& listed) {
  return jotbox::DeleteListedFile(ThisSystemsFiles(), name, ListedFile{listed, std::nullopt});
}

class FileStatementsTest : public ::testing::Test {
 protected:
  // The tests use bare names and list ".", so this directory has to be the working directory while
  // a test body runs. A new fixture is built for each test, so none sees the files of another.
  TemporaryDirectory directory;
};

TEST_F(FileStatementsTest, CreateFileWithLineWritesTheLineAndCrLfByteExact) {
  const std::string line = NoteLine();
  EXPECT_EQ(CreateFileWithLine("note1.jbx", line), 0);
  const std::string content = ReadBytes("note1.jbx");
  // 1040 bytes of line and 2 of CR LF. A wrong size ends the test here, before two long strings
  // full of unprintable bytes are compared and printed.
  ASSERT_EQ(content.size(), 1042u);
  EXPECT_EQ(content, line + "\r\n");
}

TEST_F(FileStatementsTest, CreateFileWithLineGivesTheUsualModeLessTheUmask) {
  // The mask belongs to the whole process, so it is set to a known value and put back straight
  // after the call, before a failing assertion can leave the test. With 022 masked out, the usual
  // 0666 becomes 0644.
  const mode_t mask = ::umask(022);
  EXPECT_EQ(CreateFileWithLine("note1.jbx", "x"), 0);
  ::umask(mask);
  struct stat info {};
  ASSERT_EQ(::stat("note1.jbx", &info), 0);
  // st_mode also holds the file type, which 0777 takes off before the comparison.
  EXPECT_EQ(info.st_mode & 0777, 0644u);
}

TEST_F(FileStatementsTest, CreateFileWithLineNeverReplacesAFile) {
  WriteBytes("note2.jbx", "the older note");
  // The bytes are read back as well as the number, since a create that truncated the file and then
  // failed would also return an error.
  EXPECT_EQ(CreateFileWithLine("note2.jbx", NoteLine()), 58);
  EXPECT_EQ(ReadBytes("note2.jbx"), "the older note");
}

TEST_F(FileStatementsTest, CreateFileWithLineRefusesAnEmptyName) {
  EXPECT_EQ(CreateFileWithLine("", "x"), 64);
  // The length of 3 keeps the zero byte in the string; built from the literal alone it would be
  // "a". Host calls end a name at the first zero, so an unchecked name would create "a", which the
  // next line rules out.
  EXPECT_EQ(CreateFileWithLine(std::string("a\0b", 3), "x"), 64);
  EXPECT_FALSE(Exists("a"));
}

TEST_F(FileStatementsTest, CreateFileWithLineInADirectoryWithoutWriteRightIsAnAccessError) {
  std::filesystem::create_directory("locked");
  ::chmod("locked", 0555);
  // Root is not held back by mode 0555, so the call drops its privileges first. Without that the
  // file would be created when the tests run as root. The number travels back from the child as
  // text.
  const std::string report =
      RunInChild([] { return std::to_string(CreateFileWithLine("locked/note1.jbx", NoteLine())); }, Privileges::kDrop);
  EXPECT_EQ(report, "75");
  EXPECT_FALSE(Exists("locked/note1.jbx"));
}

TEST_F(FileStatementsTest, AWritePastTheFileSizeLimitIsADiskFullAndLeavesNoFile) {
  const std::string report = RunInChild(
      [] {
        // A limit of 100 bytes cuts the 1042-byte note short. It is set in a child because it
        // holds for the whole process, and a lowered hard limit cannot be raised again without
        // privilege.
        const struct rlimit limit { 100, 100 };
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return std::string("setrlimit failed");
        const std::int16_t result = CreateFileWithLine("note1.jbx", NoteLine());
        // With a null new action, sigaction changes nothing and just reports the present one.
        // Writing past the limit raises SIGXFSZ, which by default ends the process, so the create
        // has to hold the signal off to be able to return a number at all.
        struct sigaction now {};
        ::sigaction(SIGXFSZ, nullptr, &now);
        // The default action must be back after the create, or the rest of the program would run
        // with a changed signal setting.
        const bool restored = now.sa_handler == SIG_DFL;
        return std::to_string(result) + (restored ? " restored" : " not restored");
      },
      Privileges::kKeep);
  // The number is that of a full disk, as EFBIG maps to 61 in the table at the end. Part of the
  // note may have been written before the limit was met, so the failed create also has to take its
  // file away.
  EXPECT_EQ(report, "61 restored");
  EXPECT_FALSE(Exists("note1.jbx"));
}

TEST_F(FileStatementsTest, DeleteNamedFileRemovesTheFile) {
  WriteBytes("note1.jbx", "x");
  EXPECT_EQ(DeleteNamedFile("note1.jbx"), 0);
  EXPECT_FALSE(Exists("note1.jbx"));
  // The second deletion of the same name finds nothing and gives 53, so a missing file is an error
  // and not a quiet success.
  EXPECT_EQ(DeleteNamedFile("note1.jbx"), 53);
}

TEST_F(FileStatementsTest, DeleteNamedFileKeepsAReadOnlyFileEvenForRoot) {
  WriteBytes("note1.jbx", "x");
  ::chmod("note1.jbx", 0444);
  // Unix removal asks for write permission on the folder, not on the file, so a plain unlink would
  // remove this 0444 file. The refusal has to come from a look at the file's own mode, and that
  // must hold for root too. The call is made first with the test's own rights and then with
  // dropped ones.
  EXPECT_EQ(DeleteNamedFile("note1.jbx"), 75);
  EXPECT_TRUE(Exists("note1.jbx"));
  const std::string report = RunInChild([] { return std::to_string(DeleteNamedFile("note1.jbx")); }, Privileges::kDrop);
  EXPECT_EQ(report, "75");
  EXPECT_TRUE(Exists("note1.jbx"));
}

TEST_F(FileStatementsTest, DeleteNamedFileOfADirectoryIsAnAccessError) {
  std::filesystem::create_directory("x.jbx");
  // A directory whose name looks like a note's is refused and stays, although it is empty and
  // could be removed.
  EXPECT_EQ(DeleteNamedFile("x.jbx"), 75);
  EXPECT_TRUE(Exists("x.jbx"));
  EXPECT_EQ(DeleteNamedFile(""), 64);
}

TEST_F(FileStatementsTest, DeleteNamedFileWithoutTheRightToIsAnAccessError) {
  std::filesystem::create_directory("locked");
  // The file goes in before the folder loses its write permission; the other way round this step
  // would itself fail for an ordinary user.
  WriteBytes("locked/note1.jbx", "x");
  ::chmod("locked", 0555);
  const std::string report =
      RunInChild([] { return std::to_string(DeleteNamedFile("locked/note1.jbx")); }, Privileges::kDrop);
  EXPECT_EQ(report, "75");
  EXPECT_TRUE(Exists("locked/note1.jbx"));
}

// --- Faults injected through the file system ---------------------------------------

TEST_F(FileStatementsTest, AFailedCreateGivesTheNumberOfItsFailure) {
  // A full disk and a used-up quota share number 61, while a read-only file system gets 70 and not
  // the 75 of a refused access. Each round has a new file system, and the host error is printed
  // when a round fails.
  for (const auto& [error, number] : {std::pair{ENOSPC, 61}, std::pair{EDQUOT, 61}, std::pair{EROFS, 70}}) {
    FailingFileSystem failing;
    failing.faults.create = error;
    EXPECT_EQ(NumberOf(jotbox::CreateFileWithLine(failing, "note1.jbx", "x")), number) << error;
  }
  EXPECT_FALSE(Exists("note1.jbx"));
}

// A note counts as saved only once the disk has it: a power cut after the
// save loses nothing.
TEST_F(FileStatementsTest, ANoteIsSyncedWholeBeforeItIsSavedAndAFailedSyncIsAFailure) {
  FailingFileSystem files;
  // synced_sizes holds one entry for each sync, with the file's size at that moment. A sync made
  // before the CR LF was written would record 1040 instead of 1042.
  EXPECT_EQ(NumberOf(jotbox::CreateFileWithLine(files, "note1.jbx", NoteLine())), 0);
  EXPECT_EQ(files.synced_sizes, std::vector<std::int64_t>{1042}) << "one sync, after the last byte";

  FailingFileSystem failing;
  failing.faults.sync = EIO;
  EXPECT_EQ(NumberOf(jotbox::CreateFileWithLine(failing, "note2.jbx", NoteLine())), 57);
  // One entry even though the sync failed: it is tried once and not repeated. The note was already
  // written in full by then, so the create has to remove it before it returns 57.
  EXPECT_EQ(failing.synced_sizes.size(), 1u);
  EXPECT_FALSE(Exists("note2.jbx")) << "nothing left that looks saved";
}

TEST_F(FileStatementsTest, AFailedRemovalKeepsTheFile) {
  WriteBytes("note1.jbx", "kept");
  FailingFileSystem failing;
  // EACCES comes back as 75, the same number a read-only file gives. The bytes are compared
  // afterwards, not just the name.
  failing.faults.remove = EACCES;
  EXPECT_EQ(NumberOf(jotbox::DeleteNamedFile(failing, "note1.jbx")), 75);
  EXPECT_EQ(ReadBytes("note1.jbx"), "kept");
}

// --- Deleting only the listed file ------------------------------------------------

std::vector<std::string> NamesHere() {
  // A directory iterator gives names in no particular order, so they are sorted to be compared
  // with fixed lists. Every kind of entry is included, so stray temporary files, links and
  // directories show up.
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(".")) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A changed note is no error: the deletion gives 0 with kept true. A note that is gone or
// read-only gives 53 or 75 with kept false, even though the read-only one is still on disk. So
// kept tells that a change was noticed, not merely that a file remains.
struct ListedChangeCase {
  const char* title;
  std::function<void()> change;  // made to note2.jbx after it was listed
  std::int16_t error;
  bool kept;
  std::vector<std::string> names_after;  // every name in the folder afterwards
};

// GoogleTest finds this function by argument lookup and prints the title when a case fails, in
// place of the raw bytes of the struct.
void PrintTo(const ListedChangeCase& c, std::ostream* out) { *out << c.title; }

// Each change on a folder that renames without replacing, and on one that
// cannot (as FAT and exFAT), where nothing is moved.
class DeleteListedFileTest : public FileStatementsTest,
                             public ::testing::WithParamInterface<std::tuple<ListedChangeCase, bool>> {};

TEST_P(DeleteListedFileTest, DeletesOnlyTheFileThatWasListed) {
  const auto& [change, renames_may_replace] = GetParam();
  WriteBytes("note1.jbx", "one");
  WriteBytes("note2.jbx", "listed");
  // A fixed time lets a case put back exactly this time after a change, or move it by one in the
  // last field. The identity is taken after it is set and before the change, or the two would not
  // differ as the case intends.
  testing::SetModified("note2.jbx", 2026, 1, 2, 3, 4);
  const FileIdentity listed = IdentityNow("note2.jbx");
  change.change();
  // Read after the change and before the deletion, because the change decides which bytes must
  // survive. In the link case these are note1.jbx's bytes, read through the link.
  const std::string before = Exists("note2.jbx") ? ReadBytes("note2.jbx") : "";
  InterferingFileSystem files;
  files.renames_may_replace = renames_may_replace;

  const ListedDeletion deletion = jotbox::DeleteListedFile(files, "note2.jbx", ListedFile{listed, "listed"});

  EXPECT_EQ(NumberOf(deletion.error), change.error);
  EXPECT_EQ(deletion.kept, change.kept);
  // These checks cover the changed notes. A read-only note is covered by the list of names below,
  // and a missing one has nothing to compare.
  if (change.kept) {
    EXPECT_EQ(deletion.kept_as, "note2.jbx");
    EXPECT_EQ(ReadBytes("note2.jbx"), before) << "the file under the name is left as it was";
  }
  EXPECT_EQ(NamesHere(), change.names_after) << "no private name is left behind";
  // In the link case a deletion that followed the link would harm this file instead of note2.jbx.
  EXPECT_EQ(ReadBytes("note1.jbx"), "one");
  // On such a folder a note moved aside might overwrite a newer one when it is put back, so the
  // deletion must do without the move altogether.
  if (renames_may_replace) {
    EXPECT_EQ(files.moves, 0) << "what could not go back is never moved";
  }
}

// Eight changes on two kinds of folder make 16 tests. The suffix for the second kind keeps the
// test names unique, and the titles hold only letters because GoogleTest does not take spaces in
// names.
INSTANTIATE_TEST_SUITE_P(
    Changes, DeleteListedFileTest,
    ::testing::Combine(
        ::testing::Values(
            ListedChangeCase{"Unchanged", [] {}, 0, false, {"note1.jbx"}},
            // Another instance deleted it and saved a new note under the same name.
            ListedChangeCase{"Replaced",
                             [] {
                               // The new note has 10 bytes against the 6 of "listed", so its size
                               // alone gives it away.
                               std::filesystem::remove("note2.jbx");
                               WriteBytes("new.tmp", "a new note");
                               std::filesystem::rename("new.tmp", "note2.jbx");
                             },
                             0,
                             true,
                             {"note1.jbx", "note2.jbx"}},
            ListedChangeCase{"SizeChanged",
                             [] { WriteBytes("note2.jbx", "listed, then written again"); },
                             0,
                             true,
                             {"note1.jbx", "note2.jbx"}},
            ListedChangeCase{"ModificationTimeChanged",
                             [] { testing::SetModified("note2.jbx", 2026, 1, 2, 3, 5); },
                             0,
                             true,
                             {"note1.jbx", "note2.jbx"}},
            // fusefat keeps a file's time, and its size, when it is written over.
            ListedChangeCase{"WrittenOverKeepingItsSizeAndTime",
                             [] {
                               // "LISTED" has six bytes like "listed" and the time is set back
                               // below, so size and time match the listing. The note can be kept
                               // only because its bytes were passed to the deletion and are
                               // compared.
                               WriteBytes("note2.jbx", "LISTED");
                               testing::SetModified("note2.jbx", 2026, 1, 2, 3, 4);
                             },
                             0,
                             true,
                             {"note1.jbx", "note2.jbx"}},
            ListedChangeCase{"ReplacedByALink",
                             [] {
                               std::filesystem::remove("note2.jbx");
                               // The link leads to an ordinary file, so a check that followed it
                               // would not see that the name itself is no longer a file. The link
                               // must stay, as the list of names shows.
                               std::filesystem::create_symlink("note1.jbx", "note2.jbx");
                             },
                             0,
                             true,
                             {"note1.jbx", "note2.jbx"}},
            ListedChangeCase{"Gone", [] { std::filesystem::remove("note2.jbx"); }, 53, false, {"note1.jbx"}},
            ListedChangeCase{"MadeReadOnly",
                             [] { ::chmod("note2.jbx", 0444); },
                             75,
                             false,
                             {"note1.jbx", "note2.jbx"}}),
        ::testing::Bool()),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).title) + (std::get<1>(info.param) ? "RenamesMayReplace" : "");
    });

// What another program does in the moment the listed note is moved aside,
// and what the move itself does to the file on some file systems.
struct MoveCase {
  const char* title;
  // Both hooks receive the name before the move and the private name after it. A case sets a hook
  // to nullptr when nothing happens at that moment.
  std::function<void(const std::string& from, const std::string& to)> before_move;
  std::function<void(const std::string& from, const std::string& to)> after_move;
  bool kept;
  // The name the note has at the end, or empty when it was deleted. It differs from note2.jbx when
  // that name was taken again in the meantime.
  std::string kept_as;
  std::vector<std::pair<std::string, std::string>> files_after;  // every file in the folder and its bytes
};

void PrintTo(const MoveCase& c, std::ostream* out) { *out << c.title; }

// Renaming a finished file over the name puts a different file there in one step. The name is
// never absent, and the old file is not written to, unlike with WriteBytes on the name itself.
void ReplaceWith(const std::string& name, const std::string& bytes) {
  WriteBytes("other.tmp", bytes);
  std::filesystem::rename("other.tmp", name);
}

class DeleteListedFileWhileMovedTest : public FileStatementsTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(DeleteListedFileWhileMovedTest, KeepsEveryOtherNoteUnderANoteName) {
  const MoveCase& move = GetParam();
  WriteBytes("note1.jbx", "one");
  WriteBytes("note2.jbx", "listed");
  testing::SetModified("note2.jbx", 2026, 1, 2, 3, 4);
  const FileIdentity listed = IdentityNow("note2.jbx");
  InterferingFileSystem files;
  files.before_move = move.before_move;
  files.after_move = move.after_move;
  // Gives note3.jbx, note4.jbx and note5.jbx for 0, 1 and 2 and an empty string from 3 on, so the
  // supply of names has an end.
  const SpareNames spare_names = [](int i) { return i < 3 ? "note" + std::to_string(3 + i) + ".jbx" : ""; };

  const ListedDeletion deletion =
      jotbox::DeleteListedFile(files, "note2.jbx", ListedFile{listed, "listed"}, spare_names);

  EXPECT_EQ(deletion.error, ErrorNumber::kNone);
  EXPECT_EQ(deletion.kept, move.kept);
  EXPECT_EQ(deletion.kept_as, move.kept_as);
  // The move aside is counted once, also in the cases where the note is put back afterwards.
  EXPECT_EQ(files.moves, 1);
  // Names are paired with bytes, so two notes that had swapped places would be noticed, which a
  // list of names alone would miss.
  std::vector<std::pair<std::string, std::string>> files_after;
  for (const std::string& name : NamesHere()) files_after.emplace_back(name, ReadBytes(name));
  EXPECT_EQ(files_after, move.files_after) << "no note is lost, replaced or left under a private name";
}

// The third case runs through both hooks. "another note" replaces the listed one and is moved
// aside in its stead, then "a third note" takes note2.jbx. The moved note cannot go back without
// replacing that one, so it gets the first spare name, note3.jbx.
INSTANTIATE_TEST_SUITE_P(
    Moments, DeleteListedFileWhileMovedTest,
    ::testing::Values(MoveCase{"ReplacedWhileMovedAside",
                               [](const std::string& from, const std::string&) { ReplaceWith(from, "another note"); },
                               nullptr,
                               true,
                               "note2.jbx",
                               {{"note1.jbx", "one"}, {"note2.jbx", "another note"}}},
                      // Only the bytes tell this one from the listed note.
                      MoveCase{"ReplacedByOneOfTheSameSizeAndTime",
                               [](const std::string& from, const std::string&) {
                                 // The replacement takes the name just before the move, so the
                                 // file moved aside is the wrong one. Its size and time agree with
                                 // the listing, so it has to be read after the move to be
                                 // recognized and put back.
                                 ReplaceWith(from, "LISTED");
                                 testing::SetModified(from, 2026, 1, 2, 3, 4);
                               },
                               nullptr,
                               true,
                               "note2.jbx",
                               {{"note1.jbx", "one"}, {"note2.jbx", "LISTED"}}},
                      MoveCase{"ReplacedAndItsNameTakenAgain",
                               [](const std::string& from, const std::string&) { ReplaceWith(from, "another note"); },
                               [](const std::string& from, const std::string&) { WriteBytes(from, "a third note"); },
                               true,
                               "note3.jbx",
                               {{"note1.jbx", "one"}, {"note2.jbx", "a third note"}, {"note3.jbx", "another note"}}},
                      // FAT through FUSE gives a moved file the time of the move.
                      MoveCase{"MovedWithANewTimeStamp",
                               nullptr,
                               [](const std::string&, const std::string& to) {
                                 // The moved file is still the listed note although its time no
                                 // longer agrees, so a new time after the move must not count as a
                                 // change. The next case does the same with a new file number. In
                                 // both the bytes are unchanged and the note is deleted.
                                 testing::SetModified(to, 2027, 5, 6, 7, 8);
                               },
                               false,
                               "",
                               {{"note1.jbx", "one"}}},
                      MoveCase{"MovedWithANewFileNumber",
                               nullptr,
                               [](const std::string&, const std::string& to) { ReplaceWith(to, ReadBytes(to)); },
                               false,
                               "",
                               {{"note1.jbx", "one"}}}),
    [](const ::testing::TestParamInfo<MoveCase>& info) { return std::string(info.param.title); });

// On FAT nothing is moved: the note is looked at once more just before it is
// removed in place, so that one another instance put in its place after its
// bytes were checked (of the same size and time, even) is kept.
TEST_F(FileStatementsTest, WhereNothingMovesANoteReplacedAfterItsCheckIsKept) {
  WriteBytes("note2.jbx", "listed");
  testing::SetModified("note2.jbx", 2026, 1, 2, 3, 4);
  const FileIdentity listed = IdentityNow("note2.jbx");
  InterferingFileSystem files;
  files.renames_may_replace = true;
  bool replaced = false;
  // The hook acts on the first close alone, which comes when the note has been read for the check.
  // The flag leaves later closes without effect, so the replacement is made once.
  files.after_close = [&replaced] {
    if (replaced) return;
    replaced = true;
    ReplaceWith("note2.jbx", "LISTED");
    testing::SetModified("note2.jbx", 2026, 1, 2, 3, 4);
  };

  const ListedDeletion deletion = jotbox::DeleteListedFile(files, "note2.jbx", ListedFile{listed, "listed"});

  // Shows that the hook really ran. Otherwise the note would never have been replaced, and the
  // checks below would fail for a misleading reason.
  ASSERT_TRUE(replaced);
  EXPECT_EQ(deletion.error, ErrorNumber::kNone);
  EXPECT_TRUE(deletion.kept);
  EXPECT_EQ(deletion.kept_as, "note2.jbx");
  EXPECT_EQ(ReadBytes("note2.jbx"), "LISTED");
  EXPECT_EQ(files.moves, 0);
}

// An NTFS drive pulled out while the folder's renaming is tried by linking,
// between the link and the removal of the first name: both trial files stay,
// and the deletion names them.
TEST_F(FileStatementsTest, TrialFilesADrivePulledOutLeftAreNamed) {
  WriteBytes("note2.jbx", "listed");
  const FileIdentity listed = IdentityNow("note2.jbx");
  testing::StoppingFileSystem files;
  files.stop = testing::StoppingFileSystem::Stop::kPullDrive;
  files.stop_after = 3;  // created, written, synced, then linked

  const ListedDeletion deletion = jotbox::DeleteListedFile(files, "note2.jbx", ListedFile{listed, "listed"});

  ASSERT_EQ(files.steps.size(), 4u);
  // A private name is the note's name, a tilde, a process number, a counter and a purpose. The
  // link adds "-moved" to the trial's name, so both names exist when the drive goes.
  EXPECT_EQ(files.steps.back(), "linked note2.jbx~4194305-1-trial-moved");
  EXPECT_EQ(deletion.error, ErrorNumber::kDiskNotReady);
  // The note itself is not among the files left behind: the trial comes before the note is moved,
  // so it still has its own name.
  const std::vector<std::string> left{"note2.jbx~4194305-1-trial", "note2.jbx~4194305-1-trial-moved"};
  EXPECT_EQ(deletion.left_behind, left);
  // "note2.jbx" is the beginning of both trial names and so sorts before them, which makes this
  // list match the sorted one.
  std::vector<std::string> expected_names = left;
  expected_names.insert(expected_names.begin(), "note2.jbx");
  EXPECT_EQ(NamesHere(), expected_names);
}

// What runs that ended part way left, and what the next run removes: only the
// program's own files (a note not yet named, trial files) of a process that
// is gone, and on a shared drive only those older than a few minutes.
class DriveOfLeftovers : public PosixFileSystem {
 public:
  // The kind of drive and the clock are set by the test, so that age can be tried without waiting
  // and without a network drive. Everything else still works on real files.
  bool shared = false;
  std::time_t now = 0;
  bool IsSharedFolder(const std::string&) override { return shared; }
  std::time_t CurrentTime() override { return now; }
};

TEST_F(FileStatementsTest, TheNextRunRemovesOnlyWhatEndedRunsLeft) {
  const std::string gone = "4194305";  // above the highest process number
  // The running process may still be using its own private files, so a name with its number has to
  // stay.
  const std::string own = std::to_string(ThisSystemsFiles().ProcessNumber());
  struct Leftover {
    std::string name;
    bool removed;  // by the next run, once it may
  };
  // Most of the names that stay break one rule each. "x" is no counter, "newer" is no known
  // purpose, "notes.txt" is no note, and the number followed by "1-new" reads as process 41943051
  // with no counter. NOTE3.JBX is removed like the rest, so the case of the letters does not
  // matter.
  const std::vector<Leftover> leftovers = {
      {"note2.jbx~" + gone + "-1-new", true},
      {"note2.jbx~" + gone + "-2-trial", true},
      {"note2.jbx~" + gone + "-2-trial-moved", true},
      {"NOTE3.JBX~" + gone + "-1-new", true},
      {"note2.jbx~" + gone + "-1", false},  // a note moved aside to be deleted
      {"note2.jbx~" + own + "-1-new", false},
      {"note2.jbx~1-1-new", false},  // a process that runs
      {"notes.txt~" + gone + "-1-new", false},
      {"note2.jbx~" + gone + "-x-new", false},
      {"note2.jbx~" + gone + "-1-newer", false},
      {"note2.jbx~" + gone + "1-new", false},
      {"note1.jbx", false},
  };
  struct Drive {
    const char* title;
    bool shared;
    std::time_t age;
    bool removes;
  };
  // The second drive is exactly kLeftoverAge old, so the limit itself already counts as old
  // enough. On a shared drive a process number may come from another machine and tells nothing
  // here, so 60 seconds is too young even for a number that is gone.
  for (const Drive drive :
       {Drive{"local, just left", false, 0, true}, Drive{"shared, left long ago", true, kLeftoverAge, true},
        Drive{"shared, left a minute ago", true, 60, false}}) {
    SCOPED_TRACE(drive.title);
    for (const Leftover& leftover : leftovers) WriteBytes(leftover.name, "x");
    // A directory with the name of a leftover must stay on all three drives, as leftovers are
    // files. The claim below is the reverse: there the directory counts and the file of the same
    // form does not.
    std::filesystem::create_directory("note4.jbx~" + gone + "-1-new");
    std::filesystem::create_directory("note5.jbx~claim");
    WriteBytes("note6.jbx~claim", "x");
    DriveOfLeftovers files;
    files.shared = drive.shared;
    // note1.jbx is written last of the leftovers, so all of them are at least drive.age old by
    // this clock. Using its time rather than the system's makes an age of 0 possible.
    files.now = IdentityNow("note1.jbx").modified + drive.age;
    FileErrorState errors;
    FileServices services(errors, files);
    // Counted before the clean-up, while the private names are still there. Only note1.jbx
    // matches, and it does so although the pattern is in capitals.
    EXPECT_EQ(services.CountMatchingFiles("*.JBX"), 1) << "no private name is ever listed";

    RemoveWhatEndedRunsLeft(files);

    for (const Leftover& leftover : leftovers) {
      // A name goes when both hold: it is a leftover, and this drive is one where leftovers may be
      // removed now.
      EXPECT_EQ(Exists(leftover.name), !(leftover.removed && drive.removes)) << leftover.name;
    }
    EXPECT_TRUE(std::filesystem::is_directory("note4.jbx~" + gone + "-1-new"));
    // A claim names no process: only its age tells that its save has ended.
    EXPECT_EQ(std::filesystem::is_directory("note5.jbx~claim"), drive.age < kLeftoverAge);
    EXPECT_TRUE(Exists("note6.jbx~claim")) << "a file is no claim";
    // Empties the folder for the next drive. remove_all is used because some of the names are
    // directories.
    for (const std::string& name : NamesHere()) std::filesystem::remove_all(name);
  }
}

TEST_F(FileStatementsTest, AListedFileThatCannotBeRemovedIsPutBackUnderItsName) {
  WriteBytes("note2.jbx", "listed");
  const FileIdentity listed = IdentityNow("note2.jbx");
  FailingFileSystem failing;
  failing.faults.remove = EIO;
  failing.faults.removals_let_through = 1;  // the trial of the folder's renaming
  const ListedDeletion deletion = jotbox::DeleteListedFile(failing, "note2.jbx", ListedFile{listed, "listed"});
  // The first removal takes away the trial file and the second, of the note moved aside, fails
  // with EIO, which is 57. The note is under a private name by then and has to be renamed back.
  EXPECT_EQ(NumberOf(deletion.error), 57);
  EXPECT_FALSE(deletion.kept) << "kept for a failure, not for a change";
  // kept_as names the note although kept is false, so a caller can tell where the file is after a
  // failure too.
  EXPECT_EQ(deletion.kept_as, "note2.jbx");
  EXPECT_EQ(ReadBytes("note2.jbx"), "listed");
  EXPECT_EQ(NamesHere(), (std::vector<std::string>{"note2.jbx"})) << "no private name is left behind";
}

// Files the deleter creates: the trials of the folder's renaming. The first
// refused_creations of them fail as on a full drive.
class TrialCountingFileSystem : public PosixFileSystem {
 public:
  int refused_creations = 0;
  int creations = 0;
  // A refused creation is counted as well, and it returns before the real one is called, so it
  // leaves no file.
  CreateOutcome CreateWithContent(const std::string& name, std::string_view content) override {
    ++creations;
    if (refused_creations > 0) {
      --refused_creations;
      return CreateOutcome{ENOSPC, false};
    }
    return PosixFileSystem::CreateWithContent(name, content);
  }
};

TEST_F(FileStatementsTest, AFolderIsTriedOnceUnlessItsTrialFailed) {
  // With no refusal the first deletion tries the folder and the other two rely on the result,
  // which makes 1 creation. With one refusal the first trial tells nothing and is not remembered,
  // so the second deletion tries again and the third relies on that, which makes 2. A failed trial
  // does not stop a deletion: all three succeed.
  struct Case {
    int refused_creations;
    int creations;  // for the three deletions
  };
  for (const Case c : {Case{0, 1}, Case{1, 2}}) {
    SCOPED_TRACE(c.refused_creations);
    TrialCountingFileSystem files;
    files.refused_creations = c.refused_creations;
    // One deleter serves all three notes, because what it learned about the folder has to last
    // from one deletion to the next.
    ListedFileDeleter deleter(files);
    for (const char* name : {"note1.jbx", "note2.jbx", "note3.jbx"}) {
      WriteBytes(name, name);
      EXPECT_EQ(deleter.Delete(name, ListedFile{IdentityNow(name), name}).error, ErrorNumber::kNone);
    }
    EXPECT_EQ(files.creations, c.creations);
    EXPECT_EQ(NamesHere(), std::vector<std::string>{}) << "each deleted, no trial file left";
  }
}

// A drive that calls every name taken: a deletion gives up after a bounded
// number of private names, the note kept, rather than trying them for ever.
class EveryNameTakenFileSystem : public PosixFileSystem {
 public:
  // Each request for a private name is counted. The exception turns an endless search into a
  // failed test instead of a run that hangs.
  int moves = 0;
  int MoveToUnusedName(const std::string&, const std::string&) override {
    // Far past any bound a deletion keeps to.
    if (++moves > 1'000'000) throw std::runtime_error("private names tried without end");
    return EEXIST;
  }
};

TEST_F(FileStatementsTest, ADriveThatCallsEveryNameTakenEndsTheDeletion) {
  WriteBytes("note2.jbx", "listed");
  EveryNameTakenFileSystem files;
  const ListedDeletion deletion =
      jotbox::DeleteListedFile(files, "note2.jbx", ListedFile{IdentityNow("note2.jbx"), "listed"});
  // The refusal of the last name tried becomes the error. kept is false because the note was not
  // found changed, and it still has its own name.
  EXPECT_EQ(deletion.error, ErrorNumber::kFileAlreadyExists);
  EXPECT_FALSE(deletion.kept);
  EXPECT_EQ(ReadBytes("note2.jbx"), "listed");
  EXPECT_EQ(NamesHere(), std::vector<std::string>{"note2.jbx"});
}

TEST_F(FileStatementsTest, DeleteListedFileRefusesAnUnusableName) {
  // No file is behind either name, so kBadFileName rather than a file not found shows that the
  // name is judged first.
  EXPECT_EQ(DeleteListedFile("", FileIdentity{}).error, ErrorNumber::kBadFileName);
  EXPECT_EQ(DeleteListedFile(std::string("a\0b", 3), FileIdentity{}).error, ErrorNumber::kBadFileName);
}

// The put-back after a file was found changed: a file that takes the name in
// that moment is never replaced, by either way of renaming.
using RenameWay = int (*)(const std::string&, const std::string&);

class RenameWithoutReplacingTest : public FileStatementsTest, public ::testing::WithParamInterface<RenameWay> {};

TEST_P(RenameWithoutReplacingTest, RenamesToAFreeNameAndNeverReplacesATakenOne) {
  const auto rename = GetParam();
  WriteBytes("kept.tmp", "kept");
  WriteBytes("note2.jbx", "came meanwhile");
  // EEXIST alone would not show that nothing was lost, so both files are read afterwards.
  EXPECT_EQ(rename("kept.tmp", "note2.jbx"), EEXIST);
  EXPECT_EQ(ReadBytes("note2.jbx"), "came meanwhile");
  EXPECT_EQ(ReadBytes("kept.tmp"), "kept");

  EXPECT_EQ(rename("kept.tmp", "note3.jbx"), 0);
  EXPECT_EQ(ReadBytes("note3.jbx"), "kept");
  // kept.tmp is gone from the list. When renaming by linking, this shows that the first name was
  // removed once the second was there.
  EXPECT_EQ(NamesHere(), (std::vector<std::string>{"note2.jbx", "note3.jbx"}));
  EXPECT_EQ(rename("missing.tmp", "note4.jbx"), ENOENT);
}

// The unary plus turns the lambda, which captures nothing, into a plain function pointer, so that
// it fits RenameWay just as the address of RenameByLinking does.
INSTANTIATE_TEST_SUITE_P(Ways, RenameWithoutReplacingTest,
                         ::testing::Values(
                             +[](const std::string& from, const std::string& to) {
                               return ThisSystemsFiles().RenameWithoutReplacing(from, to);
                             },
                             &PosixFileSystem::RenameByLinking),
                         [](const auto& info) {
                           return info.index == 0 ? std::string("Rename") : std::string("Link");
                         });

struct MessageCase {
  std::int16_t number;
  std::string message;
};

class ErrorMessageTest : public ::testing::TestWithParam<MessageCase> {};

TEST_P(ErrorMessageTest, GivesTheFixedMessage) { EXPECT_EQ(ErrorMessage(GetParam().number), GetParam().message); }

TEST(ErrorMessageTest, IsTheSameForTheNamedNumber) {
  EXPECT_EQ(ErrorMessage(ErrorNumber::kDiskFull), "Disk full");
  // A named number without a text of its own gets the same fallback as an unknown one.
  EXPECT_EQ(ErrorMessage(ErrorNumber::kTooManyLines), "Unprintable error");
}

// The last four cases try the fallback with zero, with two numbers that have no text and with a
// negative one.
INSTANTIATE_TEST_SUITE_P(Numbers, ErrorMessageTest,
                         ::testing::Values(MessageCase{7, "Out of memory"}, MessageCase{14, "Out of string space"},
                                           MessageCase{24, "Device timeout"}, MessageCase{25, "Device fault"},
                                           MessageCase{27, "Out of paper"}, MessageCase{52, "Bad file name or number"},
                                           MessageCase{53, "File not found"}, MessageCase{57, "Device I/O error"},
                                           MessageCase{58, "File already exists"}, MessageCase{61, "Disk full"},
                                           MessageCase{62, "Input past end of file"}, MessageCase{64, "Bad file name"},
                                           MessageCase{67, "Too many files"}, MessageCase{68, "Device unavailable"},
                                           MessageCase{70, "Permission denied"}, MessageCase{71, "Disk not ready"},
                                           MessageCase{72, "Disk-media error"},
                                           MessageCase{75, "Path/File access error"}, MessageCase{76, "Path not found"},
                                           MessageCase{0, "Unprintable error"}, MessageCase{100, "Unprintable error"},
                                           MessageCase{127, "Unprintable error"}, MessageCase{-1, "Unprintable error"}),
                         [](const auto& info) { return "Number" + testing::NumberName(info.param.number); });

struct WriteErrorCase {
  int errno_value;
  std::int16_t number;
};

class WriteErrorNumberTest : public ::testing::TestWithParam<WriteErrorCase> {};

TEST_P(WriteErrorNumberTest, MapsTheHostError) {
  EXPECT_EQ(NumberOf(WriteErrorNumber(GetParam().errno_value)), GetParam().number);
}

// Several host errors share a number: a file grown past its limit counts as a full disk, and a bad
// descriptor or a broken pipe as an I/O error. The tests are named after the errno because the
// numbers repeat and test names must not.
INSTANTIATE_TEST_SUITE_P(
    Errnos, WriteErrorNumberTest,
    ::testing::Values(WriteErrorCase{ENOSPC, 61}, WriteErrorCase{EFBIG, 61}, WriteErrorCase{EACCES, 75},
                      WriteErrorCase{EPERM, 75}, WriteErrorCase{EROFS, 70}, WriteErrorCase{EIO, 57},
                      WriteErrorCase{ENOENT, 53}, WriteErrorCase{EEXIST, 58}, WriteErrorCase{EISDIR, 75},
                      WriteErrorCase{EDQUOT, 61}, WriteErrorCase{ETXTBSY, 75}, WriteErrorCase{ENOTDIR, 76},
                      WriteErrorCase{ELOOP, 76}, WriteErrorCase{ENAMETOOLONG, 64}, WriteErrorCase{EINVAL, 64},
                      WriteErrorCase{EMFILE, 67}, WriteErrorCase{ENFILE, 67}, WriteErrorCase{ENXIO, 68},
                      WriteErrorCase{ENODEV, 68}, WriteErrorCase{ENOTCONN, 71}, WriteErrorCase{ETIMEDOUT, 24},
                      WriteErrorCase{ENOMEM, 7}, WriteErrorCase{EBADF, 57}, WriteErrorCase{EPIPE, 57},
                      WriteErrorCase{EBUSY, 86}),
    [](const auto& info) { return testing::ErrnoName(info.param.errno_value); });

}  // namespace
}  // namespace jotbox
