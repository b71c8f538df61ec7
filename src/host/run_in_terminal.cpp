#include "host/run_in_terminal.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <utility>

#include "console/device/program_end.h"
#include "host/signal_ignored.h"
#include "host/signal_inbox.h"
#include "host/terminal_host.h"
#include "host/terminal_locale.h"

namespace jotbox {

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

// A system error in words; running out of descriptors is named as that.
std::string ErrorText(int error) {
  if (error == EMFILE || error == ENFILE)
    return std::string("no file descriptor is left (") + std::strerror(error) + ")";
  return std::strerror(error);
}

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
