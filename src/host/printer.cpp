#include "host/printer.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <optional>
#include <utility>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "console/text/cp437.h"
#include "host/posix_calls.h"
#include "host/retry_on_interrupt.h"
#include "host/signal_ignored.h"

namespace jotbox {

namespace {

// What the spooler says on its standard error is kept up to this size.
constexpr std::size_t kKeptErrorText = 4096;

class Descriptor {
 public:
  Descriptor() = default;
  ~Descriptor() { Close(); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  bool open() const { return fd_ >= 0; }
  void Close() { Reset(-1); }
  // Hands the descriptor over to the caller, who closes it.
  int Release() { return std::exchange(fd_, -1); }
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
  if (jotbox::MakePipe(fds, false) != 0) return false;
  pipe.read_end.Reset(fds[0]);
  pipe.write_end.Reset(fds[1]);
  return true;
}

// The descriptor the spooler holds its end of the exit pipe as: a pipe that
// reaches its end only once the spooler and all it started have ended.
constexpr int kExitPipeInChild = STDERR_FILENO + 1;

// Where the system gives no process descriptor, a spooler's exit is seen
// through a pipe that only it holds; its write end is moved off descriptor 3,
// where the child's dup2 would keep it closed on exec.
bool MakeExitPipe(Pipe& pipe) {
  const int own = OpenProcessDescriptor(getpid());
  if (own >= 0) {
    close(own);
    return true;
  }
  if (!MakePipe(pipe)) return false;
  if (pipe.write_end.get() == kExitPipeInChild) {
    pipe.write_end.Reset(fcntl(pipe.write_end.get(), F_DUPFD_CLOEXEC, kExitPipeInChild + 1));
  }
  return pipe.write_end.open();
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
  std::string line = WithoutControlCharacters(text.substr(0, text.find('\n')));
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

bool IsControlCharacter(char32_t code) { return code < 0x20 || (code >= 0x7F && code <= 0x9F); }

enum class RunEnd { kSpoolerDone, kInterrupted, kTimedOut };

struct Exchange {
  bool job_complete = false;
  RunEnd end = RunEnd::kSpoolerDone;
  std::string error_text;
};

// How long an interrupted spooler has to end after SIGTERM before SIGKILL.
constexpr MonoTime kGrace = std::chrono::seconds(1);

// One run of the spooler: feeds it the job while collecting its standard
// error and watching for its exit and for an interruption.
class SpoolerRun {
 public:
  // exit_pipe: the read end of the spooler's exit pipe, handed over, where
  // the system has no process descriptor (else -1).
  SpoolerRun(pid_t pid, Descriptor& input, Descriptor& errors, int exit_pipe, std::string_view job)
      : pid_(pid), input_(input), errors_(errors), job_(job) {
    // Where there is neither, the exit is seen as the spooler's error output
    // closing.
    exit_watch_.Reset(exit_pipe >= 0 ? exit_pipe : OpenProcessDescriptor(pid));
  }

  // Runs until the spooler has ended, sleeping in the wait; returns its wait
  // status (-1 when it cannot be waited for).
  int Run(Wait& wait, const JobWatch& watch) {
    fcntl(input_.get(), F_SETFL, O_NONBLOCK);
    if (job_.empty()) input_.Close();
    exchange_.job_complete = job_.empty();
    WatchOpenEnds(wait);
    while (!status_ && (input_.open() || errors_.open() || exit_watch_.open())) {
      const std::optional<MonoTime> wake = watch.ends_job && watch.next_wake ? watch.next_wake() : std::nullopt;
      const int ready = wait.SleepUntil(EarliestOf(watch.deadline, wake));
      if (ready < 0) break;
      const bool watched_ready = ready > ReadyOwnWatches();
      if (watch.ends_job && (watched_ready || (ready == 0 && wake)) && watch.ends_job()) {
        return End(wait, RunEnd::kInterrupted);
      }
      if (Ready(room_)) WriteJob();
      if (Ready(said_)) ReadErrors();
      if (Ready(exited_)) ReapOrStopWatchingTheExit();
      if (!status_ && watch.deadline && Wait::Now() >= *watch.deadline) return End(wait, RunEnd::kTimedOut);
    }
    if (!status_) Reap(0);
    ReadLastErrors();
    return status_.value_or(-1);
  }

  const Exchange& exchange() const { return exchange_; }

 private:
  // The job's own watches: room for the job, what the spooler says, its exit.
  void WatchOpenEnds(Wait& wait) {
    if (input_.open()) room_.emplace(wait, input_.get(), Wait::Interest::kWritable);
    if (errors_.open()) said_.emplace(wait, errors_.get(), Wait::Interest::kReadable);
    if (exit_watch_.open()) exited_.emplace(wait, exit_watch_.get(), Wait::Interest::kReadable);
  }

  static bool Ready(const std::optional<Wait::Watch>& watch) { return watch && watch->ready(); }

  int ReadyOwnWatches() const { return int{Ready(room_)} + int{Ready(said_)} + int{Ready(exited_)}; }

  // A closed descriptor is watched no more: its number may be given again.
  void CloseInput() {
    room_.reset();
    input_.Close();
  }

  void CloseErrors() {
    said_.reset();
    errors_.Close();
  }

  void WriteJob() {
    const ssize_t written = RetryOnInterrupt([&] { return write(input_.get(), job_.data(), job_.size()); });
    if (written > 0) {
      job_.remove_prefix(static_cast<std::size_t>(written));
      if (job_.empty()) {
        exchange_.job_complete = true;
        CloseInput();
      }
    } else if (written < 0 && errno != EAGAIN) {
      CloseInput();  // the spooler stopped reading
    }
  }

  // What the spooler said before it ended is still in the pipe; what it
  // left running may write on, so only what is there now is read.
  void ReadLastErrors() {
    if (!errors_.open()) return;
    fcntl(errors_.get(), F_SETFL, O_NONBLOCK);
    while (errors_.open() && exchange_.error_text.size() < kKeptErrorText) ReadErrors();
    CloseErrors();
  }

  void ReadErrors() {
    char buffer[512];
    const ssize_t count = RetryOnInterrupt([&] { return read(errors_.get(), buffer, sizeof buffer); });
    if (count > 0) {
      const std::size_t room = kKeptErrorText - std::min(kKeptErrorText, exchange_.error_text.size());
      exchange_.error_text.append(buffer, std::min(room, static_cast<std::size_t>(count)));
    } else {
      CloseErrors();
    }
  }

  // The exit watch is ready: the spooler has ended, unless it closed its end
  // of the exit pipe itself; then only its error output tells.
  void ReapOrStopWatchingTheExit() {
    Reap(WNOHANG);
    if (status_) return;
    exited_.reset();
    exit_watch_.Close();
  }

  // Waits for the spooler (options WNOHANG: only when it has ended).
  void Reap(int options) {
    int status = 0;
    const pid_t reaped = RetryOnInterrupt([&] { return waitpid(pid_, &status, options); });
    if (reaped == pid_) {
      status_ = status;
    } else if (reaped < 0) {
      status_ = -1;
    }
  }

  // Ends the spooler and all it started (its process group): SIGTERM, with
  // SIGCONT in case someone stopped it, then SIGKILL for whatever is left.
  // The spooler is reaped last: until then its group cannot be reused.
  int End(Wait& wait, RunEnd why) {
    exchange_.end = why;
    CloseInput();
    CloseErrors();
    Signal(SIGTERM);
    Signal(SIGCONT);
    WaitWithinGrace(wait);
    Signal(SIGKILL);
    Reap(0);
    return status_.value_or(-1);
  }

  // The group is there as long as the spooler is not reaped; should it not
  // be, the spooler alone is signalled.
  void Signal(int signal_number) {
    if (kill(-pid_, signal_number) != 0) kill(pid_, signal_number);
  }

  // Nothing but the spooler's exit cuts the grace short; with no way to see
  // the exit the grace is not waited for.
  void WaitWithinGrace(Wait& wait) {
    if (exited_) wait.SleepOnlyOn(*exited_, Wait::Now() + kGrace);
  }

  pid_t pid_;
  Descriptor& input_;
  Descriptor& errors_;
  std::string_view job_;
  Descriptor exit_watch_;
  std::optional<int> status_;
  Exchange exchange_;
  std::optional<Wait::Watch> room_;
  std::optional<Wait::Watch> said_;
  std::optional<Wait::Watch> exited_;
};

// The child starts with default signal handling and nothing blocked, in a
// session of its own, and so in a process group of its own that End can signal
// whole.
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
    // A session of its own: no signal from the terminal (Ctrl-Z, Ctrl-C)
    // reaches lp behind the program's back, and lp has no controlling
    // terminal to open (so it can never stop on it). Where the system cannot
    // start a session, a process group of its own keeps those signals away.
    posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | OwnSessionSpawnFlag());
  }
  ~SpawnAttributes() { posix_spawnattr_destroy(&attributes_); }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;
  const posix_spawnattr_t* get() const { return &attributes_; }

