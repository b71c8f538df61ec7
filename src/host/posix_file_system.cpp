#include "host/posix_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <iterator>
#include <limits>
#include <memory>

#include "host/posix_calls.h"
#include "host/retry_on_interrupt.h"
#include "host/signal_ignored.h"

namespace jotbox {

namespace {

FileSystemResult ResultOf(std::int64_t value) {
  if (value < 0) return FileSystemResult{-1, errno};
  return FileSystemResult{value, 0};
}

EntryKind KindOf(mode_t mode) {
  if (S_ISREG(mode)) return EntryKind::kRegularFile;
  if (S_ISDIR(mode)) return EntryKind::kDirectory;
  if (S_ISLNK(mode)) return EntryKind::kLink;
  return EntryKind::kOther;
}

FileStatus StatusFrom(const struct stat& info) {
  FileStatus status;
  status.kind = KindOf(info.st_mode);
  status.owner_may_write = (info.st_mode & S_IWUSR) != 0;
  status.identity = FileIdentity{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
                                 static_cast<std::int64_t>(info.st_size), ModifiedTime(info).tv_sec,
                                 static_cast<std::int64_t>(ModifiedTime(info).tv_nsec)};
  ::localtime_r(&info.st_mtime, &status.local_modified);
  return status;
}

FileStatusResult StatusResultOf(int outcome, const struct stat& info) {
  if (outcome != 0) return FileStatusResult{{}, errno};
  return FileStatusResult{StatusFrom(info), 0};
}

int SeekOrigin(SeekFrom origin) {
  switch (origin) {
    case SeekFrom::kStart: return SEEK_SET;
    case SeekFrom::kHere: return SEEK_CUR;
    case SeekFrom::kEnd: return SEEK_END;
  }
  return SEEK_SET;
}

struct FolderCloser {
  void operator()(DIR* folder) const { ::closedir(folder); }
};

// Entries that cannot be looked at are not entries of the folder: one that
// went while the folder was read, or one in a place that may not be read.
bool IsUnreachableEntry(int errno_value) {
  return errno_value == ENOENT || errno_value == ELOOP || errno_value == ENOTDIR || errno_value == EACCES ||
         errno_value == ENAMETOOLONG;
}

bool IsDotOrDotDot(std::string_view name) { return name == "." || name == ".."; }

// 0, or the errno of the write that failed.
int WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = RetryOnInterrupt([&] { return ::write(fd, bytes.data(), bytes.size()); });
    if (written < 0) return errno;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

// Some file systems refuse a write that finds no room as a write not allowed
// (fusefat gives EPERM): on a file this process has just been allowed to
// create, with not a block left, it is a full drive.
int WriteErrorOnFullDrive(int fd, int error) {
  if (error != EPERM && error != EACCES) return error;
  struct statvfs drive {};
  return ::fstatvfs(fd, &drive) == 0 && drive.f_bavail == 0 ? ENOSPC : error;
}

// 0, or the errno of a rename that refuses to replace a file under the new
// name (EINVAL or ENOSYS where the system or the file system cannot refuse).
int RenameRefusingToReplace(const std::string& from, const std::string& to) {
  return jotbox::RenameRefusingToReplace(from.c_str(), to.c_str());
}

bool CannotRefuseToReplace(int error) { return error == EINVAL || error == ENOSYS; }

// The kinds of drive that only this machine writes to. Any other kind, FUSE
// among them (sshfs and smbnetfs as much as ntfs-3g), may be shared.
bool IsLocalDiskKind(std::uint32_t kind) {
  constexpr std::uint32_t kLocalKinds[] = {
      0xEF53,      // ext2, ext3, ext4
      0x01021994,  // tmpfs
      0x858458F6,  // ramfs
      0x9123683E,  // btrfs
      0x58465342,  // xfs
      0xF2F52010,  // f2fs
      0x794C7630,  // overlayfs
      0x3153464A,  // jfs
      0x52654973,  // reiserfs
      0x2FC12FC1,  // zfs
      0xCA451A4E,  // bcachefs
      0x4D44,      // the kernel's FAT
      0x2011BAB0,  // the kernel's exFAT
      0x7366746E,  // the kernel's NTFS
  };
  return std::find(std::begin(kLocalKinds), std::end(kLocalKinds), kind) != std::end(kLocalKinds);
}

}  // namespace

FileSystemResult PosixFileSystem::Open(const std::string& name) {
  // Opening a pipe for reading alone would wait for a writer: opened without
  // waiting, it is refused by the services as no regular file. The reads of a
  // file then wait as usual.
  const int fd =
      RetryOnInterrupt([&] { return ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW); });
  if (fd < 0) return FileSystemResult{-1, errno};
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    const int error = errno;
    ::close(fd);
    return FileSystemResult{-1, error};
  }
  return FileSystemResult{fd, 0};
}

FileStatusResult PosixFileSystem::StatusOfOpen(int descriptor) {
  struct stat info {};
  const int outcome = ::fstat(descriptor, &info);
  return StatusResultOf(outcome, info);
}

