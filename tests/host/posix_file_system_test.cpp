#include "host/posix_file_system.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#if __has_include(<sys/sysinfo.h>)
#include <sys/sysinfo.h>
#endif
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <limits>
#include <map>
#include <optional>
#include <string>

#include "support/file_test_support.h"
#include "support/status_identity.h"

namespace jotbox {
namespace {

using testing::ReadBytes;
using testing::WriteBytes;

class PosixFileSystemTest : public ::testing::Test {
 protected:
  testing::TemporaryDirectory directory;
  PosixFileSystem files;
};

TEST_F(PosixFileSystemTest, AListingGivesEachWantedEntryWithItsKindNeverWhatALinkLeadsTo) {
  WriteBytes("plain.jbx", "abc");
  std::filesystem::create_directory("folder.jbx");
  std::filesystem::create_symlink("plain.jbx", "link.jbx");
  // A named pipe is neither a regular file, a folder nor a link, so it is what makes the listing
  // use kOther.
  ASSERT_EQ(::mkfifo("pipe.jbx", 0600), 0);
  WriteBytes("unwanted.txt", "");

  // The filter lets names that start with a dot through, so "." and ".." can be absent from the
  // result only because ListFolder leaves them out itself.
  const FolderListing listing =
      files.ListFolder(".", [](std::string_view name) { return name.ends_with(".jbx") || name.starts_with("."); });

  EXPECT_TRUE(listing.opened);
  EXPECT_EQ(listing.error, 0);
  std::map<std::string, EntryKind> kinds;
  for (const FolderEntry& entry : listing.entries) kinds[entry.name] = entry.status.kind;
  EXPECT_EQ(kinds, (std::map<std::string, EntryKind>{{"folder.jbx", EntryKind::kDirectory},
                                                     {"link.jbx", EntryKind::kLink},
                                                     {"pipe.jbx", EntryKind::kOther},
                                                     {"plain.jbx", EntryKind::kRegularFile}}))
      << "no . or .., nothing unwanted";
  for (const FolderEntry& entry : listing.entries) {
    EXPECT_EQ(entry.status.identity, testing::IdentityNow(entry.name)) << entry.name;
  }
}

TEST_F(PosixFileSystemTest, AFolderThatIsNotThereIsNotOpened) {
  const FolderListing listing = files.ListFolder("missing/", [](std::string_view) { return true; });
  EXPECT_FALSE(listing.opened);
  EXPECT_EQ(listing.error, ENOENT);
}

TEST_F(PosixFileSystemTest, AStatusTellsAReadOnlyFileAndItsLocalTime) {
  WriteBytes("ro.jbx", "x");
  ::chmod("ro.jbx", 0444);
  testing::SetModified("ro.jbx", 2026, 12, 21, 16, 32);
  const FileStatusResult found = files.StatusOf("ro.jbx");
  ASSERT_EQ(found.error, 0);
  EXPECT_FALSE(found.status.owner_may_write);
  // tm_year counts from 1900: 2026 - 1900 = 126.
  EXPECT_EQ(found.status.local_modified.tm_year, 126);
  EXPECT_EQ(found.status.local_modified.tm_hour, 16);
  EXPECT_EQ(found.status.local_modified.tm_min, 32);
  EXPECT_EQ(files.StatusOf("missing").error, ENOENT);
}

TEST_F(PosixFileSystemTest, CreatingNeverReplacesAndAMoveNeverTakesAUsedName) {
  EXPECT_EQ(files.CreateWithContent("a.jbx", "one\r\n").error, 0);
  EXPECT_EQ(files.CreateWithContent("a.jbx", "two\r\n").error, EEXIST);
  EXPECT_EQ(ReadBytes("a.jbx"), "one\r\n");
  WriteBytes("b.jbx", "other");
  EXPECT_EQ(files.MoveToUnusedName("a.jbx", "b.jbx"), EEXIST);
  EXPECT_EQ(files.MoveToUnusedName("a.jbx", "c.jbx"), 0);
  EXPECT_EQ(ReadBytes("c.jbx"), "one\r\n");
  EXPECT_EQ(ReadBytes("b.jbx"), "other");
  EXPECT_EQ(files.Remove("c.jbx"), 0);
  EXPECT_EQ(files.Remove("c.jbx"), ENOENT);
}

// Set against the kernel's own count, so that a query that fails (and falls
// back to the largest value) fails here.
TEST_F(PosixFileSystemTest, FreeMemoryIsWhatTheSystemHasAvailable) {
#if !JOTBOX_HAVE_AVPHYS_PAGES || !__has_include(<sys/sysinfo.h>)
  GTEST_SKIP() << "this build asks the system for no free memory (POSIX has no call for it)";
#else
  struct sysinfo system {};
  ASSERT_EQ(::sysinfo(&system), 0);
  const auto kernel_free = static_cast<std::int64_t>(system.freeram) * system.mem_unit;
  const std::optional<std::int64_t> available = AvailableMemory();
  ASSERT_TRUE(available.has_value()) << "the system did not tell";
  // Other processes come and go between the two readings.
  constexpr std::int64_t kDrift = 256 << 20;
  EXPECT_NEAR(static_cast<double>(*available), static_cast<double>(kernel_free), kDrift);
  constexpr std::int64_t kLargest = std::numeric_limits<std::int32_t>::max();
  EXPECT_NEAR(files.FreeMemory(), static_cast<double>(std::min(kernel_free, kLargest)), kDrift);
#endif
}

// What the next run asks of a private file's process: gone only when the
// system says there is no such process.
TEST_F(PosixFileSystemTest, AProcessRunsUntilItHasEndedAndBeenCollected) {
  EXPECT_TRUE(files.IsProcessRunning(files.ProcessNumber()));
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) ::_exit(0);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_FALSE(files.IsProcessRunning(child));
  for (const std::int64_t none : {std::int64_t{0}, std::int64_t{-1}, std::int64_t{1} << 40}) {
    EXPECT_FALSE(files.IsProcessRunning(none)) << none;
  }
}

// Memory-backed folders are this machine's alone; a drive whose kind the
// system cannot tell counts as shared.
TEST_F(PosixFileSystemTest, OnlyADriveOfALocalKindIsNotShared) {
  if (std::filesystem::is_directory("/dev/shm")) {
    EXPECT_EQ(files.IsSharedFolder("/dev/shm"), !JOTBOX_HAVE_STATFS_F_TYPE) << "the system tells the kind";
  }
  EXPECT_TRUE(files.IsSharedFolder("no such folder"));
}

// The age of a file left by a run that ended is the time now less the
// file's own: the clock read for it is never behind a file just written,
// as the coarse clock of time() can be by a second, just after the second
// changes. Files are written across a few changes of second.
TEST_F(PosixFileSystemTest, TheTimeNowIsNeverBeforeThatOfAFileJustWritten) {
  std::time_t last_second = 0;
  for (int seconds_changed = 0; seconds_changed < 3;) {
    WriteBytes("written", "x");
    const std::time_t now = files.CurrentTime();
    const FileStatusResult written = files.StatusOf("written");
    ASSERT_EQ(written.error, 0);
    const std::time_t second = written.status.identity.modified;
    ASSERT_GE(now, second);
    if (last_second != 0 && second != last_second) ++seconds_changed;
    last_second = second;
  }
}

}  // namespace
}  // namespace jotbox
