/*
 * Checks the code that decides, from the arguments, whether the program runs or answers at once
 * with a text and an exit status. Most tests call AnswerCommandLine through Handle, which passes
 * in a made-up system section and flattens the optional answer into an Outcome. No status means
 * that the program goes on to run; help and version answer in the out text with status 0, and
 * refused arguments answer in the err text with kExitUsage. For arguments that let the program
 * run, ReadRunOptions then says whether the mouse is used.
 */
#include "shell/command_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "shell/version.h"

namespace jotbox {
namespace {

// The status stays empty when the program is to run, which keeps that case apart from an answer
// whose exit status is 0.
struct Outcome {
  std::optional<int> status;
  std::string out;
  std::string err;
};

// The platform layer's part of the usage, as a platform would hand it in.
constexpr SystemHelp kTestSystem{"Environment:\n  TEST_VARIABLE  what it does\n", "the test's manual"};

// No answer becomes a default Outcome, so a test can compare the fields without first looking
// whether there was an answer.
Outcome Handle(std::vector<std::string_view> arguments) {
  const std::optional<CommandLineAnswer> answer = AnswerCommandLine(arguments, kTestSystem);
  if (!answer) return {};
  return {answer->exit_status, answer->out, answer->err};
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
    EXPECT_TRUE(outcome.out.starts_with("Usage: jotbox [--no-mouse]\n       jotbox --help | --version\n")) << option;
    for (const char* part : {"F3", "ESC", "note1.jbx", "current directory", "--no-mouse", "Shift"}) {
      EXPECT_NE(outcome.out.find(part), std::string::npos) << option << " lacks " << part;
    }
    // The system's sections after the keys and the notes, a blank line
    // apart from the options.
    const std::size_t notes = outcome.out.find("current directory.\n\n");
    const std::size_t system = outcome.out.find("Environment:\n  TEST_VARIABLE  what it does\n\nOptions:\n");
    EXPECT_NE(system, std::string::npos) << outcome.out;
    // A missing notes text fails here too: find then gives npos, the largest size_t, which is not
    // less than the system section's place.
    EXPECT_LT(notes, system) << outcome.out;
    // As GNU's do, the usage ends by naming the full manual.
    EXPECT_TRUE(outcome.out.ends_with("selects text in most terminals\n\nThe full manual: the test's manual\n"))
        << option;
  }
}

// getline drops the newline and adds no line after a final one. A blank line inside the text stays
// as an empty string, which is what ends the walk through the options below.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

// As GNU's lists are laid out, which readers and help2man rely on: every
// option on a line of its own, two blanks or more before what it does, and
// every description in one column.
TEST(CommandLineTest, HelpListsEveryOptionInOneColumn) {
  const std::vector<std::string> lines = Lines(Handle({"--help"}).out);
  const auto options = std::find(lines.begin(), lines.end(), "Options:");
  // Must stop the test: options + 1 below would step past the end if the heading were missing.
  ASSERT_NE(options, lines.end());
  std::vector<std::string> named;
  std::optional<std::size_t> description_column;
  for (auto line = options + 1; line != lines.end() && !line->empty(); ++line) {
    // Two shapes count as an option: two blanks and a dash where there is a short form, six blanks
    // and two dashes where there is only a long one. Lines indented otherwise are passed over.
    if (!line->starts_with("  -") && !line->starts_with("      --")) continue;
    // The search starts two characters into the name, so the indentation is not taken for the gap.
    // In "  -h, --help" the name starts at 2 and the search at 4, and the single blank after the
    // comma does not end the name.
    const std::size_t gap = line->find("  ", 2 + line->find_first_not_of(' '));
    ASSERT_NE(gap, std::string::npos) << *line;
    named.push_back(line->substr(line->find_first_not_of(' '), gap - line->find_first_not_of(' ')));
    const std::size_t column = line->find_first_not_of(' ', gap);
    if (!description_column) description_column = column;
    EXPECT_EQ(column, *description_column) << *line;
  }
  EXPECT_EQ(named, (std::vector<std::string>{"-h, --help", "--version", "--no-mouse"}));
}

TEST(CommandLineTest, TheAnswersFitAnEightyColumnTerminal) {
  for (std::string_view option : {"--help", "--version"}) {
    for (const std::string& line : Lines(Handle({option}).out)) EXPECT_LE(line.size(), 79u) << option << ": " << line;
  }
}

// GNU's form: the name and version, the copyright with its year, the licence
// and the warranty there is not.
TEST(CommandLineTest, VersionNamesTheCopyrightAndTheLicence) {
  const Outcome outcome = Handle({"--version"});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.err, "");
  const std::vector<std::string> lines = Lines(outcome.out);
  // Stops here on another count, since the checks below index as far as lines[4].
  ASSERT_EQ(lines.size(), 5u) << outcome.out;
  EXPECT_EQ(lines[0], "jotbox " + std::string(kVersion));
  EXPECT_EQ(lines[1], "Copyright (C) 2026 the JOT-BOX authors");
  EXPECT_TRUE(lines[2].starts_with("License MIT: ")) << lines[2];
  EXPECT_EQ(lines[4], "There is NO WARRANTY, to the extent permitted by law.");
}