 private:
  posix_spawnattr_t attributes_;
};

// Standard input from the job pipe, output to /dev/null (it must not reach
// the screen), standard error to the error pipe; and, where the exit is to
// be seen through a pipe, its write end as descriptor 3.
class SpawnFileActions {
 public:
  SpawnFileActions(int input, int errors, int exit_pipe) {
    posix_spawn_file_actions_init(&actions_);
    posix_spawn_file_actions_adddup2(&actions_, input, STDIN_FILENO);
    posix_spawn_file_actions_addopen(&actions_, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions_, errors, STDERR_FILENO);
    if (exit_pipe >= 0) posix_spawn_file_actions_adddup2(&actions_, exit_pipe, kExitPipeInChild);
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

PrintResult Printer::Print(std::span<const std::string> lines) const {
  Wait wait;
  return Print(lines, wait, JobWatch{});
}

PrintResult Printer::Print(std::span<const std::string> lines, Wait& wait, const JobWatch& watch) const {
  const std::string& name = command_.at(0);
  const auto failed = [](std::string words) { return PrintResult{PrintOutcome::kFailed, std::move(words)}; };
  // A spooler that exits before reading its input must not end the program
  // through SIGPIPE; the failed write is reported instead.
  const SignalIgnored no_sigpipe(SIGPIPE);
  Pipe job_pipe;
  Pipe error_pipe;
  Pipe exit_pipe;
  if (!MakePipe(job_pipe) || !MakePipe(error_pipe) || !MakeExitPipe(exit_pipe))
    return failed(name + " could not be started: " + std::strerror(errno));

  std::vector<char*> argv;
  for (const std::string& argument : command_) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  pid_t pid = 0;
  int spawn_error = 0;
  {
    const SpawnFileActions actions(job_pipe.read_end.get(), error_pipe.write_end.get(),
                                   exit_pipe.write_end.open() ? exit_pipe.write_end.get() : -1);
    const SpawnAttributes attributes;
    spawn_error = posix_spawnp(&pid, name.c_str(), actions.get(), attributes.get(), argv.data(), environ);
  }
  job_pipe.read_end.Close();
  error_pipe.write_end.Close();
  exit_pipe.write_end.Close();
  if (spawn_error == ENOENT) return failed(name + " not found");
  if (spawn_error != 0) return failed(name + " could not be started: " + std::strerror(spawn_error));

  const std::string job = JobText(lines);
  SpoolerRun run(pid, job_pipe.write_end, error_pipe.read_end, exit_pipe.read_end.Release(), job);
  const int status = run.Run(wait, watch);
  const Exchange& exchange = run.exchange();
  if (exchange.end == RunEnd::kInterrupted) return {PrintOutcome::kCancelled, {}};
  if (exchange.end == RunEnd::kTimedOut) return {PrintOutcome::kTimedOut, {}};
  const std::string said = FirstLine(exchange.error_text);
  const std::string detail = said.empty() ? std::string() : ": " + said;
  if (status < 0) return failed(name + " could not be waited for");
  if (WIFSIGNALED(status)) return failed(name + " was ended by signal " + std::to_string(WTERMSIG(status)) + detail);
  if (WEXITSTATUS(status) != 0)
    return failed(name + " exited with status " + std::to_string(WEXITSTATUS(status)) + detail);
  if (!exchange.job_complete) return failed(name + " did not read the whole job" + detail);
  return {};
}

std::string WithoutControlCharacters(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    const Utf8Step step = DecodeUtf8(text);
    if (step.glyph && step.used > 0) {
      if (IsControlCharacter(*step.glyph)) {
        out += ' ';
      } else {
        out.append(text.substr(0, step.used));
      }
      text.remove_prefix(step.used);
    } else {
      // A byte outside UTF-8 is taken on its own, as an 8-bit terminal would.
      const auto byte = static_cast<unsigned char>(text.front());
      out += byte >= 0x80 && byte <= 0x9F ? ' ' : text.front();
      text.remove_prefix(1);
    }
  }
  return out;
}

}  // namespace jotbox
