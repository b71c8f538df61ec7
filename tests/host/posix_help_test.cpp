/*
 * Checks the usage text that --help gives on this system: the words it has to mention, its last
 * line and the width of its lines.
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

TEST(PosixHelpTest, TheUsageNamesTheTerminalTheEnvironmentAndTheSignals) {
  const std::string usage = Usage();
  for (const char* part : {"TERM", "terminfo", "NO_COLOR", "ESCDELAY", "JOTBOX_MOUSE", "LPDEST", "PRINTER",
                           "Exit status", "129 hang-up", "130 Ctrl-C", "143 SIGTERM"}) {
    EXPECT_NE(usage.find(part), std::string::npos) << "the usage lacks " << part;
  }
  // The newline at the front of the suffix makes the manual's line a line of its own.
  EXPECT_TRUE(usage.ends_with("\nThe full manual: man jotbox\n")) << usage;
}

TEST(PosixHelpTest, TheUsageFitsAnEightyColumnTerminal) {
  std::istringstream lines(Usage());
  // getline drops the newline, so 79 counts text alone and leaves the last column free.
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 79u) << line;
}

}  // namespace
}  // namespace jotbox
