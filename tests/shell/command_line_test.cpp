#include "shell/command_line.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "shell/version.h"

namespace jotbox {
namespace {

struct Outcome {
  std::optional<int> status;
  std::string out;
  std::string err;
};

Outcome Handle(std::vector<std::string_view> arguments) {
  std::ostringstream out;
  std::ostringstream err;
  const std::optional<int> status = HandleCommandLine(arguments, out, err);
  return {status, out.str(), err.str()};
}

TEST(CommandLineTest, WithoutArgumentsTheProgramRuns) {
  const Outcome outcome = Handle({});
  EXPECT_FALSE(outcome.status.has_value());
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err, "");
}

TEST(CommandLineTest, HelpShowsTheUsageOnStandardOutput) {
  for (std::string_view option : {"--help", "-h"}) {
    const Outcome outcome = Handle({option});
    EXPECT_EQ(outcome.status, 0) << option;
    EXPECT_EQ(outcome.err, "") << option;
    EXPECT_TRUE(outcome.out.starts_with("Usage: jotbox\n")) << option;
    for (const char* part : {"F3", "ESC", "note1.jbx", "current directory", "TERM", "NO_COLOR", "ESCDELAY", "LPDEST",
                             "PRINTER", "Exit status", "130"}) {
      EXPECT_NE(outcome.out.find(part), std::string::npos) << option << " lacks " << part;
    }
  }
}

TEST(CommandLineTest, TheUsageFitsAnEightyColumnTerminal) {
  std::istringstream usage(Handle({"--help"}).out);
  for (std::string line; std::getline(usage, line);) EXPECT_LE(line.size(), 79u) << line;
}

TEST(CommandLineTest, VersionIsTheProjectVersion) {
  const Outcome outcome = Handle({"--version"});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.out, "jotbox " + std::string(kVersion) + "\n");
  EXPECT_EQ(outcome.err, "");
}

TEST(CommandLineTest, AnyOtherArgumentIsAUsageErrorOfOneLine) {
  struct Case {
    std::vector<std::string_view> arguments;
    std::string_view shown;
  };
  const Case cases[] = {
      {{"note1.jbx"}, "'note1.jbx'"},
      {{"-x"}, "'-x'"},
      {{"--help=yes"}, "'--help=yes'"},
      {{"--HELP"}, "'--HELP'"},
      {{"-v"}, "'-v'"},
      {{""}, "''"},
      {{"a", "--help"}, "'a'"},
      {{"\x1b]0;x\a"}, "'?]0;x?'"},
  };
  for (const Case& c : cases) {
    const Outcome outcome = Handle(c.arguments);
    EXPECT_EQ(outcome.status, kExitUsage) << c.shown;
    EXPECT_EQ(outcome.out, "") << c.shown;
    EXPECT_NE(outcome.err.find(c.shown), std::string::npos) << outcome.err;
    EXPECT_NE(outcome.err.find("takes no arguments"), std::string::npos) << outcome.err;
    EXPECT_NE(outcome.err.find("--help"), std::string::npos) << outcome.err;
    EXPECT_EQ(outcome.err.find('\n'), outcome.err.size() - 1) << outcome.err;
  }
}

TEST(CommandLineTest, AnAnswerThatCannotBeWrittenIsAFailure) {
  std::ostringstream out;
  std::ostringstream err;
  out.setstate(std::ios::badbit);
  const std::vector<std::string_view> arguments = {"--version"};
  EXPECT_NE(HandleCommandLine(arguments, out, err), 0);
}

TEST(CommandLineTest, MainsArgumentsLeaveOutTheProgramName) {
  std::ostringstream out;
  std::ostringstream err;
  const char* argv[] = {"jotbox", "--version", nullptr};
  EXPECT_EQ(HandleCommandLine(2, argv, out, err), 0);
  EXPECT_EQ(out.str(), "jotbox " + std::string(kVersion) + "\n");
  const char* alone[] = {"jotbox", nullptr};
  EXPECT_FALSE(HandleCommandLine(1, alone, out, err).has_value());
}

}  // namespace
}  // namespace jotbox
