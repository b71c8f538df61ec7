/*
 * Loads text files from disk through FastFile and checks the lines, the error numbers and what is
 * left open. The work has two steps: LoadTextFile reads the file into a buffer and returns a line
 * count, then the caller makes an array of that size and FetchLines fills it, clears the screen
 * and drops the buffer. Both report through the FileErrorState that the file services share with
 * the test. The parameterized suites cover texts, failures and budgets; the single tests cover
 * what happens between the two steps.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "console/device/console.h"
#include "console/files/file_services.h"
#include "host/posix_file_system.h"
#include "loader/fast_file.h"
#include "support/failing_file_system.h"
#include "support/file_test_support.h"
#include "support/test_host.h"

namespace jotbox {
namespace {

using testing::OpenDescriptorCount;
using testing::Privileges;
using testing::RowText;
using testing::RunInChild;
using testing::TemporaryDirectory;
using testing::TestHost;
using testing::WriteBytes;

// A line of 1040 characters with a letter at every seventh place: a at 0, h at 7, o at 14, v at
// 21, c at 28. The changing letters show a shifted or repeated piece that plain spaces would hide.
std::string ComposedNoteLine() {
  std::string line(1040, ' ');
  for (std::size_t i = 0; i < line.size(); i += 7) line[i] = static_cast<char>('a' + i % 26);
  return line;
}

// The order of the members matters: the console refers to the host, and the file services refer to
// the error state and the file system, so those are built first.
class FastFileTest : public ::testing::Test {
 protected:
  TemporaryDirectory directory;
  TestHost host;
  Console console{host};
  PosixFileSystem file_system;
  FileErrorState errors;
  FileServices files{errors, file_system};

  // Text and a cursor away from the corner, so that ScreenIsClear cannot succeed just because
  // nothing was ever drawn.
  void DirtyTheScreen() {
    console.PrintAt("something on the screen", 5, 10, 0x1E);
    console.LocateCursor(20, 30);
  }
  // Clear means a space with attribute 7 in each cell and the cursor at row 1, column 1.
  bool ScreenIsClear() const {
    for (const Cell& cell : console.video()) {
      if (cell != (Cell{32, 7})) return false;
    }
    return console.CursorRow() == 1 && console.CursorColumn() == 1;
  }
};

struct LoadCase {
  std::string label;
  std::string content;
  // What LoadTextFile returns. It can be larger than the number of lines FetchLines finds; the
  // elements left over are then expected to be empty.
  std::int16_t count;
  std::vector<std::string> lines;  // the elements 1 to count after FetchLines
};

class LoadAndFetchTest : public FastFileTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(LoadAndFetchTest, CountsTheLinesAndFetchesThem) {
  const LoadCase& c = GetParam();
  WriteBytes("note.jbx", c.content);
  // Counted after the file is written and compared before FetchLines, so the load itself has to
  // close the file.
  const std::size_t descriptors = OpenDescriptorCount();
  FastFile loader(files);
  const std::int16_t count = loader.LoadTextFile("note.jbx");
  EXPECT_EQ(count, c.count);
  EXPECT_EQ(errors.FileErrorNumber(), 0);
  EXPECT_EQ(OpenDescriptorCount(), descriptors);
  ASSERT_TRUE(loader.HasLoadBuffer());

  // The caller sizes the array from the count, with elements 1 to count.
  StringArray lines(1, count);
  DirtyTheScreen();
  loader.FetchLines(console, lines);
  EXPECT_EQ(errors.FileErrorNumber(), 0);
  EXPECT_TRUE(ScreenIsClear());
  EXPECT_FALSE(loader.HasLoadBuffer());
  std::vector<std::string> fetched;
  for (int i = 1; i <= count; ++i) fetched.push_back(lines[i]);
  EXPECT_EQ(fetched, c.lines);
}

const std::string kCr = "\r";
const std::string kLf = "\n";
const std::string kCtrlZ = "\x1A";

// A CR raises the count and a line feed alone does not, so "A\nB\n" is one line. Text after the
// last line end counts as a line too. With Ctrl-Z there the count is 2, but only "A" is found.
// "A\rB" also counts 2 and fetches only "A". Zeros at the end are not part of the text. The
// largest file is 65535 bytes.
INSTANTIATE_TEST_SUITE_P(
    Texts, LoadAndFetchTest,
    ::testing::Values(LoadCase{"ComposedNote", ComposedNoteLine() + "\r\n", 1, {ComposedNoteLine()}},
                      LoadCase{"TwoLinesEnded", "A\r\nB\r\n", 2, {"A", "B"}},
                      LoadCase{"TwoLinesLastOpen", "A\r\nB", 2, {"A", "B"}},
                      LoadCase{"CtrlZAfterTheLastLine", "A\r\n" + kCtrlZ, 2, {"A", ""}},
                      LoadCase{"CrWithoutLineFeed", "A\rB", 2, {"A", ""}},
                      LoadCase{"LineFeedsAlone", "A\nB\n", 1, {"A\nB\n"}},
                      LoadCase{"TwoEmptyLines", "\r\n\r\n", 2, {"", ""}}, LoadCase{"OneByte", "A", 1, {"A"}},
                      LoadCase{"OneByteAndCtrlZ", "A" + kCtrlZ, 1, {"A"}},
                      LoadCase{"OneByteAndZeros", std::string("A\0\0", 3), 1, {"A"}}, LoadCase{"OneCr", kCr, 1, {""}},
                      LoadCase{"TwoBytes", "AB", 1, {"AB"}},
                      LoadCase{"LargestFile", std::string(65535, 'x'), 1, {std::string(65535, 'x')}}),
    [](const ::testing::TestParamInfo<LoadCase>& info) { return info.param.label; });

// Ctrl-Z after the line end makes the count 2 with one line to fetch. FetchLines writes only the
// lines it finds, so a caller that reuses an array still sees the old text in element 2.
TEST_F(FastFileTest, ElementsAfterTheLastLineFoundKeepWhatTheyHeld) {
  WriteBytes("note.jbx", "A\r\n" + kCtrlZ);
  FastFile loader(files);
  ASSERT_EQ(loader.LoadTextFile("note.jbx"), 2);
  StringArray lines(1, 2);
  lines[1] = "old one";
  lines[2] = "old two";
  loader.FetchLines(console, lines);
  EXPECT_EQ(lines[1], "A");
  EXPECT_EQ(lines[2], "old two");
}

struct FailureCase {
  std::string label;
  std::string content;  // none: no file
  bool exists;
  std::int16_t error_number;
};

class LoadFailureTest : public FastFileTest, public ::testing::WithParamInterface<FailureCase> {};

// The file can be left open in two places, the table of handles and the system's descriptors, so
// both are checked.
TEST_P(LoadFailureTest, GivesZeroTheNumberAndNoBufferAndClosesTheFile) {
  if (GetParam().exists) WriteBytes("note.jbx", GetParam().content);
  const std::size_t descriptors = OpenDescriptorCount();
  FastFile loader(files);
  EXPECT_EQ(loader.LoadTextFile("note.jbx"), 0);
  EXPECT_EQ(errors.FileErrorNumber(), GetParam().error_number);
  EXPECT_FALSE(loader.HasLoadBuffer());
  EXPECT_EQ(files.OpenHandleCount(), 0u);
  EXPECT_EQ(OpenDescriptorCount(), descriptors);
}

// 65536 bytes is one more than the largest file that loads. The 40000 CRs fit by size, but their
// count is above 32767, the most a 16-bit count holds, and that gives 14 as well.
INSTANTIATE_TEST_SUITE_P(Failures, LoadFailureTest,
                         ::testing::Values(FailureCase{"Missing", "", false, 53}, FailureCase{"Empty", "", true, 62},
                                           FailureCase{"PastTheStringSpace", std::string(65536, 'x'), true, 14},
                                           FailureCase{"MoreLinesThanACountHolds", std::string(40000, '\r'), true, 14}),
                         [](const ::testing::TestParamInfo<FailureCase>& info) { return info.param.label; });

// The name exists, so the number is 75 and not the 53 of a missing file.
TEST_F(FastFileTest, ADirectoryCannotBeLoaded) {
  std::filesystem::create_directory("x.jbx");
  FastFile loader(files);
  EXPECT_EQ(loader.LoadTextFile("x.jbx"), 0);
  EXPECT_EQ(errors.FileErrorNumber(), 75);
}

TEST_F(FastFileTest, AReadOnlyFileIsLoadedByAnyone) {
  WriteBytes("ro.jbx", "A\r\n");
  ::chmod("ro.jbx", 0444);
  // Root may open files whatever their mode, so the load runs in a child process with privileges
  // dropped. The child has its own error state and hands back the count and the error number as
  // text, "1 0" for one line and no error.
  const std::string report = RunInChild(
      [] {
        FileErrorState child_errors;
        FileServices child_files(child_errors, ThisSystemsFiles());
        FastFile loader(child_files);
        const std::int16_t count = loader.LoadTextFile("ro.jbx");
        return std::to_string(count) + " " + std::to_string(child_errors.FileErrorNumber());
      },
      Privileges::kDrop);
  EXPECT_EQ(report, "1 0");
}

struct BudgetCase {
  std::string label;
  std::string content;
  // The string space comes first, then the free memory, both in bytes.
  LoaderBudgets budgets;
  std::int16_t error_number;
};

class BudgetTest : public FastFileTest, public ::testing::WithParamInterface<BudgetCase> {};

// Where two budgets fail at once, the number tells which is checked first: an empty file gives 62
// and too little string space gives 14, even with no memory at all.
TEST_P(BudgetTest, TheFirstBudgetThatFailsGivesTheNumber) {
  WriteBytes("note.jbx", GetParam().content);
  FastFile loader(files, GetParam().budgets);
  EXPECT_EQ(loader.LoadTextFile("note.jbx"), 0);
  EXPECT_EQ(errors.FileErrorNumber(), GetParam().error_number);
  EXPECT_FALSE(loader.HasLoadBuffer());
}

// Both budgets keep 1280 bytes in reserve. "A\r\n" needs a buffer of 4, so 1284 bytes of memory,
// and 1283 is one short. A string space of 2000 leaves 720 for 2000 characters, and one of 1000 is
// below the reserve, so even one byte fails. The usual 66815 is 65535 + 1280; a larger string
// space does not raise the limit.
INSTANTIATE_TEST_SUITE_P(Budgets, BudgetTest,
                         ::testing::Values(BudgetCase{"LittleMemory", "A\r\n", {66815, 1283}, 7},
                                           BudgetCase{"StringSpaceBeforeMemory", std::string(2000, 'x'), {2000, 0}, 14},
                                           BudgetCase{"EmptyBeforeMemory", "", {66815, 0}, 62},
                                           BudgetCase{"StringSpaceBelowTheReserve", "A", {1000, 1 << 30}, 14},
                                           BudgetCase{"LargerStringSpaceStillStopsAt65535",
                                                      std::string(65536, 'x'),
                                                      {1 << 30, 1 << 30},
                                                      14}),
                         [](const ::testing::TestParamInfo<BudgetCase>& info) { return info.param.label; });

TEST_F(FastFileTest, MemoryForExactlyTheBufferIsEnough) {
  WriteBytes("note.jbx", "A\r\n");  // 3 bytes, a buffer of 4
  // 1280 in reserve and the buffer's 4 bytes make exactly 1284, the other side of the LittleMemory
  // case.
  FastFile loader(files, LoaderBudgets{66815, 1284});
  EXPECT_EQ(loader.LoadTextFile("note.jbx"), 1);
  EXPECT_EQ(errors.FileErrorNumber(), 0);
}

TEST_F(FastFileTest, AFailedReadGivesItsNumberAndTheFileIsClosed) {
  WriteBytes("note.jbx", "A\r\n");
  // Reads fail as a disk with a bad sector does.
  testing::FailingFileSystem bad_sector;
  // Only reading fails. The file opens first, so there is a handle that the failed load has to
  // close.
  bad_sector.faults.read = EIO;
  FileServices faulty(errors, bad_sector);
  FastFile loader(faulty);
  EXPECT_EQ(loader.LoadTextFile("note.jbx"), 0);
  EXPECT_EQ(errors.FileErrorNumber(), 57);
  EXPECT_EQ(faulty.OpenHandleCount(), 0u);
}

// No budgets are passed here, so the loader takes the free memory from the file system. The buffer
// needs 1042 bytes beyond the 1280 in reserve and there are 1041.
TEST_F(FastFileTest, TheMemoryBudgetIsWhatTheFileSystemHasFree) {
  WriteBytes("note.jbx", std::string(1042, 'x'));
  testing::FailingFileSystem short_of_memory;
  short_of_memory.faults.free_memory = 1280 + 1041;
  FileServices files_short_of_memory(errors, short_of_memory);
  FastFile loader(files_short_of_memory);
  EXPECT_EQ(loader.LoadTextFile("note.jbx"), 0);
  EXPECT_EQ(errors.FileErrorNumber(), 7);
  EXPECT_FALSE(loader.HasLoadBuffer());
}

// The last line has no line end but counts, so three lines meet two elements. The size is checked
// before anything is stored, so no part of the text arrives. The buffer is dropped all the same:
// trying again with a larger array needs a new load.
TEST_F(FastFileTest, TooFewElementsGive100AndChangeNoElementButClearTheScreen) {
  WriteBytes("note.jbx", "A\r\nB\r\nC");
  FastFile loader(files);
  ASSERT_EQ(loader.LoadTextFile("note.jbx"), 3);
  StringArray lines(1, 2);
  lines[1] = "x";
  lines[2] = "y";
  DirtyTheScreen();
  loader.FetchLines(console, lines);
  EXPECT_EQ(errors.FileErrorNumber(), 100);
  EXPECT_EQ(lines[1], "x");
  EXPECT_EQ(lines[2], "y");
  EXPECT_TRUE(ScreenIsClear());
  EXPECT_FALSE(loader.HasLoadBuffer());
}

// With no buffer there is nothing to split, and the 53 from the failed load stays for the caller
// to read.
TEST_F(FastFileTest, FetchLinesWithNothingLoadedOnlyClearsTheScreen) {
  FastFile loader(files);
  EXPECT_EQ(loader.LoadTextFile("missing.jbx"), 0);
  StringArray lines(1, 1);
  lines[1] = "x";
  DirtyTheScreen();
  loader.FetchLines(console, lines);
  EXPECT_TRUE(ScreenIsClear());
  EXPECT_EQ(lines[1], "x");
  EXPECT_EQ(errors.FileErrorNumber(), 53);
}

// The first buffer is never fetched. The second load must neither add to it nor keep its count.
TEST_F(FastFileTest, ASecondLoadReplacesTheBuffer) {
  WriteBytes("one.jbx", "one\r\n");
  WriteBytes("two.jbx", "two\r\nlines\r\n");
  FastFile loader(files);
  ASSERT_EQ(loader.LoadTextFile("one.jbx"), 1);
  ASSERT_EQ(loader.LoadTextFile("two.jbx"), 2);
  StringArray lines(1, 2);
  loader.FetchLines(console, lines);
  EXPECT_EQ(lines[1], "two");
  EXPECT_EQ(lines[2], "lines");
}

}  // namespace
}  // namespace jotbox
