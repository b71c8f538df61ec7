/*
 * Checks the text that --help gives on Windows: the words it must and must not contain, its last
 * line and its width.
 */
#include "host/system_help.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <string_view>

namespace jotbox {
namespace {

std::string Usage() {
  const std::string_view help[] = {"--help"};
  return AnswerCommandLine(help, ThisSystemsHelp()).value().out;
}

// A console has no terminfo, no lp and no manual page: the usage names what
// Windows has instead.
TEST(WindowsHelpTest, TheUsageNamesTheConsoleAndNotATerminal) {
  const std::string usage = Usage();
  for (const char* part : {"NO_COLOR", "JOTBOX_MOUSE", "JOTBOX_CONSOLE_OUTPUT", "default printer", "Exit status",
                           "130    Ctrl-C", "window was closed"}) {
    EXPECT_NE(usage.find(part), std::string::npos) << "the usage lacks " << part;
  }
  // These belong to the POSIX side. The space in "TERM " keeps a longer word that begins the same
  // way from matching.
  for (const char* part : {"TERM ", "terminfo", "ESCDELAY", "LPDEST", "SIGTERM", "man jotbox"}) {
    EXPECT_EQ(usage.find(part), std::string::npos) << "the usage names " << part;
  }
  EXPECT_TRUE(usage.ends_with("\nThe full manual: jotbox.txt, beside jotbox.exe\n")) << usage;
}

// The limit is 79, since a character in column 80 can already make a console wrap.
TEST(WindowsHelpTest, TheUsageFitsAnEightyColumnTerminal) {
  std::istringstream lines(Usage());
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 79u) << line;
}

}  // namespace
}  // namespace jotbox
