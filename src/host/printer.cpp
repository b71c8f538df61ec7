#include "host/printer.h"

#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "console/cp437.h"

namespace jotbox {

namespace {

// What the spooler says on its standard error is kept up to this size.
constexpr std::size_t kKeptErrorText = 4096;

// A spooler that exits before reading its input must not end the program
// through SIGPIPE; the failed write is reported instead.
class IgnoredBrokenPipe {
 public:
  IgnoredBrokenPipe() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, &previous_);
  }
  ~IgnoredBrokenPipe() { sigaction(SIGPIPE, &previous_, nullptr); }
  IgnoredBrokenPipe(const IgnoredBrokenPipe&) = delete;
  IgnoredBrokenPipe& operator=(const IgnoredBrokenPipe&) = delete;

 private:
  struct sigaction previous_ {};
};

class Descriptor {
 public:
  Descriptor() = default;
  ~Descriptor() { Close(); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  bool open() const { return fd_ >= 0; }
  void Close() { Reset(-1); }
  void Reset(int fd) {
    if (fd_ >= 0) close(fd_);
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

struct Pipe {
  Descriptor read_end;
  Descriptor write_end;
};

bool MakePipe(Pipe& pipe) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  pipe.read_end.Reset(fds[0]);
  pipe.write_end.Reset(fds[1]);
  return true;
}

std::string JobText(std::span<const std::string> lines) {
  std::string job;
  for (const std::string& line : lines) {
    job += Cp437ToUtf8(line);
    job += '\n';
  }
  return job;
}

// The first line of what the spooler said, fit to be part of a message.
std::string FirstLine(const std::string& text) {
  std::string line = text.substr(0, text.find('\n'));
  for (char& c : line) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

struct Exchange {
  bool job_complete = false;
  std::string error_text;
};

// Feeds the job to the spooler's input while collecting its standard error,
// until the job is written and the spooler has closed its error output.
Exchange FeedJob(Descriptor& input, Descriptor& errors, std::string_view job) {
  Exchange exchange;
  fcntl(input.get(), F_SETFL, O_NONBLOCK);
  if (job.empty()) input.Close();
  exchange.job_complete = job.empty();
  while (input.open() || errors.open()) {
    pollfd fds[2] = {{input.get(), POLLOUT, 0}, {errors.get(), POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[0].revents != 0) {
      const ssize_t n = write(input.get(), job.data(), job.size());
      if (n > 0) {
        job.remove_prefix(static_cast<std::size_t>(n));
        if (job.empty()) {
          exchange.job_complete = true;
          input.Close();
        }
      } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
        input.Close();  // the spooler stopped reading
      }
    }
    if (fds[1].revents != 0) {
      char buffer[512];
      const ssize_t n = read(errors.get(), buffer, sizeof buffer);
      if (n > 0) {
        const std::size_t room = kKeptErrorText - std::min(kKeptErrorText, exchange.error_text.size());
        exchange.error_text.append(buffer, std::min(room, static_cast<std::size_t>(n)));
      } else if (!(n < 0 && errno == EINTR)) {
        errors.Close();
      }
    }
  }
  return exchange;
}

int WaitFor(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return status;
}

// The child starts with default signal handling and nothing blocked.
class SpawnAttributes {
 public:
  SpawnAttributes() {
    posix_spawnattr_init(&attributes_);
    sigset_t defaults;
    sigfillset(&defaults);
    posix_spawnattr_setsigdefault(&attributes_, &defaults);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes_, &none);
    posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  }
  ~SpawnAttributes() { posix_spawnattr_destroy(&attributes_); }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;
  const posix_spawnattr_t* get() const { return &attributes_; }

 private:
  posix_spawnattr_t attributes_;
};

// Standard input from the job pipe, output to /dev/null (it must not reach
// the screen), standard error to the error pipe.
class SpawnFileActions {
 public:
  SpawnFileActions(int input, int errors) {
    posix_spawn_file_actions_init(&actions_);
    posix_spawn_file_actions_adddup2(&actions_, input, STDIN_FILENO);
    posix_spawn_file_actions_addopen(&actions_, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions_, errors, STDERR_FILENO);
  }
  ~SpawnFileActions() { posix_spawn_file_actions_destroy(&actions_); }
  SpawnFileActions(const SpawnFileActions&) = delete;
  SpawnFileActions& operator=(const SpawnFileActions&) = delete;
  const posix_spawn_file_actions_t* get() const { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

}  // namespace

Printer::Printer(std::vector<std::string> command) : command_(std::move(command)) {}

std::string Printer::Print(std::span<const std::string> lines) const {
  const std::string& name = command_.at(0);
  IgnoredBrokenPipe no_sigpipe;
  Pipe job_pipe;
  Pipe error_pipe;
  if (!MakePipe(job_pipe) || !MakePipe(error_pipe)) return name + " could not be started: " + std::strerror(errno);

  std::vector<char*> argv;
  for (const std::string& argument : command_) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  pid_t pid = 0;
  int spawn_error = 0;
  {
    const SpawnFileActions actions(job_pipe.read_end.get(), error_pipe.write_end.get());
    const SpawnAttributes attributes;
    spawn_error = posix_spawnp(&pid, name.c_str(), actions.get(), attributes.get(), argv.data(), environ);
  }
  job_pipe.read_end.Close();
  error_pipe.write_end.Close();
  if (spawn_error == ENOENT) return name + " not found";
  if (spawn_error != 0) return name + " could not be started: " + std::strerror(spawn_error);

  const Exchange exchange = FeedJob(job_pipe.write_end, error_pipe.read_end, JobText(lines));
  const int status = WaitFor(pid);
  const std::string said = FirstLine(exchange.error_text);
  const std::string detail = said.empty() ? std::string() : ": " + said;
  if (status < 0) return name + " could not be waited for";
  if (WIFSIGNALED(status)) return name + " was ended by signal " + std::to_string(WTERMSIG(status)) + detail;
  if (WEXITSTATUS(status) != 0) return name + " exited with status " + std::to_string(WEXITSTATUS(status)) + detail;
  if (!exchange.job_complete) return name + " did not read the whole job" + detail;
  return {};
}

}  // namespace jotbox
