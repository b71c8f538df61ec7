// Helpers for tests against real files: a fresh temporary directory, byte-exact
// files, modification times, and child processes that run an operation without
// root's privileges or under a resource limit.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <system_error>

#include "host/retry_on_interrupt.h"

namespace jotbox::testing {

// A fresh directory (mode 0777, so an unprivileged child may create files
// there) that goes away, with all in it, with the object. By default it is the
// current directory while the object lives; a test that only puts files there
// (stand-in programs, a log) leaves the current directory alone.
class TemporaryDirectory {
 public:
  enum class Use { kWorkIn, kLeaveCurrent };

  explicit TemporaryDirectory(Use use = Use::kWorkIn) {
    if (use == Use::kWorkIn) {
      char previous[PATH_MAX];
      if (::getcwd(previous, sizeof previous) == nullptr) throw std::runtime_error("getcwd failed");
      previous_ = previous;
    }
    char pattern[] = "/tmp/jotbox-test-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
    ::chmod(path_.c_str(), 0777);
    if (use == Use::kWorkIn && ::chdir(path_.c_str()) != 0) throw std::runtime_error("chdir failed");
  }
  ~TemporaryDirectory() {
    if (!previous_.empty() && ::chdir(previous_.c_str()) != 0) return;
    MakeWritable(path_);
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TemporaryDirectory(const TemporaryDirectory&) = delete;
  TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

  const std::string& path() const { return path_; }

 private:
  static void MakeWritable(const std::filesystem::path& directory) {
    std::error_code ignored;
    std::filesystem::permissions(directory, std::filesystem::perms::all, ignored);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(directory, ignored)) {
      if (entry.is_directory(ignored) && !entry.is_symlink(ignored)) {
        std::filesystem::permissions(entry.path(), std::filesystem::perms::all, ignored);
      }
    }
  }

  std::string previous_;  // empty when the current directory was left alone
  std::string path_;
};

inline void WriteBytes(const std::string& name, const std::string& bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + name);
}

inline std::string ReadBytes(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline bool Exists(const std::string& name) {
  struct stat info {};
  return ::lstat(name.c_str(), &info) == 0;
}

// The local time as a calendar date.
inline struct tm LocalTime(int year, int month, int day, int hour, int minute) {
  struct tm time {};
  time.tm_year = year - 1900;
  time.tm_mon = month - 1;
  time.tm_mday = day;
  time.tm_hour = hour;
  time.tm_min = minute;
  time.tm_isdst = -1;
  return time;
}

// How many files this process has open: a file left open shows as one more.
inline std::size_t OpenDescriptorCount() {
  return static_cast<std::size_t>(
      std::distance(std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator()));
}

// Sets a file's modification time to a local date and time.
inline void SetModified(const std::string& name, int year, int month, int day, int hour, int minute) {
  struct tm time = LocalTime(year, month, day, hour, minute);
  const std::time_t when = std::mktime(&time);
  const struct timespec times[2] = {{when, 0}, {when, 0}};
  if (::utimensat(AT_FDCWD, name.c_str(), times, 0) != 0) throw std::runtime_error("utimensat failed");
}

enum class Privileges { kKeep, kDrop };

// Runs an operation in a child process and returns what it reported. With
// Privileges::kDrop a root child first becomes the unprivileged user nobody,
// so permission checks hold as they do for any ordinary user.
inline std::string RunInChild(const std::function<std::string()>& operation, Privileges privileges) {
  int channel[2];
  if (::pipe(channel) != 0) throw std::runtime_error("pipe failed");
  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    ::close(channel[0]);
    std::string report;
    if (privileges == Privileges::kDrop && ::geteuid() == 0) {
      const struct passwd* nobody = ::getpwnam("nobody");
      const uid_t uid = nobody != nullptr ? nobody->pw_uid : 65534;
      const gid_t gid = nobody != nullptr ? nobody->pw_gid : 65534;
      if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0 || ::geteuid() == 0) {
        report = "cannot drop privileges";
      }
    }
    if (report.empty()) report = operation();
    const char* data = report.data();
    std::size_t left = report.size();
    while (left > 0) {
      const ssize_t written = ::write(channel[1], data, left);
      if (written <= 0) break;
      data += written;
      left -= static_cast<std::size_t>(written);
    }
    ::_exit(0);
  }
  ::close(channel[1]);
  std::string report;
  char chunk[256];
  for (;;) {
    const ssize_t got = RetryOnInterrupt([&] { return ::read(channel[0], chunk, sizeof chunk); });
    if (got <= 0) break;
    report.append(chunk, static_cast<std::size_t>(got));
  }
  ::close(channel[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status)) report += " [child ended by signal " + std::to_string(WTERMSIG(status)) + "]";
  return report;
}

}  // namespace jotbox::testing
