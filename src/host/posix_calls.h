// The system calls of the platform layer that not every POSIX system has in
// the same form. Each takes the system's own call where the build found one
// (Linux and glibc have them all) and does the same job with POSIX.1-2008
// calls everywhere else, or with -DJOTBOX_POSIX_ONLY=ON.
#pragma once

#include <poll.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <optional>
#include <span>

// POSIX has the program declare it.
extern "C" char** environ;

namespace jotbox {

// A pipe whose ends are closed on exec, and do not block when asked:
// 0, or -1 with errno.
int MakePipe(int (&fds)[2], bool nonblocking);

// Renames FROM to TO unless TO exists: 0, or the errno. EINVAL or ENOSYS
// where the system or the file system cannot refuse to replace.
int RenameRefusingToReplace(const char* from, const char* to);

// A descriptor that becomes readable when the child PID exits; -1 where the
// system has none.
int OpenProcessDescriptor(pid_t pid);

// poll to the nanosecond where the system can; elsewhere to the millisecond,
// rounded up so that a deadline has always passed when it times out.
int PollFor(std::span<pollfd> fds, const timespec* timeout);

// The posix_spawn flag that starts a child in a session of its own, with no
// controlling terminal; where the system cannot, in a process group of its
// own, out of the terminal's foreground, which keeps Ctrl-C and Ctrl-Z from it.
short OwnSessionSpawnFlag();

// The time a file was last written; no nanoseconds where the system gives none.
timespec ModifiedTime(const struct stat& info);

// The kind of file system the folder is on, as the system numbers it
// (statfs's f_type); none where the system does not say.
std::optional<std::uint32_t> FileSystemKind(const char* folder);

// The bytes of free physical memory, where the system says.
std::optional<std::int64_t> FreePhysicalMemory();

}  // namespace jotbox
