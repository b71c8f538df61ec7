#include "host/terminal_host.h"

#include <chrono>
#include <ctime>
#include <utility>

#include "host/foreground.h"
#include "host/signal_ignored.h"

namespace jotbox {

namespace {

using namespace std::chrono_literals;

// How long the way out may wait for a terminal that takes no output.
constexpr auto kRestorePatience = 500ms;
// How long the terminal's answer to the start-up question may take; over
// SSH a reply can take the link's round trip and more.
constexpr auto kReplyPatience = 3s;
// A look at the sources this recent stands for one now: a key that came
// since cannot be told from one typed just after.
constexpr auto kFreshLook = 1ms;

}  // namespace

TerminalHost::TerminalHost(Tty& tty, SignalPipe& signals, TerminalCapabilities capabilities, DisplayKind kind,
                           TerminalModes modes)
    : tty_(tty),
      signals_(signals),
      capabilities_(std::move(capabilities)),
      kind_(kind),
      modes_(modes),
      signal_characters_(tty.signal_characters()),
      renderer_(capabilities_, kind),
      decoder_(capabilities_.key_strings, capabilities_.input) {}

TerminalHost::~TerminalHost() { Restore(); }

void TerminalHost::SetUp() {
  WaitForForeground(tty_, signals_, wait_);
  tty_.EnterRawMode();
  set_up_ = true;
  Send(capabilities_["smcup"] + capabilities_["smkx"] + capabilities_.meta_sends_escape_on + modes_.TurnOn());
  if (modes_.AwaitsAnswer()) decoder_.AwaitReplies(Now() + kReplyPatience);
  renderer_.Invalidate();
  UpdateSize();
}

void TerminalHost::Restore() {
  if (!set_up_) return;
  set_up_ = false;
  // Without an alternate screen the program's screen would stay under the
  // shell's prompt: the last frame is a blank screen, the cursor at its top
  // left, in the terminal's own colours.
  const std::string last_frame = capabilities_["smcup"].empty() ? capabilities_["clear"] : "";
  // A program ended in the background still puts the terminal back, rather
  // than be stopped for touching it.
  const SignalIgnored background_output(SIGTTOU);
  // A terminal that is gone or takes nothing cannot be restored; there is
  // nothing to report.
  tty_.Write(renderer_.ResetSequence() + last_frame + modes_.TurnOff() + capabilities_.meta_sends_escape_off +
                 capabilities_["rmkx"] + capabilities_["rmcup"],
             wait_, WriteWait{.interrupted = {}, .deadline = Now() + kRestorePatience});
  tty_.RestoreModes();
}

void TerminalHost::Present(const VideoMemory& video, const CursorState& cursor) {
  HandleSignals();
  Send(renderer_.Render(video, cursor));
}

MonoTime TerminalHost::Now() { return Wait::Now(); }

void TerminalHost::SleepUntil(std::optional<MonoTime> deadline) {
  HandleSignals();
  // A held ESC must become the ESC key on time, even in an endless wait.
  WaitForSources(EarliestOf(deadline, decoder_.Deadline()));
  // The signals first: a new size decides whether the keys read with it
  // were typed behind the notice.
  HandleSignals();
  ReadInput();
}

void TerminalHost::WaitForSources(std::optional<MonoTime> deadline) {
  const Wait::Watch input(wait_, tty_.fd(), Wait::Interest::kReadable);
  const Wait::Watch signal(wait_, signals_.fd(), Wait::Interest::kReadable);
  wait_.SleepUntil(deadline);
  last_look_ = Now();
  if (input.hung_up()) throw EndFromOutside(EndReason::kHangUp);
  input_ready_ = input_ready_ || input.ready();
  if (signal.ready()) signals_.TakeFromPipe();
}

void TerminalHost::CatchUp() {
  if (!last_look_ || Now() - *last_look_ >= kFreshLook) WaitForSources(Now());
}

WallTime TerminalHost::GetWallTime() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  return WallTime{local.tm_year + 1900,
                  local.tm_mon + 1,
                  local.tm_mday,
                  local.tm_hour,
                  local.tm_min,
                  local.tm_sec,
                  static_cast<int>(now.tv_nsec / 10'000'000)};
}

void TerminalHost::Sound(std::span<const Tone> tune) {
  // The tones themselves cannot be played on a terminal: one bell per tune.
  if (!tune.empty()) Send(capabilities_["bel"]);
}

void TerminalHost::Send(std::string_view bytes) {
  if (bytes.empty()) return;
  // A terminal that takes nothing must not keep an end signal waiting; the
  // other signals wait for the next round.
  const Wait::Watch signal(wait_, signals_.fd(), Wait::Interest::kReadable);
  const WriteWait limits{.interrupted = [&] { return signal.ready() && signals_.TakeFromPipe(); }, .deadline = {}};
  switch (tty_.Write(bytes, wait_, limits)) {
    case WriteOutcome::kWritten:
    case WriteOutcome::kTimedOut: return;
    case WriteOutcome::kInterrupted: signals_.ThrowKeptEnd(); return;
    case WriteOutcome::kGone: throw EndFromOutside(EndReason::kHangUp);
  }
}

}  // namespace jotbox
