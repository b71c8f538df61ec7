#include "host/terminal_host.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>

#include <poll.h>

#include "console/program_end.h"
#include "host/terminal_locale.h"

namespace jotbox {

namespace {

// The exit status of a process ended by a signal, as shells report it.
int SignalExitStatus(int signal_number) { return 128 + signal_number; }

bool EndsProgram(int signal_number) {
  return signal_number == SIGINT || signal_number == SIGTERM || signal_number == SIGHUP || signal_number == SIGQUIT;
}

[[noreturn]] void EndForHangUp() { throw ProgramEnd{SignalExitStatus(SIGHUP), {}}; }

timespec ToTimespec(MonoTime duration) {
  const auto ns = std::max<std::int64_t>(duration.count(), 0);
  return timespec{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
}

}  // namespace

TerminalHost::TerminalHost(Tty& tty, SignalPipe& signals, TerminalCapabilities capabilities, DisplayKind kind)
    : tty_(tty),
      signals_(signals),
      capabilities_(std::move(capabilities)),
      kind_(kind),
      renderer_(RenderOptionsFor(capabilities_, kind)),
      decoder_(capabilities_.key_strings, capabilities_.input) {}

TerminalHost::~TerminalHost() { Restore(); }

void TerminalHost::SetUp() {
  tty_.EnterRawMode();
  set_up_ = true;
  Send(capabilities_.alternate_screen_on + capabilities_.keypad_transmit_on + capabilities_.meta_sends_escape_on);
  renderer_.Invalidate();
  UpdateSize();
}

void TerminalHost::Restore() {
  if (!set_up_) return;
  set_up_ = false;
  // A terminal that is gone cannot be restored; there is nothing to report.
  tty_.Write(renderer_.ResetSequence() + capabilities_.meta_sends_escape_off + capabilities_.keypad_transmit_off +
             capabilities_.alternate_screen_off);
  tty_.RestoreModes();
}

void TerminalHost::Present(const VideoMemory& video, const CursorState& cursor) {
  HandleSignals();
  ReadInput();
  Send(renderer_.Render(video, cursor));
}

void TerminalHost::CollectKeys(std::deque<KeyEvent>& queue) {
  HandleSignals();
  ReadInput();
  queue.insert(queue.end(), arrived_.begin(), arrived_.end());
  arrived_.clear();
}

void TerminalHost::DiscardPendingKeys() {
  // Reading all that has arrived discards it as well; a flush of the
  // terminal's input on top could cut a key's bytes in two.
  const std::optional<std::string> bytes = tty_.ReadAvailable();
  if (!bytes) EndForHangUp();
  decoder_.DropDecided(*bytes, Now());
  arrived_.clear();
}

MonoTime TerminalHost::Now() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

void TerminalHost::SleepUntil(std::optional<MonoTime> deadline) {
  HandleSignals();
  ReadInput();
  if (!arrived_.empty()) return;
  // A held ESC must become the ESC key on time, even in an endless wait.
  std::optional<MonoTime> wake = deadline;
  if (const std::optional<MonoTime> escape = decoder_.Deadline()) wake = wake ? std::min(*wake, *escape) : *escape;
  timespec timeout{};
  if (wake) timeout = ToTimespec(*wake - Now());
  pollfd fds[2] = {{tty_.fd(), POLLIN, 0}, {signals_.fd(), POLLIN, 0}};
  const int ready = ppoll(fds, 2, wake ? &timeout : nullptr, nullptr);
  if (ready > 0 && (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) EndForHangUp();
  HandleSignals();
}

WallTime TerminalHost::GetWallTime() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  return WallTime{local.tm_year + 1900, local.tm_mon + 1,  local.tm_mday,
                  local.tm_hour,        local.tm_min,      local.tm_sec,
                  static_cast<int>(now.tv_nsec / 10'000'000)};
}

PrintResult TerminalHost::Print(std::span<const std::string> lines, MonoTime deadline,
                                const PrintKeyHandler& typed) {
  // Signals that come during the job wait for its end; one that ends the
  // program ends the job first. The program then ends for the signal, not
  // for a printer failure. Keys are read as they come, a lone ESC decided on
  // time, so that one can cancel the job.
  bool hung_up = false;
  JobWatch watch;
  watch.fds = {signals_.fd(), tty_.fd()};
  watch.ends_job = [&] {
    if (DeferSignals()) return true;
    if (!TakeInput()) {
      hung_up = true;
      return true;
    }
    return HandOverKeys(typed);
  };
  watch.next_wake = [this]() -> std::optional<std::chrono::milliseconds> {
    const std::optional<MonoTime> escape = decoder_.Deadline();
    if (!escape) return std::nullopt;
    return std::chrono::ceil<std::chrono::milliseconds>(std::max(*escape - Now(), MonoTime::zero()));
  };
  watch.time_limit = std::chrono::ceil<std::chrono::milliseconds>(std::max(deadline - Now(), MonoTime::zero()));
  PrintResult result = printer_.Print(lines, watch);
  HandleSignals();
  if (hung_up) EndForHangUp();
  return result;
}

bool TerminalHost::HandOverKeys(const PrintKeyHandler& typed) {
  while (!arrived_.empty()) {
    const KeyEvent key = arrived_.front();
    arrived_.pop_front();
    if (typed(key)) return true;
  }
  return false;
}

void TerminalHost::Sound(std::span<const Tone> tune) {
  // The tones themselves cannot be played on a terminal: one bell per tune.
  if (!tune.empty()) Send(capabilities_.bell_bytes);
}

bool TerminalHost::DeferSignals() {
  const std::vector<int> batch = signals_.Take();
  deferred_signals_.insert(deferred_signals_.end(), batch.begin(), batch.end());
  return std::any_of(batch.begin(), batch.end(), EndsProgram);
}

std::vector<int> TerminalHost::TakeSignals() {
  std::vector<int> batch = std::move(deferred_signals_);
  deferred_signals_.clear();
  const std::vector<int> arrived = signals_.Take();
  batch.insert(batch.end(), arrived.begin(), arrived.end());
  return batch;
}

void TerminalHost::HandleSignals() {
  bool repaint = false;
  for (std::vector<int> batch = TakeSignals(); !batch.empty(); batch = TakeSignals()) {
    for (int signal_number : batch) {
      if (EndsProgram(signal_number)) throw ProgramEnd{SignalExitStatus(signal_number), {}};
    }
    for (int signal_number : batch) {
      if (signal_number == SIGTSTP) {
        Suspend();
      } else if (signal_number == SIGCONT) {
        Resume();
      } else if (signal_number == SIGWINCH) {
        UpdateSize();
      }
      repaint = true;
    }
  }
  if (repaint) Send(renderer_.RenderAgain());
}

void TerminalHost::Suspend() {
  Restore();
  signals_.StopProcess();
  SetUp();
}

void TerminalHost::Resume() {
  // Whoever stopped the process may have changed the modes and the screen.
  if (set_up_) SetUp();
}

void TerminalHost::UpdateSize() {
  const Tty::Size size = tty_.QuerySize().value_or(Tty::Size{kRows, kColumns});
  renderer_.SetTerminalSize(size.rows, size.columns);
}

void TerminalHost::ReadInput() {
  if (!TakeInput()) EndForHangUp();
}

bool TerminalHost::TakeInput() {
  const std::optional<std::string> bytes = tty_.ReadAvailable();
  if (!bytes) return false;
  const MonoTime now = Now();
  for (const KeyEvent& event : decoder_.Feed(*bytes, now)) arrived_.push_back(event);
  for (const KeyEvent& event : decoder_.Expire(now)) arrived_.push_back(event);
  return true;
}

void TerminalHost::Send(std::string_view bytes) {
  if (bytes.empty()) return;
  if (!tty_.Write(bytes)) EndForHangUp();
}

// --- Entry point -------------------------------------------------------------------

int RunInTerminal(const std::function<void(Host&)>& program) {
  const std::unique_ptr<Tty> tty = Tty::Open();
  if (!tty) {
    std::fputs("JOT-BOX needs a terminal to run in.\n", stderr);
    return kExitNoTerminal;
  }
  std::string problem;
  std::optional<TerminalCapabilities> capabilities = LoadTerminalCapabilities(nullptr, tty->fd(), problem);
  if (!capabilities) {
    std::fprintf(stderr, "JOT-BOX cannot use this terminal: %s.\n", problem.c_str());
    return kExitNoTerminal;
  }
  ApplyLocaleAndEnvironment(*capabilities);
  SignalPipe signals;
  const DisplayKind kind = ChooseDisplayKind(*capabilities, std::getenv("NO_COLOR"));
  TerminalHost host(*tty, signals, std::move(*capabilities), kind);
  int status = kExitNormal;
  std::string message;
  try {
    host.SetUp();
    program(host);
  } catch (const ProgramEnd& end) {
    status = end.exit_status;
    message = end.message;
  } catch (const std::exception& failure) {
    status = kExitErrorStop;
    message = std::string("JOT-BOX failed: ") + failure.what();
  } catch (...) {
    status = kExitErrorStop;
    message = "JOT-BOX failed.";
  }
  host.Restore();
  if (!message.empty()) std::fprintf(stderr, "%s\n", message.c_str());
  return status;
}

}  // namespace jotbox
