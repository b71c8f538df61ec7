#include "host/terminal_host.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <span>
#include <utility>

#include <termios.h>

#include "console/device/program_end.h"
#include "host/signal_ignored.h"
#include "host/terminal_locale.h"

namespace jotbox {

namespace {

using namespace std::chrono_literals;

// How long the way out may wait for a terminal that takes no output.
constexpr auto kRestorePatience = 500ms;
// A program continued in the background looks again this often whether it
// is in the foreground, should the SIGCONT of fg not come.
constexpr auto kBackgroundRecheck = 1s;

// The end a signal asks for; none for the signals that do not end the program.
std::optional<EndReason> EndReasonOf(int signal_number) {
  switch (signal_number) {
    case SIGINT: return EndReason::kInterrupt;
    case SIGTERM: return EndReason::kTermination;
    case SIGHUP: return EndReason::kHangUp;
    case SIGQUIT: return EndReason::kQuit;
    default: return std::nullopt;
  }
}

// The signal a program ended from outside dies by, so that a shell sees it
// was interrupted; 0 for an exit with a status. SIGQUIT's death would dump
// core: it exits with the status instead.
int DeathSignalFor(EndReason reason) {
  switch (reason) {
    case EndReason::kInterrupt: return SIGINT;
    case EndReason::kTermination: return SIGTERM;
    case EndReason::kHangUp: return SIGHUP;
    case EndReason::kQuit:
    case EndReason::kProgram: break;
  }
  return 0;
}

// The end a batch of signals asks for: a hang-up before any other, for the
// terminal is gone whatever came with it (a shell closing with a stopped job
// sends SIGHUP, SIGTERM and SIGCONT); else the first ending signal's.
std::optional<EndReason> FirstEndIn(std::span<const int> signals) {
  if (std::find(signals.begin(), signals.end(), SIGHUP) != signals.end()) return EndReason::kHangUp;
  for (const int signal_number : signals) {
    if (const std::optional<EndReason> reason = EndReasonOf(signal_number)) return reason;
  }
  return std::nullopt;
}

[[noreturn]] void EndForHangUp() { throw EndFromOutside(EndReason::kHangUp); }

// A system error in words; running out of descriptors is named as that.
std::string ErrorText(int error) {
  if (error == EMFILE || error == ENFILE)
    return std::string("no file descriptor is left (") + std::strerror(error) + ")";
  return std::strerror(error);
}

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
  WaitForForeground();
  tty_.EnterRawMode();
  set_up_ = true;
  std::string modes = capabilities_["smcup"] + capabilities_["smkx"] + capabilities_.meta_sends_escape_on;
  // The keyboard protocol's modes are a stack in the terminal: pushed once,
  // however often the set-up is repeated (a continue after a stop that did
  // not restore).
  TerminalModes on = modes_;
  on.keyboard_protocol = modes_.keyboard_protocol && !keyboard_pushed_;
  keyboard_pushed_ = modes_.keyboard_protocol;
  modes.append(ModesOn(on));
  if (keyboard_question_ == KeyboardQuestion::kNotAsked) {
    // The answers come with the keys; nothing waits for them.
    modes.append(kKeyboardProtocolQuery);
    keyboard_question_ = KeyboardQuestion::kAsked;
  }
  Send(modes);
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
  TerminalModes off = modes_;
  off.keyboard_protocol = std::exchange(keyboard_pushed_, false);
  // A program ended in the background still puts the terminal back, rather
  // than be stopped for touching it.
  const SignalIgnored background_output(SIGTTOU);
  // A terminal that is gone or takes nothing cannot be restored; there is
  // nothing to report.
  tty_.Write(renderer_.ResetSequence() + last_frame + ModesOff(off) + capabilities_.meta_sends_escape_off +
                 capabilities_["rmkx"] + capabilities_["rmcup"],
             wait_, WriteWait{.interrupted = {}, .deadline = Now() + kRestorePatience});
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
  Arrive(decoder_.DropDecided(*bytes, Now()));
  arrived_.clear();
  TakeReplies();
  if (!deferred_signals_.empty()) HandleSignals();
}

MonoTime TerminalHost::Now() { return Wait::Now(); }

void TerminalHost::SleepUntil(std::optional<MonoTime> deadline) {
  HandleSignals();
  ReadInput();
  if (!arrived_.empty()) return;
  {
    const Wait::Watch input(wait_, tty_.fd(), Wait::Interest::kReadable);
    const Wait::Watch signal(wait_, signals_.fd(), Wait::Interest::kReadable);
    // A held ESC must become the ESC key on time, even in an endless wait.
    wait_.SleepUntil(EarliestOf(deadline, decoder_.Deadline()));
    if (input.hung_up()) EndForHangUp();
  }
  HandleSignals();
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

PrintResult TerminalHost::Print(std::span<const std::string> lines, MonoTime deadline, const PrintKeyHandler& typed) {
  // Signals that come during the job wait for its end; one that ends the
  // program ends the job first. The program then ends for the signal, not
  // for a printer failure. Keys are read as they come, a lone ESC decided on
  // time, so that one can cancel the job.
  bool hung_up = false;
  JobWatch watch;
  watch.ends_job = [&] {
    if (DeferSignals()) return true;
    if (!TakeInput()) {
      hung_up = true;
      return true;
    }
    if (FirstEndIn(deferred_signals_)) return true;  // a typed Ctrl-C
    return HandOverKeys(typed);
  };
  watch.next_wake = [this] { return decoder_.Deadline(); };
  watch.deadline = deadline;
  PrintResult result;
  {
    const Wait::Watch signal(wait_, signals_.fd(), Wait::Interest::kReadable);
    const Wait::Watch input(wait_, tty_.fd(), Wait::Interest::kReadable);
    result = printer_.Print(lines, wait_, watch);
  }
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
  if (!tune.empty()) Send(capabilities_["bel"]);
}

bool TerminalHost::DeferSignals() {
  const std::vector<int> batch = signals_.Take();
  deferred_signals_.insert(deferred_signals_.end(), batch.begin(), batch.end());
  return FirstEndIn(batch).has_value();
}

void TerminalHost::EndForDeferredSignal() {
  if (const std::optional<EndReason> reason = FirstEndIn(deferred_signals_)) throw EndFromOutside(*reason);
}

void TerminalHost::WaitForForeground() {
  // Touching the terminal from the background would stop the process again.
  // The shell's fg moves it to the foreground, then continues it.
  while (!tty_.InForeground()) {
    if (DeferSignals()) EndForDeferredSignal();
    const Wait::Watch signal(wait_, signals_.fd(), Wait::Interest::kReadable);
    wait_.SleepUntil(Now() + kBackgroundRecheck);
  }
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
    if (const std::optional<EndReason> reason = FirstEndIn(batch)) throw EndFromOutside(*reason);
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
  signals_.StopProcess(std::exchange(suspend_typed_, false) ? SignalTarget::kWholeJob : SignalTarget::kThisProcess);
  // The shell's kill sends its signal, then continues the process: it ends
  // before it touches the terminal again.
  if (DeferSignals()) EndForDeferredSignal();
  // Nothing held from before the stop (a paste cut by it) goes on after it.
  decoder_.Reset();
  SetUp();
}

void TerminalHost::Resume() {
  // Whoever stopped the process may have changed the modes and the screen.
  if (set_up_) SetUp();
}

void TerminalHost::UpdateSize() {
  // What came before the new size was typed behind the notice: it is dropped
  // as such before a terminal grown back lets keys through again.
  if (too_small_ && !TakeInput()) EndForHangUp();
  const Tty::Size size = tty_.QuerySize().value_or(Tty::Size{kRows, kColumns});
  renderer_.SetTerminalSize(size.rows, size.columns);
  too_small_ = size.rows < kRows || size.columns < kColumns;
  if (too_small_) arrived_.clear();
}

void TerminalHost::ReadInput() {
  if (!TakeInput()) EndForHangUp();
  if (!deferred_signals_.empty()) HandleSignals();  // a typed Ctrl-C or Ctrl-Z
}

bool TerminalHost::TakeInput() {
  const std::optional<std::string> bytes = tty_.ReadAvailable();
  if (!bytes) return false;
  const MonoTime now = Now();
  Arrive(decoder_.Feed(*bytes, now));
  Arrive(decoder_.Expire(now));
  TakeReplies();
  return true;
}

void TerminalHost::TakeReplies() {
  for (const TerminalReply reply : decoder_.TakeReplies()) {
    if (keyboard_question_ != KeyboardQuestion::kAsked) continue;
    keyboard_question_ = KeyboardQuestion::kAnswered;
    if (reply != TerminalReply::kKeyboardFlags) continue;
    modes_.keyboard_protocol = true;
    if (set_up_ && !keyboard_pushed_) {
      keyboard_pushed_ = true;
      Send(kKeyboardProtocolPush);
    }
  }
}

void TerminalHost::Arrive(std::span<const KeyEvent> events) {
  for (const KeyEvent& event : events) {
    if (const int signal_number = SignalTypedAs(event)) {
      (signal_number == SIGINT ? interrupt_typed_ : suspend_typed_) = true;
      deferred_signals_.push_back(signal_number);
      return;
    }
    // Below 80x25 keys are dropped as they come: none may act on a screen
    // that cannot be seen. The signal keys above keep their meaning.
    if (too_small_) continue;
    arrived_.push_back(event);
  }
}

int TerminalHost::SignalTypedAs(const KeyEvent& event) const {
  // Only a typed key: the decoder drops control bytes inside a paste.
  if (event.kind != KeyKind::kTyped || event.character_code == 0) return 0;
  if (event.character_code == signal_characters_.interrupt) return SIGINT;
  if (event.character_code == signal_characters_.suspend) return SIGTSTP;
  return 0;
}

void TerminalHost::Send(std::string_view bytes) {
  if (bytes.empty()) return;
  // A terminal that takes nothing must not keep an end signal waiting; the
  // other signals wait for the next round.
  const Wait::Watch signal(wait_, signals_.fd(), Wait::Interest::kReadable);
  switch (tty_.Write(bytes, wait_, WriteWait{.interrupted = [this] { return DeferSignals(); }, .deadline = {}})) {
    case WriteOutcome::kWritten:
    case WriteOutcome::kTimedOut: return;
    case WriteOutcome::kInterrupted: EndForDeferredSignal(); return;
    case WriteOutcome::kGone: EndForHangUp();
  }
}

// --- Entry point -------------------------------------------------------------------

namespace {

// How a run ended: the status, a message for after the restore, and the
// signal to die by.
struct RunOutcome {
  int exit_status = kExitNormal;
  std::string message;
  int death_signal = 0;
  SignalTarget death_target = SignalTarget::kThisProcess;
  std::function<void()> keep_unwritten_message = {};  // as ProgramEnd has it
};

// Whether the whole message reached standard error; a reader gone from a
// pipe is a failed write, never the end of the process.
bool WriteMessage(const std::string& message) {
  const SignalIgnored no_sigpipe(SIGPIPE);
  const std::string line = message + "\n";
  return std::fwrite(line.data(), 1, line.size(), stderr) == line.size() && std::fflush(stderr) == 0;
}

RunOutcome RunWithHost(TerminalHost& host, const std::function<void(Host&)>& program) {
  RunOutcome outcome;
  try {
    host.SetUp();
    program(host);
  } catch (const ProgramEnd& end) {
    outcome = RunOutcome{end.exit_status, end.message, DeathSignalFor(end.reason), host.DeathTarget(end.reason),
                         end.keep_unwritten_message};
  } catch (const std::exception& failure) {
    outcome = RunOutcome{kExitErrorStop, std::string("JOT-BOX failed: ") + failure.what()};
  } catch (...) {
    outcome = RunOutcome{kExitErrorStop, "JOT-BOX failed."};
  }
  host.Restore();
  return outcome;
}

// Everything the run needs, set up before the terminal is touched; on failure
// says what and why on standard error.
RunOutcome RunInOpenTerminal(const std::function<void(Host&)>& program, TerminalModes modes) {
  const std::unique_ptr<Tty> tty = Tty::Open();
  if (!tty)
    return RunOutcome{kExitNoTerminal, "JOT-BOX needs a terminal to run in: /dev/tty: " + ErrorText(errno) + "."};
  SignalPipe signals;
  if (!signals.valid()) {
    return RunOutcome{kExitNoTerminal, "JOT-BOX cannot set up its signal pipe: " + ErrorText(signals.error()) + "."};
  }
  std::string problem;
  std::optional<TerminalCapabilities> capabilities = LoadTerminalCapabilities(nullptr, tty->fd(), problem);
  if (!capabilities) return RunOutcome{kExitNoTerminal, "JOT-BOX cannot use this terminal: " + problem + "."};
  ApplyLocaleAndEnvironment(*capabilities);
  const DisplayKind kind = ChooseDisplayKind(*capabilities, std::getenv("NO_COLOR"));
  TerminalHost host(*tty, signals, std::move(*capabilities), kind, modes);
  return RunWithHost(host, program);
}

}  // namespace

int RunInTerminal(const std::function<void(Host&)>& program, TerminalModes modes) {
  RunOutcome outcome = RunInOpenTerminal(program, modes);
  // The terminal is restored and the signal handlers are gone.
  if (!outcome.message.empty() && !WriteMessage(outcome.message) && outcome.keep_unwritten_message) {
    outcome.keep_unwritten_message();
  }
  if (outcome.death_signal != 0) {
    // Ends the program by the same signal; returns only when it did not.
    RaiseWithDefaultAction(outcome.death_signal, outcome.death_target);
  }
  return outcome.exit_status;
}

}  // namespace jotbox
