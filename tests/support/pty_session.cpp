/*
 * Starts a program on a pseudo-terminal through fork and exec, then drives it from one thread. The
 * waiting calls go through Pump, a poll loop that reads the terminal and the error pipe, sends
 * queued keys and notices the program's end; WaitForExitUnread has a loop of its own that leaves
 * the output alone. Output piles up in one string with a record of each read's arrival, and the
 * screen is brought up to date from that string only when it is looked at. Once Reap has collected
 * the process, its number is no longer signalled or waited for.
 */
#include "support/pty_session.h"

#include <fcntl.h>
#include <grp.h>
#if JOTBOX_HAVE_CLOSE_RANGE
#include <linux/close_range.h>
#endif
#include <poll.h>
#include <pwd.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "host/posix_calls.h"
#include "host/retry_on_interrupt.h"
#include "support/output_frames.h"
#include "support/pseudo_terminal_pair.h"

namespace jotbox::testing {

namespace {

constexpr std::string_view kClearScreen = "\x1b[2J";
// Longer than the terminal host's wait for the rest of an escape sequence.
constexpr std::chrono::milliseconds kAfterEscape{100};
constexpr std::string_view kSplashSkipKey = "x";

// Reads errno, so it must be called before anything else can change it.
std::runtime_error SystemFailure(const std::string& what) {
  return std::runtime_error(what + ": " + std::strerror(errno));
}

// The longest sleep in poll: with a process descriptor the program's end
// wakes it; without one, the end is looked for at every wake-up.
int PollTimeout(std::chrono::milliseconds left, bool end_wakes) {
  // With 3000 ms left this gives 1000 when the end wakes poll and 10 when it does not; with 4 ms
  // left it gives 4 either way.
  return static_cast<int>(std::min<std::int64_t>(left.count(), end_wakes ? 1000 : 10));
}

void SetNonBlocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

// The -1 left behind makes a second call harmless and lets poll pass over the entry.
void CloseIfOpen(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// An entry without '=' is its own name: find gives npos and substr keeps the whole text.
std::string NameOf(const std::string& entry) { return entry.substr(0, entry.find('=')); }

// The caller's environment with the wanted entries added or replaced.
std::vector<std::string> EnvironmentWith(const std::vector<std::string>& wanted) {
  std::vector<std::string> result;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text(*entry);
    // An inherited TERM=dumb is dropped when TERM=xterm-256color is wanted. If both stayed, the
    // program would have two entries of one name, and which one counts would depend on its lookup.
    const bool replaced =
        std::any_of(wanted.begin(), wanted.end(), [&](const std::string& w) { return NameOf(w) == NameOf(text); });
    if (!replaced) result.push_back(text);
  }
  result.insert(result.end(), wanted.begin(), wanted.end());
  return result;
}

// The pointers lead into the strings themselves, so texts must outlive them and stay unchanged
// until the exec. The null at the end is what execve takes as the end of the list.
std::vector<char*> PointersTo(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

struct Identity {
  uid_t uid = 65534;
  gid_t gid = 65534;
};

// Called before the fork, since getpwnam is not async-signal-safe. Without an entry for the name,
// the defaults of Identity stand.
Identity Nobody() {
  Identity nobody;
  if (const passwd* entry = ::getpwnam("nobody")) {
    nobody.uid = entry->pw_uid;
    nobody.gid = entry->pw_gid;
  }
  return nobody;
}

// Reports the errno of a failed start on the status pipe and ends the child.
[[noreturn]] void FailStart(int status) {
  // Kept before the write, which may set errno itself.
  const int error = errno;
  [[maybe_unused]] const ssize_t n = ::write(status, &error, sizeof error);
  ::_exit(127);
}

// What the child does between fork and exec: only async-signal-safe calls.
[[noreturn]] void StartChild(int slave, int errors, int status, const PtyOptions& options, const Identity& identity,
                             char* const* argv, char* const* envp) {
  const auto fail = [status] { FailStart(status); };
  // The signal mask outlives an exec, so signals blocked in the test runner would stay blocked in
  // the program.
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  // An ignored signal stays ignored across an exec, so the default action is put back for each one
  // here.
  for (int signal_number : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE, SIGTSTP, SIGXFSZ, SIGCHLD}) {
    ::signal(signal_number, SIG_DFL);
  }
  // The order matters: only a session leader without a controlling terminal can take one, and
  // setsid makes the child that. With it, a Ctrl-C typed on the master or a hang-up can reach the
  // program as a signal.
  if (::setsid() < 0 || ::ioctl(slave, TIOCSCTTY, 0) != 0) fail();
  // The copies made by dup2 are not close-on-exec, so they stay open in the program while the
  // slave descriptor they come from is closed by the exec.
  if (::dup2(slave, STDIN_FILENO) < 0 || ::dup2(slave, STDOUT_FILENO) < 0 || ::dup2(errors, STDERR_FILENO) < 0) {
    fail();
  }
  if (!options.working_directory.empty() && ::chdir(options.working_directory.c_str()) != 0) fail();
  if (options.file_size_limit) {
    const rlimit limit{*options.file_size_limit, *options.file_size_limit};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) fail();
  }
  if (options.descriptor_limit) {
    // Only the three standard descriptors count against the limit, whatever
    // the test runner left open.
    const rlimit limit{*options.descriptor_limit, *options.descriptor_limit};
#if JOTBOX_HAVE_CLOSE_RANGE
    ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
#else
    // Descriptors from the limit up take no room under it.
    for (int fd = 3; fd < static_cast<int>(limit.rlim_cur); ++fd) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
#endif
    // The lower limit bears on new descriptors only. The status pipe, already open, can still
    // carry the error of a later step.
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) fail();
  }
  // The user is changed last, because without root the child could no longer change its groups.
  // The directory and the limits above are also set while it still has the caller's rights.
  if (options.unprivileged && ::geteuid() == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(identity.gid) != 0 || ::setuid(identity.uid) != 0) fail();
  }
  ::execve(argv[0], argv, envp);
  // Reached only when execve has failed, since on success it does not return.
  FailStart(status);
}

}  // namespace

