/*
 * Tests the listing of folders in two layers: functions that lay out an entry, match a name and
 * order two names are called directly, then counting and listing run on real files. There a
 * StringArray carries both input and output: element 0 holds the search pattern and the elements
 * after it are overwritten in place. Outcomes arrive through the shared FileErrorState, so a
 * number is read before the next call can change it. File names are relative, so helpers, host
 * calls and services must share one working directory.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "console/files/dir_search.h"
#include "console/files/file_services.h"
#include "host/posix_file_system.h"
#include "support/case_names.h"
#include "support/file_test_support.h"
#include "support/status_identity.h"

namespace jotbox {
namespace {

using testing::LocalTime;
using testing::SetModified;
using testing::TemporaryDirectory;
using testing::WriteBytes;

// --- The listing text -----------------------------------------------------------------

struct EntryCase {
  std::string name;
  std::int64_t size;
  // Values as people write them: the full year, months from 1 and hours from 0 to 23. The case
  // 2003, 1, 5, 0, 7 is expected as 01-05-03 12:07a.
  int year, month, day, hour, minute;
  std::string expected;
};

class DirEntryTextTest : public ::testing::TestWithParam<EntryCase> {};

TEST_P(DirEntryTextTest, LaysOutNameSizeDateAndTime) {
  const EntryCase& c = GetParam();
  const std::string text = DirEntryText(c.name, c.size, LocalTime(c.year, c.month, c.day, c.hour, c.minute));
  EXPECT_EQ(text, c.expected);
  // 12 for the name, 8 for the size, 8 for the date and 6 for the time, with 3 single blanks
  // between them, make 37. The listing tests below depend on this width.
  EXPECT_EQ(text.size(), 37u);
}

// Hour 0 becomes 12 with an a and hour 12 stays 12 with a p. The size 99999999 just fills its
// eight places; 100000000 needs nine and becomes asterisks, so the date keeps its column.
INSTANTIATE_TEST_SUITE_P(
    Entries, DirEntryTextTest,
    ::testing::Values(EntryCase{"NOTE1.JBX", 1042, 2026, 12, 21, 16, 32, "NOTE1.JBX        1042 12-21-26 04:32p"},
                      EntryCase{"note1.jbx", 1042, 2003, 1, 5, 0, 7, "note1.jbx        1042 01-05-03 12:07a"},
                      EntryCase{"a.jbx", 7, 1999, 7, 31, 12, 0, "a.jbx               7 07-31-99 12:00p"},
                      EntryCase{"b.jbx", 0, 2010, 3, 1, 23, 59, "b.jbx               0 03-01-10 11:59p"},
                      EntryCase{"c.jbx", 5, 2000, 10, 9, 11, 5, "c.jbx               5 10-09-00 11:05a"},
                      EntryCase{"d.jbx", 5, 2001, 2, 3, 13, 0, "d.jbx               5 02-03-01 01:00p"},
                      EntryCase{"abcdefgh.jbx", 99999999, 2026, 1, 1, 9, 9, "abcdefgh.jbx 99999999 01-01-26 09:09a"},
                      EntryCase{"big.dat", 100000000, 2026, 1, 1, 9, 9, "big.dat      ******** 01-01-26 09:09a"}),
    [](const auto& info) { return testing::IdentifierFrom(info.param.name); });

// A file dated as far ahead as the system's year can say: the largest int
// as its year (the year 2147485547) and as its month.
TEST(DirEntryTextFarAheadTest, KeepsToTheLastTwoDigitsOfTheYear) {
  std::tm far_ahead = LocalTime(2026, 1, 1, 9, 9);
  // tm_year counts from 1900, so adding 1900 would overflow an int. The last two digits are still
  // 47, since 2147483647 ends in 47 and 1900 adds nothing to them.
  far_ahead.tm_year = std::numeric_limits<int>::max();
  EXPECT_EQ(DirEntryText("a.jbx", 1, far_ahead), "a.jbx               1 01-01-47 09:09a");
  // tm_mon counts from 0 and the text shows it plus one: 2147483648, cut to its last two digits,
  // is 48. This sum does not fit an int either.
  far_ahead.tm_mon = std::numeric_limits<int>::max();
  EXPECT_EQ(DirEntryText("a.jbx", 1, far_ahead), "a.jbx               1 48-01-47 09:09a");
}

// --- Matching and order -------------------------------------------------------------------

struct MatchCase {
  std::string pattern;
  std::string name;
  bool matches;
};

class MatchesSpecificationTest : public ::testing::TestWithParam<MatchCase> {};

TEST_P(MatchesSpecificationTest, MatchesAsAnEightDotThreeFileSystemDoes) {
  EXPECT_EQ(MatchesSpecification(GetParam().pattern, GetParam().name), GetParam().matches)
      << GetParam().pattern << " against " << GetParam().name;
}

// Base name and extension are matched apart, as if padded with blanks. A ? at the end of a part
// may stand for nothing, so note?.jbx takes note.jbx, but no?e.jbx refuses noe.jbx: the ? takes
// the e, and the pattern's own e then meets the end. A pattern without a dot asks for an empty
// extension, which is why * refuses readme.txt.
INSTANTIATE_TEST_SUITE_P(
    Patterns, MatchesSpecificationTest,
    ::testing::Values(MatchCase{"*.jbx", "note1.jbx", true}, MatchCase{"*.JBX", "note1.jbx", true},
                      MatchCase{"*.jbx", "NOTE1.JBX", true}, MatchCase{"*.jbx", "note1.jbxx", false},
                      MatchCase{"*.jbx", "note1.jb", false}, MatchCase{"*.jbx", "jbx", false},
                      MatchCase{"*.jbx", ".hidden.jbx", true}, MatchCase{"*.jbx", ".jbx", true},
                      MatchCase{"note?.jbx", "note1.jbx", true}, MatchCase{"note?.jbx", "note.jbx", true},
                      MatchCase{"note?.jbx", "note12.jbx", false}, MatchCase{"no?e.jbx", "noe.jbx", false},
                      MatchCase{"*", "readme", true}, MatchCase{"*", "readme.txt", false},
                      MatchCase{"*.*", "readme.txt", true}, MatchCase{"*.*", "readme", true},
                      MatchCase{"n*9.jbx", "note2.jbx", true},  // what follows * is not looked at
                      MatchCase{"?OTE1.*", "note1.jbx", true}, MatchCase{"note1.jbx", "note1.jbx", true},
                      MatchCase{"note1.jbx", "note11.jbx", false}, MatchCase{"*.j?x", "a.jx", false},
                      MatchCase{"*.j??", "a.j", true}),
    [](const auto& info) {
      return testing::IdentifierFrom(info.param.pattern) + "_Against_" + testing::IdentifierFrom(info.param.name);
    });

TEST(NaturalLessTest, OrdersNumbersByValueAndLettersWithoutCase) {
  EXPECT_TRUE(NaturalLess("note2.jbx", "note10.jbx"));
  EXPECT_FALSE(NaturalLess("note10.jbx", "note2.jbx"));
  EXPECT_TRUE(NaturalLess("NOTE1.JBX", "note2.jbx"));
  // Capitals sort before small letters in ASCII, so a comparison that minded case would put
  // NOTE2.JBX first.
  EXPECT_TRUE(NaturalLess("note1.jbx", "NOTE2.JBX"));
  EXPECT_TRUE(NaturalLess("note9.jbx", "note10.jbx"));
  EXPECT_TRUE(NaturalLess("a.jbx", "b.jbx"));
  EXPECT_FALSE(NaturalLess("a.jbx", "a.jbx"));
  // Names equal in natural order still have one order.
  EXPECT_NE(NaturalLess("note02.jbx", "note2.jbx"), NaturalLess("note2.jbx", "note02.jbx"));
}

// --- Counting and listing real directories ---------------------------------------------------

class DirectorySearchTest : public ::testing::Test {
 protected:
  TemporaryDirectory directory;
  PosixFileSystem file_system;
  FileErrorState errors;
  // Declared last because it is built from errors and file_system: members are destroyed in the
  // reverse order of declaration, so both outlive it.
  FileServices files{errors, file_system};

  // A list of n elements after the search pattern, each of the given width.
  static StringArray ListOf(const std::string& pattern, int n, std::size_t width = 42) {
    StringArray list(0, n);
    list[0] = pattern;
    // An entry needs 37 characters of room, so the usual 42 leave five dots behind it. The dots
    // also tell an untouched element from a listed one.
    for (int i = 1; i <= n; ++i) list[i] = std::string(width, '.');
    return list;
  }

  // Returns only the names and leaves the error state for the caller to check. An element that got
  // no entry comes back as twelve dots and so fails the comparison.
  std::vector<std::string> ListedNames(const std::string& pattern, int n) {
    StringArray list = ListOf(pattern, n);
    files.ListMatchingFiles(list);
    std::vector<std::string> names;
    for (int i = 1; i <= n; ++i) {
      // The name field with its trailing blanks removed, as the browser reads it.
      const std::string name = list[i].substr(0, 12);
      // For a field of blanks alone find_last_not_of gives npos, and npos + 1 wraps to 0, which
      // yields an empty name.
      names.push_back(name.substr(0, name.find_last_not_of(' ') + 1));
    }
    return names;
  }
};

TEST_F(DirectorySearchTest, NothingMatchingCountsZeroWithoutErrorButListingGives53) {
  WriteBytes("a.txt", "x");
  // A stale error is planted so that the 0 below must come from the count itself.
  errors.SetFileError(99);
  EXPECT_EQ(files.CountMatchingFiles("*.jbx"), 0);
  EXPECT_EQ(errors.FileError(), 0);
  StringArray list = ListOf("*.jbx", 2);
  files.ListMatchingFiles(list);
  EXPECT_EQ(errors.FileErrorNumber(), 53);
  EXPECT_EQ(list[1], std::string(42, '.'));
}

TEST_F(DirectorySearchTest, CountsFilesOfAnyCaseAndReportsNamesAsTheyAre) {
  WriteBytes("note1.jbx", "x");
  WriteBytes("NOTE2.JBX", "x");
  WriteBytes("Note3.Jbx", "x");
  WriteBytes("note4.txt", "x");
  EXPECT_EQ(files.CountMatchingFiles("*.JBX"), 3);
  EXPECT_EQ(files.CountMatchingFiles("*.jbx"), 3);
  EXPECT_EQ(errors.FileErrorNumber(), 0);
  EXPECT_EQ(ListedNames("*.jbx", 3), (std::vector<std::string>{"note1.jbx", "NOTE2.JBX", "Note3.Jbx"}));
  EXPECT_EQ(errors.FileErrorNumber(), 0);
}

TEST_F(DirectorySearchTest, HiddenAndReadOnlyFilesCountButDirectoriesLinksAndOtherEntriesNever) {
  WriteBytes("note1.jbx", "x");
  WriteBytes(".hidden.jbx", "x");
  WriteBytes("ro.jbx", "x");
  ::chmod("ro.jbx", 0444);
  // From here to the pipe come six entries that match *.jbx without being regular files. A search
  // by name alone would count nine instead of three.
  std::filesystem::create_directory("x.jbx");
  std::filesystem::create_directory("linkdir");
  std::filesystem::create_directory_symlink("linkdir", "dirlink.jbx");
  std::filesystem::create_symlink("note1.jbx", "filelink.jbx");
  std::filesystem::create_symlink("nowhere", "dangling.jbx");
  // This link leads to itself, and following it fails on the host. The error number 0 expected
  // below shows that such an entry is passed over, not reported.
  std::filesystem::create_symlink("loop.jbx", "loop.jbx");
  ASSERT_EQ(::mkfifo("pipe.jbx", 0666), 0);
  // A link to a note is no note of the folder: it may lead anywhere.
  EXPECT_EQ(files.CountMatchingFiles("*.jbx"), 3);
  EXPECT_EQ(errors.FileErrorNumber(), 0);
  EXPECT_EQ(ListedNames("*.jbx", 3), (std::vector<std::string>{".hidden.jbx", "note1.jbx", "ro.jbx"}));
  EXPECT_EQ(errors.FileErrorNumber(), 0);
}

TEST_F(DirectorySearchTest, ANameEndingInABlankIsNeitherCountedNorListed) {
  // Its entry would read back as note1.jbx: the browser would open or delete
  // the other file.
  WriteBytes("note1.jbx", "x");
  WriteBytes("note1.jbx ", "y");
  WriteBytes("a b.jbx", "z");
  EXPECT_EQ(files.CountMatchingFiles("*.jbx"), 2);
  EXPECT_EQ(ListedNames("*.jbx", 2), (std::vector<std::string>{"a b.jbx", "note1.jbx"}));
}

TEST_F(DirectorySearchTest, ANameLongerThanTwelveCharactersIsNeitherCountedNorListed) {
  // Exactly 12 characters, the width of the name field. note10000.jbx has 13 and would be cut to
  // note10000.jb, the name of another file.
  WriteBytes("note9999.jbx", "x");
  WriteBytes("note10000.jbx", "x");
  EXPECT_EQ(files.CountMatchingFiles("*.jbx"), 1);
  EXPECT_EQ(ListedNames("*.jbx", 1), (std::vector<std::string>{"note9999.jbx"}));
  EXPECT_EQ(errors.FileErrorNumber(), 0);
}

TEST_F(DirectorySearchTest, ListsInTheNaturalOrderOfTheNames) {
  // Written out of order, because the host promises no order for a folder's entries. Plain text
  // order would put note10 and note11 before note2.
  for (const char* name : {"note10.jbx", "note2.jbx", "note1.jbx", "note11.jbx", "note3.jbx"}) WriteBytes(name, "x");
  EXPECT_EQ(ListedNames("*.jbx", 5),
            (std::vector<std::string>{"note1.jbx", "note2.jbx", "note3.jbx", "note10.jbx", "note11.jbx"}));
}

TEST_F(DirectorySearchTest, ListsSizeDateAndTimeOfEachFile) {
  WriteBytes("NOTE1.JBX", std::string(1042, 'n'));
  WriteBytes("a.jbx", "abc");
  WriteBytes("b.jbx", "");
  WriteBytes("c.jbx", std::string(12345, 'c'));
  SetModified("NOTE1.JBX", 2026, 12, 21, 16, 32);
  SetModified("a.jbx", 2003, 1, 5, 0, 7);
  SetModified("b.jbx", 1999, 7, 31, 12, 0);
  SetModified("c.jbx", 2010, 3, 1, 23, 59);
  StringArray list = ListOf("*.jbx", 4, 37);
  files.ListMatchingFiles(list);
  EXPECT_EQ(errors.FileErrorNumber(), 0);
  EXPECT_EQ(list[0], "*.jbx");
  EXPECT_EQ(list[1], "a.jbx               3 01-05-03 12:07a");
  EXPECT_EQ(list[2], "b.jbx               0 07-31-99 12:00p");
  EXPECT_EQ(list[3], "c.jbx           12345 03-01-10 11:59p");
  EXPECT_EQ(list[4], "NOTE1.JBX        1042 12-21-26 04:32p");
}

TEST_F(DirectorySearchTest, TheListingKeepsTheIdentityOfEachListedFile) {
  WriteBytes("b.jbx", "bb");
  WriteBytes("a.jbx", "a");
  SetModified("b.jbx", 2010, 3, 1, 23, 59);
  StringArray list = ListOf("*.jbx", 3);  // one element more than there are files
  // Starts with one element so that the size check below shows the old content being replaced:
  // entries added to it would make three.
  std::vector<FileIdentity> identities{FileIdentity{}};
  files.ListMatchingFiles(list, identities);
  EXPECT_EQ(errors.FileErrorNumber(), 0);
  ASSERT_EQ(identities.size(), 2u) << "one for each listed element, in list order";
  for (const auto& [index, name] : {std::pair{0, "a.jbx"}, std::pair{1, "b.jbx"}}) {
    struct stat status {};
    ASSERT_EQ(::stat(name, &status), 0);
    EXPECT_EQ(identities[static_cast<std::size_t>(index)], testing::IdentityOfStatus(status)) << name;
  }
  EXPECT_EQ(identities[1].size, 2);
}

TEST_F(DirectorySearchTest, AnElementKeepsItsCharactersAfterTheEntry) {
  WriteBytes("a.jbx", "abc");
  SetModified("a.jbx", 2003, 1, 5, 0, 7);
  StringArray list(0, 1);
  list[0] = "*.jbx";
  list[1] = std::string(37, '.') + "0123456789abc";  // 50 characters
  files.ListMatchingFiles(list);
  EXPECT_EQ(errors.FileErrorNumber(), 0);
  EXPECT_EQ(list[1], "a.jbx               3 01-05-03 12:07a0123456789abc");
}

TEST_F(DirectorySearchTest, AnElementShorterThanTheEntryStopsTheListingWith83) {
  for (const char* name : {"a.jbx", "b.jbx", "c.jbx"}) WriteBytes(name, "x");
  StringArray list = ListOf("*.jbx", 3);
  // One character short of an entry. The file before it is still listed, while this element and
  // the one after it keep their dots.
  list[2] = std::string(36, '.');
  files.ListMatchingFiles(list);
  EXPECT_EQ(errors.FileErrorNumber(), 83);
  EXPECT_EQ(list[1].substr(0, 5), "a.jbx");
  EXPECT_EQ(list[2], std::string(36, '.'));
  EXPECT_EQ(list[3], std::string(42, '.'));
}

TEST_F(DirectorySearchTest, MoreFilesThanElementsStopsAtTheLastElementWith83) {
  for (const char* name : {"a.jbx", "b.jbx", "c.jbx"}) WriteBytes(name, "x");
  StringArray list = ListOf("*.jbx", 2);
  files.ListMatchingFiles(list);
  // Three files for two elements: both are filled although the call reports 83, so this error does
  // not mean an empty list.
  EXPECT_EQ(errors.FileErrorNumber(), 83);
  EXPECT_EQ(list[1].substr(0, 5), "a.jbx");
  EXPECT_EQ(list[2].substr(0, 5), "b.jbx");
}

TEST_F(DirectorySearchTest, SpecificationsOfUpTo64CharactersAreAccepted) {
  WriteBytes("a.jbx", "x");
  WriteBytes("b.jbx", "x");
  std::string sixty_four;
  for (int i = 0; i < 28; ++i) sixty_four += "./";
  // 28 times 2 characters make 56, and these 8 bring the length to 64. Each ./ stays in the same
  // folder, so the path still leads to the two files.
  sixty_four += ".//*.jbx";
  ASSERT_EQ(sixty_four.size(), 64u);
  EXPECT_EQ(files.CountMatchingFiles(sixty_four), 2);
  EXPECT_EQ(errors.FileErrorNumber(), 0);

  const std::string sixty_five = "/" + sixty_four;
  EXPECT_EQ(files.CountMatchingFiles(sixty_five), 0);
  // This 64 is the error number of a refused specification, not the length limit; the empty one
  // gets it too.
  EXPECT_EQ(errors.FileErrorNumber(), 64);
  EXPECT_EQ(files.CountMatchingFiles(""), 0);
  EXPECT_EQ(errors.FileErrorNumber(), 64);

  StringArray list = ListOf("", 1);
  files.ListMatchingFiles(list);
  EXPECT_EQ(errors.FileErrorNumber(), 64);
  EXPECT_EQ(list[1], std::string(42, '.'));
}

TEST_F(DirectorySearchTest, ASpecificationMayNameADirectory) {
  std::filesystem::create_directory("sub");
  WriteBytes("sub/one.txt", "x");
  WriteBytes("sub/two.txt", "x");
  WriteBytes("three.txt", "x");
  EXPECT_EQ(files.CountMatchingFiles("sub/*.TXT"), 2);
  EXPECT_EQ(ListedNames("sub/*.txt", 2), (std::vector<std::string>{"one.txt", "two.txt"}));
  EXPECT_EQ(files.CountMatchingFiles("missing/*.txt"), 0);
  // A missing folder also counts 0, so only the error number tells it from a folder without
  // matches, which leaves the number at 0.
  EXPECT_EQ(errors.FileErrorNumber(), 76);
  EXPECT_EQ(files.CountMatchingFiles("three.txt/*.txt"), 0);
  EXPECT_EQ(errors.FileErrorNumber(), 76);
}

}  // namespace
}  // namespace jotbox