FileSystemResult PosixFileSystem::Close(int descriptor) { return ResultOf(::close(descriptor)); }

FileSystemResult PosixFileSystem::Seek(int descriptor, std::int64_t offset, SeekFrom origin) {
  return ResultOf(::lseek(descriptor, static_cast<off_t>(offset), SeekOrigin(origin)));
}

FileSystemResult PosixFileSystem::Read(int descriptor, std::uint8_t* buffer, std::size_t count) {
  return ResultOf(RetryOnInterrupt([&] { return ::read(descriptor, buffer, count); }));
}

FolderListing PosixFileSystem::ListFolder(const std::string& folder,
                                          const std::function<bool(std::string_view)>& wanted) {
  FolderListing listing;
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    listing.error = errno;
    return listing;
  }
  std::unique_ptr<DIR, FolderCloser> stream(::fdopendir(fd));
  if (!stream) {
    listing.error = errno;
    ::close(fd);
    return listing;
  }
  listing.opened = true;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(stream.get());
    if (entry == nullptr) {
      listing.error = errno;
      return listing;
    }
    if (IsDotOrDotDot(entry->d_name) || !wanted(entry->d_name)) continue;
    // The entry itself, never what a link leads to.
    struct stat info {};
    if (::fstatat(::dirfd(stream.get()), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
      if (IsUnreachableEntry(errno)) continue;
      listing.error = errno;
      return listing;
    }
    listing.entries.push_back(FolderEntry{entry->d_name, StatusFrom(info)});
  }
}

FileStatusResult PosixFileSystem::StatusOf(const std::string& name) {
  struct stat info {};
  const int outcome = ::lstat(name.c_str(), &info);
  return StatusResultOf(outcome, info);
}

CreateOutcome PosixFileSystem::CreateWithContent(const std::string& name, std::string_view content) {
  // A write past the file size limit then fails with EFBIG instead of ending
  // the process with SIGXFSZ.
  const SignalIgnored file_size_signal(SIGXFSZ);
  const int fd =
      RetryOnInterrupt([&] { return ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666); });
  if (fd < 0) return CreateOutcome{errno, false};
  int error = WriteAll(fd, content);
  if (error != 0) error = WriteErrorOnFullDrive(fd, error);
  if (error == 0) error = SyncToDisk(fd);
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0) return CreateOutcome{};
  return CreateOutcome{error, ::unlink(name.c_str()) != 0 && errno != ENOENT};
}

int PosixFileSystem::SyncToDisk(int descriptor) { return ::fsync(descriptor) == 0 ? 0 : errno; }

int PosixFileSystem::Remove(const std::string& name) { return ::unlink(name.c_str()) == 0 ? 0 : errno; }

int PosixFileSystem::CreateFolder(const std::string& name) { return ::mkdir(name.c_str(), 0777) == 0 ? 0 : errno; }

int PosixFileSystem::RemoveFolder(const std::string& name) { return ::rmdir(name.c_str()) == 0 ? 0 : errno; }

int PosixFileSystem::RenameWithoutReplacing(const std::string& from, const std::string& to) {
  const int error = RenameRefusingToReplace(from, to);
  return CannotRefuseToReplace(error) ? RenameByLinking(from, to) : error;
}

int PosixFileSystem::RenameByLinking(const std::string& from, const std::string& to) {
  if (::link(from.c_str(), to.c_str()) != 0) return errno;
  // Both names now stand for the same file: removing the old one loses nothing.
  return ::unlink(from.c_str()) == 0 ? 0 : errno;
}

// A plain rename will do where the file system cannot refuse to replace: the
// new name belongs to this process, so nothing else takes it meanwhile.
int PosixFileSystem::MoveToUnusedName(const std::string& from, const std::string& to) {
  const int error = RenameRefusingToReplace(from, to);
  if (!CannotRefuseToReplace(error)) return error;
  struct stat info {};
  if (::lstat(to.c_str(), &info) == 0) return EEXIST;
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

std::int64_t PosixFileSystem::ProcessNumber() { return ::getpid(); }

bool PosixFileSystem::IsProcessRunning(std::int64_t process_number) {
  if (process_number <= 0 || process_number > std::numeric_limits<pid_t>::max()) return false;
  return ::kill(static_cast<pid_t>(process_number), 0) == 0 || errno != ESRCH;
}

bool PosixFileSystem::IsSharedFolder(const std::string& folder) {
  const std::optional<std::uint32_t> kind = FileSystemKind(folder.c_str());
  return !kind || !IsLocalDiskKind(*kind);
}

std::time_t PosixFileSystem::CurrentTime() {
  // The fine clock, as the file times are given: the coarse one that time()
  // reads may still show the second before that of a file just written.
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return now.tv_sec;
}

std::optional<std::int64_t> AvailableMemory() { return FreePhysicalMemory(); }

std::int32_t PosixFileSystem::FreeMemory() {
  constexpr std::int64_t kLargest = std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(std::min(AvailableMemory().value_or(kLargest), kLargest));
}

FileSystem& ThisSystemsFiles() {
  static PosixFileSystem files;
  return files;
}

}  // namespace jotbox