PtyOptions JotBoxOptions(const std::string& directory) {
  PtyOptions options;
  options.program = JOTBOX_PROGRAM;
  options.working_directory = directory;
  options.environment = {"TERM=xterm-256color", "NO_COLOR=", "LC_ALL=C.UTF-8"};
  return options;
}

PtyOptions UnprivilegedJotBoxOptions(const std::string& directory) {
  PtyOptions options = JotBoxOptions(directory);
  const std::filesystem::path copy = std::filesystem::path(directory) / "jotbox";
  // Overwriting lets several sessions be prepared one after another in the same directory.
  std::filesystem::copy_file(options.program, copy, std::filesystem::copy_options::overwrite_existing);
  // Mode 0755: others may read and run the copy but not change it.
  std::filesystem::permissions(copy, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                         std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                                         std::filesystem::perms::others_exec);
  options.program = copy.string();
  options.unprivileged = true;
  return options;
}

PtySession::PtySession(const PtyOptions& options) {
  try {
    Start(options);
  } catch (...) {
    // The destructor does not run for an object whose constructor throws, so the child and the
    // descriptors held so far are let go here.
    Release();
    throw;
  }
}

void PtySession::Start(const PtyOptions& options) {
  const PseudoTerminalPair pair = OpenPseudoTerminalPair();
  master_ = pair.controller;
  // The session keeps the slave open for its whole life. CurrentModes can thus still read the
  // modes after the program has ended, and on Linux reads from the master do not fail with EIO
  // when the program closes its side.
  slave_ = pair.terminal;
  // The size is set before the fork, so the program finds it from its first look at the terminal.
  Resize(options.rows, options.columns);
  ::tcgetattr(slave_, &modes_before_);

  int error_pipe[2];
  int status_pipe[2];
  if (MakePipe(error_pipe, false) != 0 || MakePipe(status_pipe, false) != 0) throw SystemFailure("pipe");
  errors_ = error_pipe[0];
  SetNonBlocking(errors_);

  // The argument and environment lists are built before the fork, because allocating memory in the
  // child is not async-signal-safe.
  std::vector<std::string> arguments{options.program};
  arguments.insert(arguments.end(), options.arguments.begin(), options.arguments.end());
  std::vector<std::string> environment = EnvironmentWith(options.environment);
  const std::vector<char*> argv = PointersTo(arguments);
  const std::vector<char*> envp = PointersTo(environment);
  const Identity identity = Nobody();

  // Taken before the fork, so no output can have arrived earlier than the start.
  started_ = Clock::now();
  pid_ = ::fork();
  if (pid_ < 0) throw SystemFailure("fork");
  if (pid_ == 0) StartChild(slave_, error_pipe[1], status_pipe[1], options, identity, argv.data(), envp.data());

  ::close(error_pipe[1]);
  ::close(status_pipe[1]);
  int child_error = 0;
  // Blocks until the child sends an errno or the last write end of the pipe closes, which gives 0.
  // The parent's own write end had to be closed first, or the end of the pipe would never show.
  const ssize_t got = ::read(status_pipe[0], &child_error, sizeof child_error);
  ::close(status_pipe[0]);
  has_cpu_clock_ = ::clock_getcpuclockid(pid_, &cpu_clock_) == 0;
  pidfd_ = OpenProcessDescriptor(pid_);
  // The failed child is collected at once and marked as ended, so Release does not kill or wait
  // for that number again.
  if (got > 0) {
    ::wait4(pid_, &wait_status_, 0, &usage_);
    exited_ = true;
    // The calls since the read may have changed errno, and SystemFailure takes its text from
    // there.
    errno = child_error;
    throw SystemFailure("cannot start " + options.program);
  }
}

