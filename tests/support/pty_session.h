// The program in a pseudo-terminal of its own, driven as a user at a terminal
// would drive it: keys go into the master side, everything the program writes
// comes back with the time it arrived and is kept on a lenient screen, and the
// terminal's modes can be read on the slave side before and after the run.
// Standard error goes to a pipe of its own, so messages printed after the
// terminal is restored are kept apart. The ways a user takes through the
// program (past the splash, a message typed, on to the main screen) are here
// too; any other program can be run the same way.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/ansi_screen.h"
#include "support/screen_marks.h"

namespace jotbox::testing {

using Clock = std::chrono::steady_clock;

// The keys as xterm sends them with the keypad in application mode.
namespace keys {
constexpr std::string_view kEnter = "\r";
constexpr std::string_view kEscape = "\x1b";
constexpr std::string_view kCtrlC = "\x03";
constexpr std::string_view kF3 = "\x1bOR";
constexpr std::string_view kDown = "\x1bOB";
}  // namespace keys

inline constexpr std::chrono::seconds kScreenTimeout{10};

struct PtyOptions {
  std::string program;
  std::vector<std::string> arguments;  // after the program's name
  std::string working_directory;       // empty: the current one
  // NAME=VALUE entries that are added to the environment or replace an entry.
  std::vector<std::string> environment;
  int rows = 25;
  int columns = 80;
  std::optional<rlim_t> file_size_limit;
  std::optional<rlim_t> descriptor_limit;
  // A root caller runs the program as the user nobody.
  bool unprivileged = false;
};

// The options of a run of the program built with the tests in a directory:
// TERM=xterm-256color, colour allowed, a UTF-8 locale.
PtyOptions JotBoxOptions(const std::string& directory);

// The same for the user nobody (when the caller is root). The program is run
// from a copy in the directory, since nobody may not reach the build tree.
PtyOptions UnprivilegedJotBoxOptions(const std::string& directory);

// Bytes that arrived in one read: output()[offset, offset + size).
struct OutputChunk {
  Clock::time_point arrived;
  std::size_t offset = 0;
  std::size_t size = 0;
};

class PtySession {
 public:
  // Starts the program; throws std::runtime_error when it cannot be started.
  explicit PtySession(const PtyOptions& options);
  // Kills the program if it still runs.
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  pid_t pid() const { return pid_; }
  Clock::time_point started() const { return started_; }

  // The slave's modes just before the start, and now.
  const termios& modes_before() const { return modes_before_; }
  termios CurrentModes() const;

  // Queues bytes for the program's input; they are sent while reading.
  void Type(std::string_view bytes);
  // ESC on its own: the next key comes only after the terminal's escape
  // timeout, so the two are never read as one sequence.
  void PressEscape();
  void Signal(int signal_number) const;
  // Closes the master side, as a terminal window that is closed does: the
  // program's terminal hangs up. Nothing more can be written or read.
  void HangUp();
  void Resize(int rows, int columns) const;
  // Stops reading standard error for good: every message the program writes
  // there from now on fails (EPIPE).
  void CloseErrorOutput();

  // Reads until done(output) holds, the program ends or the timeout passes;
  // true when done held.
  bool ReadUntil(const std::function<bool(std::string_view)>& done, Clock::duration timeout);
  void ReadFor(Clock::duration duration);
  // Reads until the program has ended; false on timeout.
  bool WaitForExit(Clock::duration timeout = kScreenTimeout);
  // Reads until the screen shows the text; false when it does not come.
  bool WaitForScreen(std::string_view text, Clock::duration timeout = kScreenTimeout);

  // The title screen, the splash skipped with a key.
  bool ToTitleScreen();
  // The main screen with the message running in the marquee.
  bool ToMainScreen(std::string_view message);
  // Fills the terminal's output with bytes of the test's own until it takes
  // no more: a terminal whose reader has stopped.
  void FillOutput();
  // Waits for the program's end without reading its output; false on timeout.
  bool WaitForExitUnread(Clock::duration timeout);

  bool exited() const { return exited_; }
  // The wait status (WIFEXITED, WEXITSTATUS...) once the program has ended.
  int wait_status() const { return wait_status_; }
  // The program's resource use, once it has ended.
  const rusage& usage() const { return usage_; }
  // User plus system time of the program so far (after the end: in total);
  // throws when the system cannot tell it.
  Clock::duration CpuTime() const;

  const std::string& output() const { return output_; }
  // What the output has drawn so far.
  const AnsiScreen& screen() const;
  const std::vector<OutputChunk>& chunks() const { return chunks_; }
  // When the byte at offset arrived.
  Clock::time_point ArrivalOf(std::size_t offset) const;
  const std::string& error_output() const { return error_output_; }

 private:
  void Start(const PtyOptions& options);
  // Kills the program if it still runs and closes every descriptor.
  void Release();
  void Pump(Clock::time_point deadline, const std::function<bool()>& done);
  void ReadMaster();
  void ReadErrors();
  void FlushInput();
  void Reap();

  pid_t pid_ = -1;
  int master_ = -1;
  int slave_ = -1;
  int errors_ = -1;
  int pidfd_ = -1;
  clockid_t cpu_clock_{};
  bool has_cpu_clock_ = false;
  Clock::time_point started_;
  termios modes_before_{};
  std::string pending_input_;
  std::string output_;
  std::vector<OutputChunk> chunks_;
  std::string error_output_;
  bool exited_ = false;
  int wait_status_ = 0;
  rusage usage_{};
  // Fed with the output when it is looked at.
  mutable AnsiScreen screen_ = AnsiScreen::Lenient();
  mutable std::size_t fed_ = 0;
};

// The exit status of a normal end; -1 when the program was killed by a signal.
int ExitStatusOf(int wait_status);

// The modes in the form of stty -g, to compare and to show in a failure.
std::string ModesText(const termios& modes);

}  // namespace jotbox::testing
