// The seam between the file services and the operating system: everything the
// program needs of files, folders and memory. The POSIX implementation lives
// in the platform layer; the shell is handed one. Every failure is an errno
// value, which the services and statements turn into their own errors.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace jotbox {

// The outcome of one request: a value, or the errno of its failure.
struct FileSystemResult {
  std::int64_t value = 0;
  int error = 0;
};

// What tells one file from another that later takes its name: the file
// itself (device and inode) and the size and modification time it had.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t size = 0;
  std::time_t modified = 0;
  std::int64_t modified_nanoseconds = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

enum class EntryKind { kRegularFile, kDirectory, kLink, kOther };

// What the system says of one entry, never of what a link leads to.
struct FileStatus {
  EntryKind kind = EntryKind::kOther;
  bool owner_may_write = false;
  FileIdentity identity;
  std::tm local_modified{};  // the modification time on the local clock
};

struct FileStatusResult {
  FileStatus status;
  int error = 0;  // 0, or the errno of a status that cannot be read
};

// An entry found in a folder.
struct FolderEntry {
  std::string name;  // as the file system has it
  FileStatus status;
};

struct FolderListing {
  bool opened = false;               // false: the folder itself could not be read
  int error = 0;                     // 0, or the errno that ended the listing
  std::vector<FolderEntry> entries;  // in the order the system reported them
};

// What a create leaves: 0 or the errno of its failure, and whether a
// partial file stays under the name because it could not be removed again.
struct CreateOutcome {
  int error = 0;
  bool left_behind = false;
};

// The seek origins.
enum class SeekFrom { kStart, kHere, kEnd };

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Opens an existing file for reading only, so that a note on a read-only
  // drive or in a folder without write permission can still be shown;
  // never creates one and never follows a link in the file's place (ELOOP).
  virtual FileSystemResult Open(const std::string& name) = 0;
  virtual FileStatusResult StatusOfOpen(int descriptor) = 0;
  virtual FileSystemResult Close(int descriptor) = 0;
  // The new position.
  virtual FileSystemResult Seek(int descriptor, std::int64_t offset, SeekFrom origin) = 0;
  // The bytes delivered, 0 at the end of the file.
  virtual FileSystemResult Read(int descriptor, std::uint8_t* buffer, std::size_t count) = 0;

  // The entries of a folder whose name is wanted, "." and ".." left out.
  // Entries that went while the folder was read, or that may not be looked
  // at, are left out too.
  virtual FolderListing ListFolder(const std::string& folder, const std::function<bool(std::string_view)>& wanted) = 0;
  virtual FileStatusResult StatusOf(const std::string& name) = 0;

  // Creates the file (never replacing one: EEXIST; mode 0666 minus the
  // umask), writes the bytes, syncs and closes it. After a failure past the
  // create, the partial file is removed again; left_behind says when even
  // that failed.
  virtual CreateOutcome CreateWithContent(const std::string& name, std::string_view content) = 0;
  // Removes the name: 0 or the errno.
  virtual int Remove(const std::string& name) = 0;
  // Makes an empty folder, never where the name is taken (EEXIST), or
  // removes one: 0 or the errno. Some drives create a file after a look
  // that another mount may race (smbnetfs); a folder is still made in one
  // step there, so that it can claim a name.
  virtual int CreateFolder(const std::string& name) = 0;
  virtual int RemoveFolder(const std::string& name) = 0;
  // Renames a file without ever replacing one under the new name: 0, or the
  // errno of the failure (EEXIST when the new name is taken).
  virtual int RenameWithoutReplacing(const std::string& from, const std::string& to) = 0;
  // The same in one step, for a new name that nobody else uses: whatever
  // stands under the old name at that moment is what moves.
  virtual int MoveToUnusedName(const std::string& from, const std::string& to) = 0;
  // A number that tells this process's private names from another's.
  virtual std::int64_t ProcessNumber() = 0;
  // Whether the process of that number still runs on this machine; one that
  // may not be asked about counts as running.
  virtual bool IsProcessRunning(std::int64_t process_number) = 0;
  // Whether the folder lies on a drive that other machines may write to as
  // well (a network drive, or one whose kind is not known): there a process
  // number may be another machine's.
  virtual bool IsSharedFolder(const std::string& folder) = 0;
  // The time now, on the clock that file times are given in.
  virtual std::time_t CurrentTime() = 0;

  // The memory the system has available now, in bytes; the largest value
  // when it cannot tell.
  virtual std::int32_t FreeMemory() = 0;
};

}  // namespace jotbox
