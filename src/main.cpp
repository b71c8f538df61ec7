// JOT-BOX: a message marquee and numbered notes in an 80x25 text screen.
#include "console/console.h"
#include "host/posix_file_system.h"
#include "host/terminal_host.h"
#include "shell/jotbox.h"

int main() {
  // The program takes no arguments and reads no configuration.
  return jotbox::RunInTerminal([](jotbox::Host& host) {
    jotbox::PosixFileSystem files;
    jotbox::Console console(host);
    jotbox::JotBox program(console, files);
    program.Run();
  });
}
