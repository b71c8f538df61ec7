// The program's entry into the Windows console: the console's own input and
// screen (CONIN$ and CONOUT$, whatever the standard handles were redirected
// to), the control handler, and the way out after the console is restored.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "console/device/program_end.h"
#include "host/run_in_terminal.h"
#include "host/windows/console_host.h"
#include "host/windows/scoped_handle.h"
#include "host/windows/windows_file_system.h"

namespace jotbox {

namespace {

// The console's input or output, whatever the standard handles were
// redirected to.
HANDLE OpenConsole(const wchar_t* name) {
  return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                     nullptr);
}

struct RunOutcome {
  int exit_status = kExitNormal;
  std::string message;
  std::function<void()> keep_unwritten_message;
};

// The message on standard error: in UTF-16 where that is a console, whose
// code page may lack the note's glyphs; as the UTF-8 bytes elsewhere.
bool WriteMessage(const std::string& message) {
  const std::string line = message + "\n";
  HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  if (error != nullptr && error != INVALID_HANDLE_VALUE && GetConsoleMode(error, &mode)) {
    const std::wstring wide = WideFromUtf8(line);
    DWORD written = 0;
    return WriteConsoleW(error, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr) &&
           written == wide.size();
  }
  return std::fwrite(line.data(), 1, line.size(), stderr) == line.size() && std::fflush(stderr) == 0;
}

RunOutcome RunWithHost(ConsoleHost& host, const std::function<void(Host&)>& program) {
  RunOutcome outcome;
  try {
    host.SetUp();
    program(host);
  } catch (const ProgramEnd& end) {
    outcome = RunOutcome{end.exit_status, end.message, end.keep_unwritten_message};
  } catch (const std::exception& failure) {
    outcome = RunOutcome{kExitErrorStop, std::string("JOT-BOX failed: ") + failure.what(), {}};
  } catch (...) {
    outcome = RunOutcome{kExitErrorStop, "JOT-BOX failed.", {}};
  }
  host.Restore();
  return outcome;
}

DisplayKind ChosenDisplayKind() {
  const char* no_color = std::getenv("NO_COLOR");
  return no_color != nullptr && *no_color != '\0' ? DisplayKind::kMonochrome : DisplayKind::kColour;
}

}  // namespace

int RunInTerminal(const std::function<void(Host&)>& program, TerminalModes modes) {
  ControlEvents control;
  RunOutcome outcome;
  {
    const ScopedHandle input(OpenConsole(L"CONIN$"));
    const ScopedHandle output(OpenConsole(L"CONOUT$"));
    if (!input.valid() || !output.valid()) {
      outcome = RunOutcome{kExitNoTerminal, "JOT-BOX needs a console to run in.", {}};
    } else {
      ConsoleHost host(input.get(), output.get(), control, ChosenDisplayKind(), modes.mouse_reports);
      outcome = RunWithHost(host, program);
    }
  }
  // The console is restored.
  if (!outcome.message.empty() && !WriteMessage(outcome.message) && outcome.keep_unwritten_message) {
    outcome.keep_unwritten_message();
  }
  control.RunFinished();
  return outcome.exit_status;
}

}  // namespace jotbox