TEST(CommandLineTest, AnyOtherArgumentIsAUsageErrorOfOneLine) {
  struct Case {
    std::vector<std::string_view> arguments;
    std::string_view shown;
  };
  // The message quotes the first argument, even one that would be valid alone, as in --help with
  // extra. Control bytes and bytes above 0x7f each become one question mark, so the two bytes of
  // \xc3\xa9 give two. The literal after \x9b is split because the hex escape would otherwise
  // swallow the 2.
  const Case cases[] = {
      {{"note1.jbx"}, "'note1.jbx'"},
      {{"-x"}, "'-x'"},
      {{"--help=yes"}, "'--help=yes'"},
      {{"--HELP"}, "'--HELP'"},
      {{"-v"}, "'-v'"},
      {{""}, "''"},
      {{"a", "--help"}, "'a'"},
      {{"--help", "extra"}, "'--help'"},
      {{"--version", "--help"}, "'--version'"},
      {{"\x1b]0;x\a"}, "'?]0;x?'"},
      {{"\x9b"
        "2J\xc3\xa9"},
       "'?2J?"
       "?'"},  // split: no trigraph
  };
  for (const Case& c : cases) {
    const Outcome outcome = Handle(c.arguments);
    EXPECT_EQ(outcome.status, kExitUsage) << c.shown;
    EXPECT_EQ(outcome.out, "") << c.shown;
    EXPECT_NE(outcome.err.find(c.shown), std::string::npos) << outcome.err;
    EXPECT_NE(outcome.err.find("takes no arguments but --no-mouse"), std::string::npos) << outcome.err;
    EXPECT_NE(outcome.err.find("--help"), std::string::npos) << outcome.err;
    // The first newline is also the last byte, so the message is a single, finished line.
    EXPECT_EQ(outcome.err.find('\n'), outcome.err.size() - 1) << outcome.err;
  }
}

TEST(CommandLineTest, TheMouseIsTheProgramsUnlessTheUserSaysNo) {
  struct Case {
    std::vector<std::string_view> arguments;
    const char* jotbox_mouse;
    bool mouse;
  };
  const Case cases[] = {
      {{}, nullptr, true}, {{"--no-mouse"}, nullptr, false}, {{}, "0", false}, {{}, "1", true},
      {{}, "", true},      {{"--no-mouse"}, "1", false},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(Handle(c.arguments).status.has_value()) << "the program runs";
    // ReadRunOptions gets the same arguments that were just shown to let the program run. A null
    // jotbox_mouse stands for an unset variable, and --no-mouse wins even over a value of 1.
    EXPECT_EQ(ReadRunOptions(c.arguments, c.jotbox_mouse).mouse, c.mouse)
        << c.arguments.size() << " " << (c.jotbox_mouse ? c.jotbox_mouse : "(unset)");
  }
  // The option is accepted only on its own: repeated, or with another argument beside it, it is a
  // usage error.
  EXPECT_EQ(Handle({"--no-mouse", "--no-mouse"}).status, kExitUsage);
  EXPECT_EQ(Handle({"--no-mouse", "x"}).status, kExitUsage);
}

TEST(CommandLineTest, MainsArgumentsLeaveOutTheProgramName) {
  const char* argv[] = {"jotbox", "--version", nullptr};
  const std::optional<CommandLineAnswer> answer = AnswerCommandLine(2, argv, kTestSystem);
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(answer->exit_status, 0);
  EXPECT_TRUE(answer->out.starts_with("jotbox " + std::string(kVersion) + "\n")) << answer->out;
  // A count of 1 is the program name alone, which has to behave like an empty argument list.
  const char* alone[] = {"jotbox", nullptr};
  EXPECT_FALSE(AnswerCommandLine(1, alone, kTestSystem).has_value());
}

}  // namespace
}  // namespace jotbox
