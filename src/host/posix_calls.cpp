// JOTBOX_HAVE_* say what the build found (cmake/SystemCalls.cmake).
#include "host/posix_calls.h"

#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#if JOTBOX_HAVE_PIDFD_OPEN
#include <sys/syscall.h>
#endif
#if JOTBOX_HAVE_STATFS_F_TYPE
#include <sys/statfs.h>
#endif

namespace jotbox {

int MakePipe(int (&fds)[2], bool nonblocking) {
#if JOTBOX_HAVE_PIPE2
  return ::pipe2(fds, O_CLOEXEC | (nonblocking ? O_NONBLOCK : 0));
#else
  // The program starts no process of its own between pipe and fcntl.
  if (::pipe(fds) != 0) return -1;
  for (const int fd : fds) {
    const bool set = ::fcntl(fd, F_SETFD, FD_CLOEXEC) == 0 &&
                     (!nonblocking || ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK) == 0);
    if (!set) {
      // The closes below may overwrite errno, so the cause of the failure is saved first and put
      // back for the caller.
      const int error = errno;
      ::close(fds[0]);
      ::close(fds[1]);
      errno = error;
      return -1;
    }
  }
  return 0;
#endif
}

int RenameRefusingToReplace(const char* from, const char* to) {
#if JOTBOX_HAVE_RENAMEAT2
  return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0 ? 0 : errno;
#else
  (void)from;
  (void)to;
  // The same answer as from a kernel without the call: RenameWithoutReplacing then goes on to link
  // and unlink, MoveToUnusedName to lstat and a plain rename.
  return ENOSYS;
#endif
}

int OpenProcessDescriptor(pid_t pid) {
#if JOTBOX_HAVE_PIDFD_OPEN
  // Through syscall, as not every C library wraps it.
  return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
  (void)pid;
  // MakeExitPipe takes a negative result as the sign to watch a spooler's exit through a pipe
  // instead.
  return -1;
#endif
}

int PollFor(std::span<pollfd> fds, const timespec* timeout) {
#if JOTBOX_HAVE_PPOLL
  return ::ppoll(fds.data(), fds.size(), timeout, nullptr);
#else
  // A null timeout stays -1, with which poll waits without limit.
  int milliseconds = -1;
  if (timeout != nullptr) {
    // Adding 999'999 before the division rounds any started millisecond up: 1 s and 1 ns gives
    // 1000 + 1 = 1001, while 0 ns adds nothing.
    const std::int64_t rounded_up =
        std::int64_t{timeout->tv_sec} * 1000 + (std::int64_t{timeout->tv_nsec} + 999'999) / 1'000'000;
    // A negative value would make poll wait for ever, so a time already past becomes 0; a very
    // long one stops at INT_MAX instead of wrapping in the cast.
    milliseconds = static_cast<int>(std::clamp<std::int64_t>(rounded_up, 0, INT_MAX));
  }
  return ::poll(fds.data(), static_cast<nfds_t>(fds.size()), milliseconds);
#endif
}

short OwnSessionSpawnFlag() {
#if JOTBOX_HAVE_POSIX_SPAWN_SETSID
  return POSIX_SPAWN_SETSID;
#else
  // The process group's number defaults to 0: the child's own.
  return POSIX_SPAWN_SETPGROUP;
#endif
}

timespec ModifiedTime(const struct stat& info) {
#if JOTBOX_HAVE_ST_MTIM
  return info.st_mtim;
#elif JOTBOX_HAVE_ST_MTIMESPEC
  return info.st_mtimespec;
#else
  return timespec{info.st_mtime, 0};
#endif
}

std::optional<std::uint32_t> FileSystemKind(const char* folder) {
#if JOTBOX_HAVE_STATFS_F_TYPE
  struct statfs drive {};
  if (::statfs(folder, &drive) != 0) return std::nullopt;
  // The cast keeps the low 32 bits, so a kind with its top bit set, such as 0xF2F52010, still
  // equals its unsigned constant in IsLocalDiskKind where f_type is signed.
  return static_cast<std::uint32_t>(drive.f_type);
#else
  (void)folder;
  return std::nullopt;
#endif
}

std::optional<std::int64_t> FreePhysicalMemory() {
#if JOTBOX_HAVE_AVPHYS_PAGES
  const long pages = ::sysconf(_SC_AVPHYS_PAGES);
  const long page_size = ::sysconf(_SC_PAGESIZE);
  // sysconf gives -1 for a value it cannot tell; FreeMemory then reports its largest value.
  if (pages <= 0 || page_size <= 0) return std::nullopt;
  return static_cast<std::int64_t>(pages) * page_size;
#else
  return std::nullopt;
#endif
}

}  // namespace jotbox
