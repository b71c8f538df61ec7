// The controlling terminal and the signals that concern it. The terminal is
// opened as /dev/tty, so standard output and error stay free for messages.
#pragma once

#include <csignal>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <termios.h>

#include "console/device/types.h"
#include "host/wait.h"

namespace jotbox {

// How long a write to the terminal may wait for room, and what cuts the wait
// short.
struct WriteWait {
  // Asked each time another watch of the wait (the signal pipe) wakes it:
  // true ends the write unfinished.
  std::function<bool()> interrupted;
  // After this the write is given up; none: no limit.
  std::optional<MonoTime> deadline;
};

enum class WriteOutcome { kWritten, kGone, kInterrupted, kTimedOut };

class Tty {
 public:
  struct Size {
    int rows = 0;
    int columns = 0;
  };

  // The process's terminal; null when it has none (errno says why).
  static std::unique_ptr<Tty> Open();
  // The terminal on an open descriptor, which it then owns (closed at once
  // when it is no terminal); null when it is none (errno says why). Its
  // reads and writes never block: waits happen in the program's Wait.
  static std::unique_ptr<Tty> Adopt(int fd);
  ~Tty();
  Tty(const Tty&) = delete;
  Tty& operator=(const Tty&) = delete;

  int fd() const { return fd_; }

  // The characters that signal in the terminal's own modes (as stty sets
  // them); 0 where one is off. With the raw modes they arrive as bytes.
  struct SignalCharacters {
    std::uint8_t interrupt = 0;  // VINTR, Ctrl-C
    std::uint8_t suspend = 0;    // VSUSP, Ctrl-Z
  };

  // Raw input for a full-screen program: no echo, no line editing, no flow
  // control (Ctrl-S and Ctrl-Q are keys), no signal characters (a pasted
  // Ctrl-C is a byte of the paste), and reads never wait.
  void EnterRawMode();
  SignalCharacters signal_characters() const;
  // The modes as they were when the terminal was opened.
  void RestoreModes();

  std::optional<Size> QuerySize() const;
  // Everything that has arrived, in one read unless it fills the buffer;
  // never waits. None when the terminal is gone. Meant for when a wait has
  // found the terminal readable.
  std::optional<std::string> ReadAvailable();
  // Writes all bytes, sleeping in the wait while the terminal takes no more.
  WriteOutcome Write(std::string_view bytes, Wait& wait, const WriteWait& limits);
  // The same without a limit or anything else to wake for; false when the
  // terminal is gone.
  bool Write(std::string_view bytes);

  // True unless the process is known to be in the background of this, its
  // controlling terminal (another process group in the foreground).
  bool InForeground() const;

 private:
  Tty(int fd, const termios& original) : fd_(fd), original_(original) {}
  int fd_;
  termios original_;
};

// Whom a signal is for: this process, or its whole job (its process group),
// as the terminal signals the job for a typed interrupt or suspend key.
enum class SignalTarget { kThisProcess, kWholeJob };

// Takes the signal's default action now, the signal unblocked; returns when
// that action neither ends nor stops the process, or once it is continued.
void RaiseWithDefaultAction(int signal_number, SignalTarget target = SignalTarget::kThisProcess);

// The signals a full-screen program must answer, delivered through a pipe so
// that a wait can wake for them. Installs its handlers for its lifetime; one
// at a time.
class SignalPipe {
 public:
  SignalPipe();
  ~SignalPipe();
  SignalPipe(const SignalPipe&) = delete;
  SignalPipe& operator=(const SignalPipe&) = delete;

  // False when the pipe could not be made; error() then says why (an errno).
  bool valid() const { return read_fd_ >= 0; }
  int error() const { return error_; }
  // Readable when a signal has come.
  int fd() const { return read_fd_; }
  // The signals that came since the last call, in order, in one read unless
  // it fills the buffer. Meant for when a wait has found the pipe readable.
  std::vector<int> Take();
  // Stops the process, or its whole job, as the suspend key asks; returns
  // once it is continued.
  void StopProcess(SignalTarget target);

 private:
  int error_ = 0;
  int read_fd_ = -1;
  int write_fd_ = -1;
  std::vector<std::pair<int, struct sigaction>> previous_;
};

}  // namespace jotbox
