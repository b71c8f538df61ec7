#include "console/file_statements.h"

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "console/error_messages.h"
#include "console/signal_ignored.h"

namespace jotbox {

namespace {

constexpr std::int16_t kBadFileName = 64;

// A zero byte would make the host see a shorter name: another file.
bool IsUsableName(std::string_view name) { return !name.empty() && name.find('\0') == std::string_view::npos; }

// 0, or the errno of the write that failed.
int WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

int CreateExclusively(const std::string& name) {
  for (;;) {
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd >= 0 || errno != EINTR) return fd;
  }
}

// A read-only file is kept, as on a file system with a read-only attribute:
// the directory's permissions alone would let it go.
bool IsReadOnlyFile(const struct stat& status) { return S_ISREG(status.st_mode) && (status.st_mode & S_IWUSR) == 0; }

// 0, or the errno of a status that cannot be read.
int StatusOf(const std::string& name, struct stat& status) { return ::lstat(name.c_str(), &status) == 0 ? 0 : errno; }

// 0, or the error number that refuses the deletion of the file at once.
std::int16_t RefusalToDelete(std::string_view name) {
  if (!IsUsableName(name)) return kBadFileName;
  struct stat status {};
  if (const int error = StatusOf(std::string(name), status); error != 0) return WriteErrorNumber(error);
  if (IsReadOnlyFile(status)) return WriteErrorNumber(EACCES);
  return 0;
}

// A name in the same folder that no note and no other instance uses: the
// note's name, the process and a count, too long to be listed as a note.
std::string PrivateNameFor(const std::string& name, int attempt) {
  return name + "~" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
}

// 0, or the errno of a rename that refuses to replace a file under the new
// name (EINVAL or ENOSYS where the file system or kernel cannot refuse).
int RenameRefusingToReplace(const std::string& from, const std::string& to) {
  return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0 ? 0 : errno;
}

bool CannotRefuseToReplace(int error) { return error == EINVAL || error == ENOSYS; }

// Moves the file to a private name; 0 or the errno. Whatever stands under the
// name at that moment moves in one step, so that it is what is looked at
// afterwards. A plain rename will do where the file system cannot refuse to
// replace: the private name belongs to this process.
int MoveToPrivateName(const std::string& name, std::string& private_name) {
  for (int attempt = 1;; ++attempt) {
    private_name = PrivateNameFor(name, attempt);
    int error = RenameRefusingToReplace(name, private_name);
    if (CannotRefuseToReplace(error)) {
      struct stat status {};
      if (StatusOf(private_name, status) == 0) continue;
      error = ::rename(name.c_str(), private_name.c_str()) == 0 ? 0 : errno;
    }
    if (error != EEXIST) return error;
  }
}

// Puts the kept file back under its name; where another file took the name
// meanwhile, the kept one stays under its private name.
ListedDeletion KeepUnderOwnName(const std::string& name, const std::string& private_name, std::int16_t error) {
  const bool put_back = RenameWithoutReplacing(private_name, name) == 0;
  return ListedDeletion{error, error == 0, put_back ? name : private_name};
}

}  // namespace

std::int16_t CreateFileWithLine(std::string_view name, std::string_view line) {
  if (!IsUsableName(name)) return kBadFileName;
  const std::string file_name(name);
  // A write past the file size limit then fails with EFBIG instead of ending
  // the process with SIGXFSZ.
  const SignalIgnored file_size_signal(SIGXFSZ);
  const int fd = CreateExclusively(file_name);
  if (fd < 0) return WriteErrorNumber(errno);
  std::string content(line);
  content += "\r\n";
  int error = WriteAll(fd, content);
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error != 0) {
    ::unlink(file_name.c_str());
    return WriteErrorNumber(error);
  }
  return 0;
}

int RenameWithoutReplacing(const std::string& from, const std::string& to) {
  const int error = RenameRefusingToReplace(from, to);
  return CannotRefuseToReplace(error) ? RenameByLinking(from, to) : error;
}

int RenameByLinking(const std::string& from, const std::string& to) {
  if (::link(from.c_str(), to.c_str()) != 0) return errno;
  // Both names now stand for the same file: removing the old one loses nothing.
  return ::unlink(from.c_str()) == 0 ? 0 : errno;
}

std::int16_t DeleteNamedFile(std::string_view name) {
  if (const std::int16_t refusal = RefusalToDelete(name); refusal != 0) return refusal;
  if (::unlink(std::string(name).c_str()) != 0) return WriteErrorNumber(errno);
  return 0;
}

ListedDeletion DeleteListedFile(std::string_view name, const FileIdentity& listed) {
  if (const std::int16_t refusal = RefusalToDelete(name); refusal != 0) return ListedDeletion{refusal, false, {}};
  const std::string file_name(name);
  std::string private_name;
  if (const int error = MoveToPrivateName(file_name, private_name); error != 0) {
    return ListedDeletion{WriteErrorNumber(error), false, {}};
  }
  struct stat status {};
  if (const int error = StatusOf(private_name, status); error != 0) {
    return KeepUnderOwnName(file_name, private_name, WriteErrorNumber(error));
  }
  // A file made read-only since the check above is no longer the listed one either.
  if (IdentityOf(status) != listed || IsReadOnlyFile(status)) return KeepUnderOwnName(file_name, private_name, 0);
  if (::unlink(private_name.c_str()) != 0) {
    return KeepUnderOwnName(file_name, private_name, WriteErrorNumber(errno));
  }
  return ListedDeletion{};
}

}  // namespace jotbox