PtySession::~PtySession() { Release(); }

void PtySession::CloseErrorOutput() { CloseIfOpen(errors_); }

void PtySession::Release() {
  // A process already collected is left alone, as its number may belong to another by now. SIGKILL
  // cannot be caught, so the wait that follows is for an end that is sure to come, and it leaves
  // no zombie.
  if (!exited_ && pid_ > 0) {
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  CloseIfOpen(pidfd_);
  CloseIfOpen(errors_);
  CloseIfOpen(master_);
  CloseIfOpen(slave_);
}

termios PtySession::CurrentModes() const {
  termios modes{};
  ::tcgetattr(slave_, &modes);
  return modes;
}

void PtySession::Type(std::string_view bytes) {
  // New bytes go behind those still waiting, which keeps the order of the keys. What the terminal
  // does not take now is sent by Pump when there is room.
  pending_input_.append(bytes);
  FlushInput();
}

void PtySession::PressEscape() {
  Type(keys::kEscape);
  ReadFor(kAfterEscape);
}

const AnsiScreen& PtySession::screen() const {
  // Only bytes not yet drawn are fed: with 300 bytes of output and fed_ at 200, the last 100 go to
  // the screen.
  screen_.Feed(std::string_view(output_).substr(fed_));
  fed_ = output_.size();
  return screen_;
}

void PtySession::Signal(int signal_number) const {
  if (!exited_) ::kill(pid_, signal_number);
}

void PtySession::HangUp() {
  // With the master gone, queued keys have nowhere to go.
  pending_input_.clear();
  CloseIfOpen(master_);
}

void PtySession::Resize(int rows, int columns) const {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  ::ioctl(master_, TIOCSWINSZ, &size);
}

bool PtySession::ReadUntil(const std::function<bool(std::string_view)>& done, Clock::duration timeout) {
  const auto check = [&] { return done(output_); };
  Pump(Clock::now() + timeout, check);
  // Checked once more because Pump also returns at the deadline or the program's end. Text written
  // just before the exit is read by Reap and still counts.
  return check();
}

void PtySession::ReadFor(Clock::duration duration) {
  Pump(Clock::now() + duration, [] { return false; });
}

bool PtySession::WaitForExit(Clock::duration timeout) {
  Pump(Clock::now() + timeout, [this] { return exited_; });
  return exited_;
}

bool PtySession::WaitForScreen(std::string_view text, Clock::duration timeout) {
  // The predicate passes over the raw bytes it is given and looks at the drawn screen, so text
  // sent in pieces with cursor moves between them can match.
  return ReadUntil([&](std::string_view) { return screen().Shows(text); }, timeout);
}

bool PtySession::ToTitleScreen() {
  // The first frame is the splash, drawn over a cleared screen; a key typed
  // before it has come whole may come too early.
  const auto splash_drawn = [&](std::string_view out) {
    const std::vector<FrameSpan> frames = FramesIn(*this);
    // All frames are searched, as the clearing one need not be the first: bytes sent earlier may
    // form a frame of their own.
    return std::any_of(frames.begin(), frames.end(), [&](const FrameSpan& frame) {
      return out.substr(frame.begin, frame.size()).find(kClearScreen) != std::string_view::npos;
    });
  };
  if (!ReadUntil(splash_drawn, kScreenTimeout)) return false;
  Type(kSplashSkipKey);
  return WaitForScreen(marks::kTitleScreen);
}

bool PtySession::ToMainScreen(std::string_view message) {
  if (!ToTitleScreen()) return false;
  Type(message);
  Type(keys::kEnter);
  return WaitForScreen(marks::kMainScreen);
}

void PtySession::FillOutput() {
  // The flag belongs to the open file description, which the program's standard input and output
  // share through dup2. It is therefore set only while filling, when it makes a write to a full
  // terminal fail instead of block, and then put back.
  const int flags = ::fcntl(slave_, F_GETFL);
  ::fcntl(slave_, F_SETFL, flags | O_NONBLOCK);
  const std::string block(4096, 'x');
  while (RetryOnInterrupt([&] { return ::write(slave_, block.data(), block.size()); }) > 0) {
  }
  ::fcntl(slave_, F_SETFL, flags);
}

bool PtySession::WaitForExitUnread(Clock::duration timeout) {
  const Clock::time_point deadline = Clock::now() + timeout;
  while (!exited_) {
    // Rounded up, so that 0.4 ms left waits 1 ms rather than counting as a timeout before the
    // deadline.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return false;
    pollfd ended{pidfd_, POLLIN, 0};
    // Without a process descriptor poll has nothing to watch and is a plain sleep of at most 10
    // ms, after which Reap looks for the end.
    if (::poll(&ended, 1, PollTimeout(left, pidfd_ >= 0)) > 0 || pidfd_ < 0) Reap();
  }
  return true;
}

Clock::duration PtySession::CpuTime() const {
  // A running program is measured by its CPU clock; once it is collected, the totals that wait4
  // stored are used instead.
  if (!exited_) {
    timespec now{};
    if (!has_cpu_clock_ || ::clock_gettime(cpu_clock_, &now) != 0) throw SystemFailure("the program's CPU clock");
    return std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(now.tv_sec) +
                                                       std::chrono::nanoseconds(now.tv_nsec));
  }
  const auto microseconds = [](const timeval& t) {
    return std::chrono::seconds(t.tv_sec) + std::chrono::microseconds(t.tv_usec);
  };
  return std::chrono::duration_cast<Clock::duration>(microseconds(usage_.ru_utime) + microseconds(usage_.ru_stime));
}

