#include "screen_replay.h"

#include <chrono>
#include <optional>

#include "console/device/console.h"
#include "host/posix_file_system.h"
#include "shell/jotbox.h"
#include "support/test_host.h"

namespace jotbox::bench {

namespace {

using namespace std::chrono_literals;

// Ends the replay once enough main screens have been seen.
struct EnoughFrames {};

// Keeps every screen that differs from the one before; a screen shown once
// every key has been typed belongs to the main screen.
class MainScreenRecorder : public testing::TestHost {
 public:
  MainScreenRecorder(ReplayedSession& session, std::size_t main_frames)
      : session_(session), main_frames_(main_frames) {}

  void Present(const VideoMemory& video, const CursorState& cursor) override {
    TestHost::Present(video, cursor);
    if (last_ && last_->video == video && last_->cursor == cursor) return;
    last_ = Screen{video, cursor};
    if (keys_pending() > 0) {
      session_.before_main.push_back(*last_);
      return;
    }
    session_.main.push_back(*last_);
    if (session_.main.size() >= main_frames_) throw EnoughFrames{};
  }

 private:
  ReplayedSession& session_;
  std::size_t main_frames_;
  std::optional<Screen> last_;
};

}  // namespace

ReplayedSession ReplaySession(std::string_view typed, std::string_view finishing, std::size_t main_frames) {
  ReplayedSession session;
  MainScreenRecorder host(session, main_frames);
  const MonoTime start = host.Now();
  const auto type_at = [&](MonoTime when, std::string_view keys) {
    for (char c : keys) host.AddKeyAt(when, CharacterKey(static_cast<std::uint8_t>(c)));
  };
  type_at(start + 500ms, "x");  // skips the splash
  type_at(start + 1000ms, typed);
  type_at(start + 1500ms, finishing);
  Console console(host);
  JotBox program(console, ThisSystemsFiles());
  try {
    program.Run();
  } catch (const EnoughFrames&) {
  }
  return session;
}

}  // namespace jotbox::bench
