#include "host/terminal.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "host/posix_calls.h"
#include "host/retry_on_interrupt.h"

namespace jotbox {

namespace {

// The write end of the signal pipe. A signal handler gets no context, so this
// one descriptor is all it may reach; it only writes a byte there.
volatile std::sig_atomic_t signal_pipe_write_fd = -1;

extern "C" void ForwardSignal(int signal_number) {
  const int saved_errno = errno;
  const int fd = signal_pipe_write_fd;
  if (fd >= 0) {
    const auto byte = static_cast<unsigned char>(signal_number);
    [[maybe_unused]] const ssize_t written = write(fd, &byte, 1);
  }
  errno = saved_errno;
}

constexpr int kForwardedSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGCONT, SIGWINCH};

}  // namespace

// --- Tty ---------------------------------------------------------------------

std::unique_ptr<Tty> Tty::Open() {
  const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  return Adopt(fd);
}

std::unique_ptr<Tty> Tty::Adopt(int fd) {
  termios original{};
  if (fd < 0) return nullptr;
  const int flags = fcntl(fd, F_GETFL);
  if (tcgetattr(fd, &original) != 0 || flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) {
    const int error = errno;
    close(fd);
    errno = error;
    return nullptr;
  }
  return std::unique_ptr<Tty>(new Tty(fd, original));
}

Tty::~Tty() { close(fd_); }

void Tty::EnterRawMode() {
  termios modes = original_;
  modes.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  modes.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  // The signal characters are read as bytes, as full-screen editors read
  // them: a Ctrl-C inside a paste is text, and a typed one is answered as
  // the signal would be (see signal_characters).
  modes.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN | ISIG);
  modes.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  modes.c_cflag |= CS8;
  // The descriptor never blocks, so an empty read fails with EAGAIN; with
  // VMIN 1 only a terminal that has hung up reads as end of file (VMIN 0
  // would read 0 bytes either way and hide the hang-up).
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
  RetryOnInterrupt([&] { return tcsetattr(fd_, TCSANOW, &modes); });
}

Tty::SignalCharacters Tty::signal_characters() const {
  // Ctrl-\ stays a key like the other control keys, as it was when the
  // quit character was turned off, not a core dump with the terminal raw.
  if ((original_.c_lflag & ISIG) == 0) return {};
  const auto character = [this](int index) {
    const cc_t character = original_.c_cc[index];
    return character == _POSIX_VDISABLE ? std::uint8_t{0} : static_cast<std::uint8_t>(character);
  };
  return {character(VINTR), character(VSUSP)};
}

void Tty::RestoreModes() {
  // Not after a drain: a terminal that reads nothing would hold the drain for
  // ever. Bytes already queued were processed as they were written, so the
  // new modes cannot change them.
  RetryOnInterrupt([&] { return tcsetattr(fd_, TCSANOW, &original_); });
}

bool Tty::InForeground() const {
  const pid_t foreground = tcgetpgrp(fd_);
  return foreground < 0 || foreground == getpgrp();
}

std::optional<Tty::Size> Tty::QuerySize() const {
  winsize size{};
  if (ioctl(fd_, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) return std::nullopt;
  return Size{size.ws_row, size.ws_col};
}

std::optional<std::string> Tty::ReadAvailable() {
  std::string bytes;
  char buffer[4096];
  for (;;) {
    const ssize_t count = RetryOnInterrupt([&] { return read(fd_, buffer, sizeof buffer); });
    if (count > 0) {
      bytes.append(buffer, static_cast<std::size_t>(count));
      // A read that did not fill the buffer took all there was: asking again
      // would only fail with EAGAIN.
      if (static_cast<std::size_t>(count) < sizeof buffer) return bytes;
    } else if (count < 0 && errno == EAGAIN) {
      return bytes;  // nothing more now
    } else {
      return std::nullopt;
    }
  }
}

WriteOutcome Tty::Write(std::string_view bytes, Wait& wait, const WriteWait& limits) {
  while (!bytes.empty()) {
    const ssize_t written = RetryOnInterrupt([&] { return write(fd_, bytes.data(), bytes.size()); });
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
      continue;
    }
    if (!(written < 0 && errno == EAGAIN)) return WriteOutcome::kGone;
    if (limits.deadline && Wait::Now() >= *limits.deadline) return WriteOutcome::kTimedOut;
    const Wait::Watch room(wait, fd_, Wait::Interest::kWritable);
    const int ready = wait.SleepUntil(limits.deadline);
    const bool woken_by_other = ready > (room.ready() ? 1 : 0);
    if (woken_by_other && limits.interrupted && limits.interrupted()) return WriteOutcome::kInterrupted;
  }
  return WriteOutcome::kWritten;
}

bool Tty::Write(std::string_view bytes) {
  Wait wait;
  return Write(bytes, wait, WriteWait{}) == WriteOutcome::kWritten;
}

// --- SignalPipe ----------------------------------------------------------------

SignalPipe::SignalPipe() {
  int fds[2];
  if (MakePipe(fds, true) == 0) {
    read_fd_ = fds[0];
    write_fd_ = fds[1];
  } else {
    error_ = errno;
  }
  signal_pipe_write_fd = write_fd_;
  struct sigaction forward {};
  forward.sa_handler = ForwardSignal;
  sigemptyset(&forward.sa_mask);
  forward.sa_flags = SA_RESTART;
  for (int signal_number : kForwardedSignals) {
    struct sigaction old {};
    sigaction(signal_number, &forward, &old);
    previous_.emplace_back(signal_number, old);
  }
}

SignalPipe::~SignalPipe() {
  for (const auto& [signal_number, old] : previous_) sigaction(signal_number, &old, nullptr);
  signal_pipe_write_fd = -1;
  if (read_fd_ >= 0) close(read_fd_);
  if (write_fd_ >= 0) close(write_fd_);
}

std::vector<int> SignalPipe::Take() {
  std::vector<int> signals;
  if (read_fd_ < 0) return signals;
  unsigned char buffer[64];
  for (;;) {
    const ssize_t count = RetryOnInterrupt([&] { return read(read_fd_, buffer, sizeof buffer); });
    if (count <= 0) return signals;
    signals.insert(signals.end(), buffer, buffer + count);
    if (static_cast<std::size_t>(count) < sizeof buffer) return signals;  // the pipe is empty
  }
}

void RaiseWithDefaultAction(int signal_number, SignalTarget target) {
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  sigaction(signal_number, &default_action, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal_number);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  // The job holds this process, so the signal reaches it before kill returns.
  if (target == SignalTarget::kWholeJob && kill(0, signal_number) == 0) return;
  raise(signal_number);
}

void SignalPipe::StopProcess(SignalTarget target) {
  struct sigaction ours {};
  sigaction(SIGTSTP, nullptr, &ours);
  RaiseWithDefaultAction(SIGTSTP, target);  // stops here until SIGCONT
  sigaction(SIGTSTP, &ours, nullptr);
}

}  // namespace jotbox