Clock::time_point PtySession::ArrivalOf(std::size_t offset) const {
  // Finds the first chunk that starts after the offset; the one before it holds the byte. With
  // chunks at 0 and 100, offset 120 belongs to the second and offset 99 to the first. With no
  // chunk at all the start time is given.
  const auto after = std::upper_bound(chunks_.begin(), chunks_.end(), offset,
                                      [](std::size_t at, const OutputChunk& chunk) { return at < chunk.offset; });
  return after == chunks_.begin() ? started_ : std::prev(after)->arrived;
}

// Sleeps in poll until output, room for input, the program's end or the
// deadline; stops early once done() holds.
void PtySession::Pump(Clock::time_point deadline, const std::function<bool()>& done) {
  while (!done() && !exited_) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return;
    // Room for input is asked about only while keys are waiting; otherwise poll would return at
    // once on every pass and the loop would spin.
    pollfd fds[3] = {
        {master_, static_cast<short>(POLLIN | (pending_input_.empty() ? 0 : POLLOUT)), 0},
        {errors_, POLLIN, 0},
        {pidfd_, static_cast<short>(exited_ ? 0 : POLLIN), 0},
    };
    // A closed descriptor is -1, which poll passes over.
    const int ready = ::poll(fds, 3, PollTimeout(left, pidfd_ >= 0));
    // After an interruption the revents fields are still 0, so the pass does no reading or writing
    // and the loop goes round again.
    if (ready < 0 && errno != EINTR) throw SystemFailure("poll");
    if (fds[0].revents & POLLIN) ReadMaster();
    if (fds[0].revents & POLLOUT) FlushInput();
    // When the last writer has gone, POLLHUP may come without POLLIN. ReadErrors then meets the
    // end of the pipe and closes it, which keeps poll from waking for it again and again.
    if (fds[1].revents & (POLLIN | POLLHUP)) ReadErrors();
    if ((fds[2].revents & POLLIN) || pidfd_ < 0) {
      Reap();
      if (exited_) return;
    }
  }
}

