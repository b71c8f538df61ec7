// JOT-BOX: a message marquee and numbered notes in an 80x25 text screen.
#include "console/console.h"
#include "host/posix_file_system.h"
#include "host/terminal_host.h"
#include "shell/command_line.h"
#include "shell/jotbox.h"

int main(int argc, char** argv) {
  // The program takes no arguments and reads no configuration; --help and
  // --version answer without touching the terminal.
  if (const auto answer = jotbox::AnswerCommandLine(argc, argv)) return jotbox::WriteAnswer(*answer);
  return jotbox::RunInTerminal([](jotbox::Host& host) {
    jotbox::PosixFileSystem files;
    jotbox::Console console(host);
    jotbox::JotBox program(console, files);
    program.Run();
  });
}
