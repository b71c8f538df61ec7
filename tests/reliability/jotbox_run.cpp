#include "reliability/jotbox_run.h"

#include <filesystem>

namespace jotbox::testing {

namespace {

constexpr std::string_view kEndUpdate = "\x1b[?2026l";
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
  screen_.Feed(std::string_view(output).substr(fed_));
  fed_ = output.size();
}

bool JotBoxRun::WaitForScreen(std::string_view text, std::chrono::milliseconds timeout) {
  return session_->ReadUntil(
      [&](std::string_view) {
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
  // The first frame is the splash; a key typed before it may come too early.
  if (!session_->ReadUntil([](std::string_view out) { return out.find(kEndUpdate) != std::string_view::npos; },
                           kScreenTimeout)) {
    return false;
  }
  Type(kSplashSkipKey);
  return WaitForScreen(marks::kTitleScreen);
}

bool JotBoxRun::ToMainScreen(std::string_view message) {
  if (!ToTitleScreen()) return false;
  Type(message);
  Type(keys::kEnter);
  return WaitForScreen(marks::kMainScreen);
}

std::string_view OutputAfterLastFrame(std::string_view output) {
  const std::size_t last = output.rfind(kEndUpdate);
  return last == std::string_view::npos ? output : output.substr(last + kEndUpdate.size());
}

}  // namespace jotbox::testing
