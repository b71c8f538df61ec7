#include "console/file_statements.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "console/error_messages.h"

namespace jotbox {

namespace {

constexpr std::int16_t kBadFileName = 64;

// A zero byte would make the host see a shorter name: another file.
bool IsUsableName(std::string_view name) { return !name.empty() && name.find('\0') == std::string_view::npos; }

// Ignores a signal for the life of the object. A write past the file size
// limit then fails with EFBIG instead of ending the process with SIGXFSZ.
class SignalIgnored {
 public:
  explicit SignalIgnored(int signal_number) : signal_number_(signal_number) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    restore_ = ::sigaction(signal_number_, &ignore, &previous_) == 0;
  }
  ~SignalIgnored() {
    if (restore_) ::sigaction(signal_number_, &previous_, nullptr);
  }
  SignalIgnored(const SignalIgnored&) = delete;
  SignalIgnored& operator=(const SignalIgnored&) = delete;

 private:
  int signal_number_;
  struct sigaction previous_ {};
  bool restore_ = false;
};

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

}  // namespace

std::int16_t CreateFileWithLine(std::string_view name, std::string_view line) {
  if (!IsUsableName(name)) return kBadFileName;
  const std::string file_name(name);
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

std::int16_t DeleteNamedFile(std::string_view name) {
  if (!IsUsableName(name)) return kBadFileName;
  const std::string file_name(name);
  // A read-only file is kept, as on a file system with a read-only attribute:
  // the directory's permissions alone would let it go.
  struct stat status {};
  if (::lstat(file_name.c_str(), &status) != 0) return WriteErrorNumber(errno);
  if (S_ISREG(status.st_mode) && (status.st_mode & S_IWUSR) == 0) return WriteErrorNumber(EACCES);
  if (::unlink(file_name.c_str()) != 0) return WriteErrorNumber(errno);
  return 0;
}

}  // namespace jotbox
