#include "host/printer.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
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
  bool interrupted = false;
  std::string error_text;
};

// A descriptor that becomes readable when the process exits; -1 where the
// kernel has none. Called through syscall, as not every C library wraps it.
int OpenProcessDescriptor(pid_t pid) { return static_cast<int>(syscall(SYS_pidfd_open, pid, 0)); }

// How long an interrupted spooler has to end after SIGTERM before SIGKILL.
constexpr int kGraceMilliseconds = 1000;

// One run of the spooler: feeds it the job while collecting its standard
// error and watching for its exit and for an interruption.
class SpoolerRun {
 public:
  SpoolerRun(pid_t pid, Descriptor& input, Descriptor& errors, std::string_view job)
      : pid_(pid), input_(input), errors_(errors), job_(job) {
    // Where the kernel offers no process descriptor, the exit is seen as the
    // spooler's error output closing.
    exit_watch_.Reset(OpenProcessDescriptor(pid));
  }

  // Runs until the spooler has ended; returns its wait status (-1 when it
  // cannot be waited for).
  int Run(const JobInterruption& interruption) {
    fcntl(input_.get(), F_SETFL, O_NONBLOCK);
    if (job_.empty()) input_.Close();
    exchange_.job_complete = job_.empty();
    while (!status_ && (input_.open() || errors_.open() || exit_watch_.open())) {
      const int watched = interruption.ends_job ? interruption.fd : -1;
      pollfd fds[4] = {{input_.get(), POLLOUT, 0},
                       {errors_.get(), POLLIN, 0},
                       {exit_watch_.get(), POLLIN, 0},
                       {watched, POLLIN, 0}};
      if (poll(fds, 4, -1) < 0) {
        if (errno == EINTR) continue;
        break;
      }
      if (fds[3].revents != 0 && interruption.ends_job()) {
        exchange_.interrupted = true;
        return End();
      }
      if (fds[0].revents != 0) WriteJob();
      if (fds[1].revents != 0) ReadErrors();
      if (fds[2].revents != 0) Reap(WNOHANG);
    }
    if (!status_) Reap(0);
    // What the spooler said before it ended is still in the pipe; what it
    // left running may write on, so only what is there now is read.
    if (errors_.open()) {
      fcntl(errors_.get(), F_SETFL, O_NONBLOCK);
      while (errors_.open() && exchange_.error_text.size() < kKeptErrorText) ReadErrors();
      errors_.Close();
    }
    return status_.value_or(-1);
  }

  const Exchange& exchange() const { return exchange_; }

 private:
  void WriteJob() {
    const ssize_t n = write(input_.get(), job_.data(), job_.size());
    if (n > 0) {
      job_.remove_prefix(static_cast<std::size_t>(n));
      if (job_.empty()) {
        exchange_.job_complete = true;
        input_.Close();
      }
    } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
      input_.Close();  // the spooler stopped reading
    }
  }

  void ReadErrors() {
    char buffer[512];
    const ssize_t n = read(errors_.get(), buffer, sizeof buffer);
    if (n > 0) {
      const std::size_t room = kKeptErrorText - std::min(kKeptErrorText, exchange_.error_text.size());
      exchange_.error_text.append(buffer, std::min(room, static_cast<std::size_t>(n)));
    } else if (!(n < 0 && errno == EINTR)) {
      errors_.Close();
    }
  }

  // Waits for the spooler (options WNOHANG: only when it has ended).
  void Reap(int options) {
    int status = 0;
    pid_t reaped = 0;
    while ((reaped = waitpid(pid_, &status, options)) < 0 && errno == EINTR) {
    }
    if (reaped == pid_) {
      status_ = status;
    } else if (reaped < 0) {
      status_ = -1;
    }
  }

  // Ends the spooler and all it started (its process group): SIGTERM, with
  // SIGCONT in case someone stopped it, then SIGKILL if it does not end.
  int End() {
    input_.Close();
    errors_.Close();
    Signal(SIGTERM);
    Signal(SIGCONT);
    if (!EndsWithinGrace()) Signal(SIGKILL);
    Reap(0);
    return status_.value_or(-1);
  }

  // The group is there as long as the spooler is not reaped; should it not
  // be, the spooler alone is signalled.
  void Signal(int signal_number) {
    if (kill(-pid_, signal_number) != 0) kill(pid_, signal_number);
  }

  bool EndsWithinGrace() {
    if (!exit_watch_.open()) return false;
    pollfd exit_fd{exit_watch_.get(), POLLIN, 0};
    int ready = 0;
    while ((ready = poll(&exit_fd, 1, kGraceMilliseconds)) < 0 && errno == EINTR) {
    }
    return ready > 0;
  }

  pid_t pid_;
  Descriptor& input_;
  Descriptor& errors_;
  std::string_view job_;
  Descriptor exit_watch_;
  std::optional<int> status_;
  Exchange exchange_;
};

// The child starts with default signal handling and nothing blocked, in a
// process group of its own.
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
    // A process group of its own: the terminal's Ctrl-Z must not stop it, nor
    // Ctrl-C end it behind the program's back.
    // A session of its own: no job-control signal of the terminal reaches
    // lp, and lp cannot open the terminal (so it can never stop on it).
    posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSID);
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

std::string Printer::Print(std::span<const std::string> lines, const JobInterruption& interruption) const {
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

  const std::string job = JobText(lines);
  SpoolerRun run(pid, job_pipe.write_end, error_pipe.read_end, job);
  const int status = run.Run(interruption);
  const Exchange& exchange = run.exchange();
  if (exchange.interrupted) return name + " was interrupted";
  const std::string said = FirstLine(exchange.error_text);
  const std::string detail = said.empty() ? std::string() : ": " + said;
  if (status < 0) return name + " could not be waited for";
  if (WIFSIGNALED(status)) return name + " was ended by signal " + std::to_string(WTERMSIG(status)) + detail;
  if (WEXITSTATUS(status) != 0) return name + " exited with status " + std::to_string(WEXITSTATUS(status)) + detail;
  if (!exchange.job_complete) return name + " did not read the whole job" + detail;
  return {};
}

}  // namespace jotbox
