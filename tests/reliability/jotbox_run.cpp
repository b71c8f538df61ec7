/*
 * Drives one program run in a pseudo-terminal by what its screen shows. Keys are written to the
 * session, whose output piles up as raw bytes; UpdateScreen passes the part not yet seen to the
 * terminal model, and the waits look for text there. The steps to a screen build on each other:
 * the main screen is reached through the title screen, and a step that times out returns false
 * before any later key is typed.
 */
#include "reliability/jotbox_run.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "reliability/output_frames.h"

namespace jotbox::testing {

namespace {

constexpr std::string_view kClearScreen = "\x1b[2J";
// Longer than the terminal host's wait for the rest of an escape sequence.
constexpr std::chrono::milliseconds kAfterEscape{100};
constexpr std::string_view kSplashSkipKey = "x";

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
  std::filesystem::copy_file(options.program, copy, std::filesystem::copy_options::overwrite_existing);
  // Replaces the copy's mode with exactly 0755, whatever the built program had, so that a user who
  // does not own it can still read and run it.
  std::filesystem::permissions(copy, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                         std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                                         std::filesystem::perms::others_exec);
  options.program = copy.string();
  options.unprivileged = true;
  return options;
}

JotBoxRun::JotBoxRun(const PtyOptions& options) : session_(std::make_unique<PtySession>(options)) {}

void JotBoxRun::PressEscape() {
  session_->Write(keys::kEscape);
  ReadFor(kAfterEscape);
}

void JotBoxRun::UpdateScreen() {
  const std::string& output = session_->output();
  // fed_ counts the bytes the model has had, so none is drawn twice: with 100 fed and 130 in the
  // output, the last 30 go in and fed_ becomes 130. This relies on the output only growing.
  screen_.Feed(std::string_view(output).substr(fed_));
  fed_ = output.size();
}

bool JotBoxRun::WaitForScreen(std::string_view text, std::chrono::milliseconds timeout) {
  return session_->ReadUntil(
      [&](std::string_view) {
        // The raw bytes passed in are ignored: the text is sought on the drawn screen, where it
        // matches even if cursor moves split it in the stream.
        UpdateScreen();
        return screen_.Shows(text);
      },
      timeout);
}

bool JotBoxRun::WaitForExit(std::chrono::milliseconds timeout) {
  const bool ended = session_->WaitForExit(timeout);
  UpdateScreen();
  return ended;
}

void JotBoxRun::ReadFor(std::chrono::milliseconds duration) {
  session_->ReadFor(duration);
  UpdateScreen();
}

bool JotBoxRun::ToTitleScreen() {
  // The first frame is the splash, drawn over a cleared screen; a key typed
  // before it has come whole may come too early.
  const auto splash_drawn = [&](std::string_view out) {
    const std::vector<FrameSpan> frames = FramesIn(*session_);
    return std::any_of(frames.begin(), frames.end(), [&](const FrameSpan& frame) {
      return out.substr(frame.begin, frame.size()).find(kClearScreen) != std::string_view::npos;
    });
  };
  // This wait leaves the model alone; the splash bytes reach it in WaitForScreen below, as fed_
  // has not moved.
  if (!session_->ReadUntil(splash_drawn, kScreenTimeout)) return false;
  Type(kSplashSkipKey);
  return WaitForScreen(marks::kTitleScreen);
}

bool JotBoxRun::ToMainScreen(std::string_view message) {
  if (!ToTitleScreen()) return false;
  Type(message);
  Type(keys::kEnter);
  return WaitForScreen(marks::kMainScreen);
}

std::string_view OutputAfterLastFrame(const PtySession& session) {
  const std::string_view output = session.output();
  const std::vector<FrameSpan> frames = FramesIn(session);
  // Starts at the beginning of the last frame, not after it; without frames it is the whole
  // output. The view points into the session's output, so use it before the session reads more or
  // is destroyed.
  return frames.empty() ? output : output.substr(frames.back().begin);
}

}  // namespace jotbox::testing
