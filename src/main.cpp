// JOT-BOX: a message marquee and numbered notes in an 80x25 text screen.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "console/device/console.h"
#include "console/device/program_end.h"
#include "host/run_in_terminal.h"
#include "host/system_files.h"
#include "host/system_help.h"
#include "shell/command_line.h"
#include "shell/jotbox.h"

namespace {

bool WriteAll(std::FILE* stream, const std::string& text) {
  return std::fwrite(text.data(), 1, text.size(), stream) == text.size() && std::fflush(stream) == 0;
}

// An answer that cannot be written (a closed or full standard output) is a
// failure, said on standard error where that still works.
int WriteAnswer(const jotbox::CommandLineAnswer& answer) {
  if (!WriteAll(stdout, answer.out)) {
    std::fputs("jotbox: cannot write to standard output\n", stderr);
    return jotbox::kExitErrorStop;
  }
  WriteAll(stderr, answer.err);
  return answer.exit_status;
}

}  // namespace

int main(int argc, char** argv) {
  // The program takes no argument but --no-mouse and reads no configuration
  // file; --help and --version answer without touching the terminal.
  if (const auto answer = jotbox::AnswerCommandLine(argc, argv, jotbox::ThisSystemsHelp())) return WriteAnswer(*answer);
  const jotbox::RunOptions options = jotbox::ReadRunOptions(argc, argv, std::getenv("JOTBOX_MOUSE"));
  return jotbox::RunInTerminal(
      [](jotbox::Host& host) {
        jotbox::Console console(host);
        jotbox::JotBox program(console, jotbox::ThisSystemsFiles());
        program.Run();
      },
      jotbox::TerminalModes{.mouse_reports = options.mouse});
}
