// The program itself in an 80x25 xterm-256color pseudo-terminal, with the
// screen it draws kept in a terminal model and the ways a user takes through
// it: past the splash, a message typed, on to the main screen and its
// command screens.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include "reliability/pty_session.h"
#include "reliability/terminal_model.h"

namespace jotbox::testing {

// The keys as xterm sends them with the keypad in application mode.
namespace keys {
constexpr std::string_view kEnter = "\r";
constexpr std::string_view kEscape = "\x1b";
constexpr std::string_view kCtrlC = "\x03";
constexpr std::string_view kF3 = "\x1bOR";
constexpr std::string_view kDown = "\x1bOB";
}  // namespace keys

// What the screens show, to know where the program is.
namespace marks {
constexpr std::string_view kTitleScreen = "Type in the Message";
constexpr std::string_view kMainScreen = "Change Marquee Color";
constexpr std::string_view kComposer = "Press ESC When Done";
constexpr std::string_view kNoteList = "Use Arrow keys to HighLight";
constexpr std::string_view kNoteView = "Print Note";
}  // namespace marks

inline constexpr std::chrono::seconds kScreenTimeout{10};

// The options of a run in a directory: the program built with the tests,
// TERM=xterm-256color and colour allowed.
PtyOptions JotBoxOptions(const std::string& directory);

// The same for the user nobody (when the caller is root). The program is run
// from a copy in the directory, since nobody may not reach the build tree.
PtyOptions UnprivilegedJotBoxOptions(const std::string& directory);

class JotBoxRun {
 public:
  explicit JotBoxRun(const PtyOptions& options);

  PtySession& session() { return *session_; }
  const TerminalModel& screen() const { return screen_; }

  void Type(std::string_view bytes) { session_->Write(bytes); }
  // ESC on its own: the next key comes only after the terminal's escape
  // timeout, so the two are never read as one sequence.
  void PressEscape();

  // Reads until the screen shows the text; false when it does not come.
  bool WaitForScreen(std::string_view text, std::chrono::milliseconds timeout = kScreenTimeout);
  // Reads until the program ends; false when it does not end.
  bool WaitForExit(std::chrono::milliseconds timeout = kScreenTimeout);
  // Reads for a while, the screen kept up to date.
  void ReadFor(std::chrono::milliseconds duration);

  // The title screen, the splash skipped with a key.
  bool ToTitleScreen();
  // The main screen with the message running in the marquee.
  bool ToMainScreen(std::string_view message);

 private:
  void UpdateScreen();

  std::unique_ptr<PtySession> session_;
  TerminalModel screen_;
  std::size_t fed_ = 0;
};

// What the program sent on its way out, once it has ended: the last bytes of
// its output that came apart from the frame before (see output_frames.h). They
// take in that frame as well when it was a one-row step sent just before the
// end.
std::string_view OutputAfterLastFrame(const PtySession& session);

}  // namespace jotbox::testing
