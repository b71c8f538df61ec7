// The Win32 file system on a temporary folder: exclusive creation, the
// rename that never replaces, listing with size and local time, deleting, and
// a note another program holds open.
#include "host/windows/windows_file_system.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <ctime>
#include <string>

namespace jotbox {
namespace {

// A fresh folder that is the current directory while the object lives.
class TemporaryFolder {
 public:
  // GetTempPathW returns a path that already ends in a backslash, so the folder name is joined
  // straight on. The old current directory is saved before the change, for the destructor to go
  // back to.
  TemporaryFolder() {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    GetCurrentDirectoryW(MAX_PATH, previous_);
    // The process number keeps test programs running at the same time apart, and the tick count
    // separates the folders one program makes in turn.
    path_ = std::wstring(temp) + L"jotbox-test-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
            std::to_wstring(GetTickCount64());
    // CreateDirectoryW also fails when the folder exists, so a test cannot start among files left
    // by another run.
    if (!CreateDirectoryW(path_.c_str(), nullptr) || !SetCurrentDirectoryW(path_.c_str())) {
      throw std::runtime_error("cannot make a temporary folder");
    }
  }
  ~TemporaryFolder() {
    // Windows does not remove a folder that is a process's current directory, so the way back
    // comes first.
    SetCurrentDirectoryW(previous_);
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW((path_ + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        const std::wstring name = path_ + L"\\" + found.cFileName;
        // DeleteFileW refuses a read-only file, and the read-only note's test leaves one behind.
        // The entries . and .. come through here too; DeleteFileW fails on them and the loop goes
        // on.
        SetFileAttributesW(name.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(name.c_str());
      } while (FindNextFileW(search, &found));
      // The search holds the folder open, so it has to be closed before RemoveDirectoryW can
      // succeed.
      FindClose(search);
    }
    RemoveDirectoryW(path_.c_str());
  }
  // A copy would change the directory back and delete the folder a second time.
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;

 private:
  wchar_t previous_[MAX_PATH];
  std::wstring path_;
};

// Gives the whole content, or "error N" when the file does not open, so that a failed comparison
// shows the errno value. The 300-byte buffer makes a 1042-byte note need several reads, which
// tests that each read goes on where the last one stopped.
std::string ContentOf(WindowsFileSystem& files, const std::string& name) {
  const FileSystemResult open = files.Open(name);
  if (open.error != 0) return "error " + std::to_string(open.error);
  std::string content;
  std::uint8_t buffer[300];
  for (;;) {
    const FileSystemResult read = files.Read(static_cast<int>(open.value), buffer, sizeof buffer);
    // A read of zero bytes is the end of the file.
    if (read.error != 0 || read.value == 0) break;
    content.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(read.value));
  }
  files.Close(static_cast<int>(open.value));
  return content;
}

// Holds a file open as another program would: for writing, sharing nothing.
class HeldOpen {
 public:
  // Share mode 0 makes every other open fail until this handle is closed. OPEN_EXISTING creates
  // nothing, so a missing note leaves INVALID_HANDLE_VALUE, which held() reports.
  explicit HeldOpen(const std::string& name)
      : handle_(CreateFileW(WideFromUtf8(name).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr)) {}
  ~HeldOpen() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  HeldOpen(const HeldOpen&) = delete;
  HeldOpen& operator=(const HeldOpen&) = delete;
  bool held() const { return handle_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE handle_;
};

// The folder is declared first, so it is the current directory before the file system exists and
// is removed after it is gone. The tests can therefore use bare names.
class WindowsFileSystemTest : public ::testing::Test {
 protected:
  TemporaryFolder folder;
  WindowsFileSystem files;
};

// 1040 characters and CR LF make 1042 bytes. The line end would show a text-mode translation, and
// 0xDB a conversion of the content. The second creation must fail and leave the first content
// alone.
TEST_F(WindowsFileSystemTest, CreatesExclusivelyAndReadsTheBytesBack) {
  std::string note(1042, ' ');
  note[0] = '\xDB';  // a code page 437 block, not UTF-8
  note[1040] = '\r';
  note[1041] = '\n';
  ASSERT_EQ(files.CreateWithContent("note1.jbx", note).error, 0);
  EXPECT_EQ(ContentOf(files, "note1.jbx"), note);
  EXPECT_EQ(files.CreateWithContent("note1.jbx", "other").error, EEXIST);
  EXPECT_EQ(ContentOf(files, "note1.jbx"), note);
}

// A refused rename has to leave both files as they were, so each is read back. After the move that
// succeeds, the old name must be gone and not just copied.
TEST_F(WindowsFileSystemTest, RenamesWithoutReplacing) {
  ASSERT_EQ(files.CreateWithContent("a.jbx", "a").error, 0);
  ASSERT_EQ(files.CreateWithContent("b.jbx", "b").error, 0);
  EXPECT_EQ(files.RenameWithoutReplacing("a.jbx", "b.jbx"), EEXIST);
  EXPECT_EQ(ContentOf(files, "a.jbx"), "a");
  EXPECT_EQ(ContentOf(files, "b.jbx"), "b");
  EXPECT_EQ(files.MoveToUnusedName("a.jbx", "c.jbx"), 0);
  EXPECT_EQ(ContentOf(files, "c.jbx"), "a");
  EXPECT_EQ(files.StatusOf("a.jbx").error, ENOENT);
}

// The predicate sees each name and decides what is listed: other.txt is dropped, so one entry
// remains.
TEST_F(WindowsFileSystemTest, ListsWantedEntriesWithSizeAndLocalTime) {
  ASSERT_EQ(files.CreateWithContent("note1.jbx", std::string(1042, 'x')).error, 0);
  ASSERT_EQ(files.CreateWithContent("other.txt", "y").error, 0);
  const FolderListing listing = files.ListFolder(".", [](std::string_view name) { return name.ends_with(".jbx"); });
  ASSERT_TRUE(listing.opened);
  EXPECT_EQ(listing.error, 0);
  ASSERT_EQ(listing.entries.size(), 1u);
  const FolderEntry& entry = listing.entries[0];
  EXPECT_EQ(entry.name, "note1.jbx");
  EXPECT_EQ(entry.status.kind, EntryKind::kRegularFile);
  EXPECT_EQ(entry.status.identity.size, 1042);
  EXPECT_TRUE(entry.status.owner_may_write);
  // The local time is that of the C library's clock, within the test's run.
  std::time_t modified = entry.status.identity.modified;
  std::tm local{};
  // Minutes, hours and day are compared with the C library's conversion of the same modification
  // time, so the check holds in whichever time zone the test runs.
  localtime_s(&local, &modified);
  EXPECT_EQ(entry.status.local_modified.tm_hour, local.tm_hour);
  EXPECT_EQ(entry.status.local_modified.tm_min, local.tm_min);
  EXPECT_EQ(entry.status.local_modified.tm_mday, local.tm_mday);
  EXPECT_LE(std::abs(std::difftime(std::time(nullptr), modified)), 60.0);
  // The listing's identity is the one the note's own status gives.
  EXPECT_EQ(files.StatusOf("note1.jbx").status.identity, entry.status.identity);
}

// The open handle and the name must lead to the same identity. Seeking 0 bytes from the end gives
// the size, 3 for "abc". Nothing is opened between the two closes, so the second meets a number no
// longer in use and gives EBADF.
TEST_F(WindowsFileSystemTest, AnOpenNoteTellsItsIdentity) {
  ASSERT_EQ(files.CreateWithContent("note1.jbx", "abc").error, 0);
  const FileSystemResult open = files.Open("note1.jbx");
  ASSERT_EQ(open.error, 0);
  const FileStatusResult status = files.StatusOfOpen(static_cast<int>(open.value));
  EXPECT_EQ(status.status.identity, files.StatusOf("note1.jbx").status.identity);
  EXPECT_EQ(files.Seek(static_cast<int>(open.value), 0, SeekFrom::kEnd).value, 3);
  EXPECT_EQ(files.Close(static_cast<int>(open.value)).error, 0);
  EXPECT_EQ(files.Close(static_cast<int>(open.value)).error, EBADF);
}

// A missing file and a missing folder on the way to it both give ENOENT, although Windows has a
// separate error for each.
TEST_F(WindowsFileSystemTest, RemovesAndSaysWhatIsMissing) {
  ASSERT_EQ(files.CreateWithContent("note1.jbx", "abc").error, 0);
  EXPECT_EQ(files.Remove("note1.jbx"), 0);
  EXPECT_EQ(files.Remove("note1.jbx"), ENOENT);
  EXPECT_EQ(files.Open("note1.jbx").error, ENOENT);
  EXPECT_EQ(files.Open("no-folder\\note1.jbx").error, ENOENT);
}

TEST_F(WindowsFileSystemTest, AReadOnlyNoteIsShownButNotRemoved) {
  ASSERT_EQ(files.CreateWithContent("note1.jbx", "abc").error, 0);
  // The attribute is set behind the file system's back, through Win32, so that the status has to
  // come from the disk.
  ASSERT_TRUE(SetFileAttributesW(L"note1.jbx", FILE_ATTRIBUTE_READONLY));
  EXPECT_FALSE(files.StatusOf("note1.jbx").status.owner_may_write);
  EXPECT_EQ(ContentOf(files, "note1.jbx"), "abc");
  EXPECT_EQ(files.Remove("note1.jbx"), EACCES);
}

// Another program's handle that shares nothing: neither opening nor deleting
// the note gets past it, and both say it is a sharing violation.
TEST_F(WindowsFileSystemTest, ANoteHeldOpenElsewhereIsASharingViolation) {
  ASSERT_EQ(files.CreateWithContent("note1.jbx", "abc").error, 0);
  // This local object is destroyed before the fixture's folder, so the handle is closed by the
  // time the note is deleted.
  const HeldOpen other("note1.jbx");
  ASSERT_TRUE(other.held());
  EXPECT_EQ(files.Open("note1.jbx").error, EBUSY);
  EXPECT_EQ(files.Remove("note1.jbx"), EBUSY);
  EXPECT_EQ(files.RenameWithoutReplacing("note1.jbx", "moved.jbx"), EBUSY);
}

TEST_F(WindowsFileSystemTest, TellsARunningProcessFromAnEndedOne) {
  EXPECT_TRUE(files.IsProcessRunning(files.ProcessNumber()));
  // Process numbers are multiples of four; this one is never handed out.
  EXPECT_FALSE(files.IsProcessRunning(0x7FFFFFF1));
  // Number 0 belongs to the system's idle process, and counts as not running here.
  EXPECT_FALSE(files.IsProcessRunning(0));
}

// Several Win32 errors fall together on one errno value, such as the two for a full disk on
// ENOSPC, so a caller cannot tell them apart afterwards. ERROR_SUCCESS has to stay 0, the value
// that means no error.
TEST(Win32ErrorTest, MapsOntoTheErrnoValuesOfTheFileServices) {
  struct Case {
    DWORD error;
    int errno_value;
  };
  for (const Case& c :
       {Case{ERROR_FILE_NOT_FOUND, ENOENT}, Case{ERROR_PATH_NOT_FOUND, ENOENT}, Case{ERROR_ACCESS_DENIED, EACCES},
        Case{ERROR_SHARING_VIOLATION, EBUSY}, Case{ERROR_LOCK_VIOLATION, EBUSY}, Case{ERROR_FILE_EXISTS, EEXIST},
        Case{ERROR_ALREADY_EXISTS, EEXIST}, Case{ERROR_DISK_FULL, ENOSPC}, Case{ERROR_HANDLE_DISK_FULL, ENOSPC},
        Case{ERROR_WRITE_PROTECT, EROFS}, Case{ERROR_NOT_READY, ENXIO}, Case{ERROR_INVALID_NAME, EINVAL},
        Case{ERROR_FILENAME_EXCED_RANGE, ENAMETOOLONG}, Case{ERROR_TOO_MANY_OPEN_FILES, EMFILE}, Case{ERROR_CRC, EIO},
        Case{ERROR_SUCCESS, 0}}) {
    EXPECT_EQ(ErrnoOfWin32Error(c.error), c.errno_value) << c.error;
  }
}

}  // namespace
}  // namespace jotbox