void PtySession::ReadMaster() {
  char buffer[65536];
  for (;;) {
    // The master does not block, so an empty terminal ends the loop with an error return rather
    // than a wait.
    const ssize_t n = RetryOnInterrupt([&] { return ::read(master_, buffer, sizeof buffer); });
    if (n <= 0) return;
    // Recorded before the append, while the output's size is still the offset of the first new
    // byte: 40 bytes read after 100 give offset 100 and size 40.
    chunks_.push_back(OutputChunk{Clock::now(), output_.size(), static_cast<std::size_t>(n)});
    output_.append(buffer, static_cast<std::size_t>(n));
  }
}

void PtySession::ReadErrors() {
  char buffer[4096];
  while (errors_ >= 0) {
    const ssize_t n = RetryOnInterrupt([&] { return ::read(errors_, buffer, sizeof buffer); });
    if (n > 0) {
      error_output_.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0) {
      CloseIfOpen(errors_);  // every writer has gone
    } else {
      return;
    }
  }
}

void PtySession::FlushInput() {
  while (!pending_input_.empty()) {
    const ssize_t n = RetryOnInterrupt([&] { return ::write(master_, pending_input_.data(), pending_input_.size()); });
    if (n <= 0) return;  // the terminal's input queue is full: the rest goes when there is room
    pending_input_.erase(0, static_cast<std::size_t>(n));
  }
}

// Collects the program's end once it has come, then what it wrote last.
void PtySession::Reap() {
  if (exited_) return;
  int status = 0;
  const pid_t got = ::wait4(pid_, &status, WNOHANG, &usage_);
  // With WNOHANG, wait4 gives 0 while the program still runs, and nothing is recorded.
  if (got != pid_) return;
  exited_ = true;
  wait_status_ = status;
  // Bytes written just before the end may still wait in the kernel. They are taken now, because
  // Pump does no more reading once exited_ is set.
  ReadMaster();
  ReadErrors();
}

int ExitStatusOf(int wait_status) { return WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1; }

std::string ModesText(const termios& modes) {
  // Large enough for the longest piece, the two speeds: twice eight hex digits, a colon and the
  // closing null make 18.
  char text[32];
  std::string out;
  for (const tcflag_t flags : {modes.c_iflag, modes.c_oflag, modes.c_cflag, modes.c_lflag}) {
    std::snprintf(text, sizeof text, "%x:", static_cast<unsigned>(flags));
    out += text;
  }
  for (const cc_t c : modes.c_cc) {
    std::snprintf(text, sizeof text, "%x:", static_cast<unsigned>(c));
    out += text;
  }
  std::snprintf(text, sizeof text, "%x:%x", static_cast<unsigned>(cfgetispeed(&modes)),
                static_cast<unsigned>(cfgetospeed(&modes)));
  return out + text;
}

}  // namespace jotbox::testing
