#include "host/printer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace jotbox {
namespace {

namespace fs = std::filesystem;

// A directory of stand-in spoolers, first on PATH for the duration of a test.
class PrinterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "jotbox-printer.XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    directory_ = pattern;
    const char* path = std::getenv("PATH");
    old_path_ = path != nullptr ? path : "";
    setenv("PATH", (directory_.string() + ":" + old_path_).c_str(), 1);
  }
  void TearDown() override {
    setenv("PATH", old_path_.c_str(), 1);
    fs::remove_all(directory_);
  }

  // A stand-in lp: a script with the given body.
  void InstallLp(const std::string& body, const std::string& name = "lp") {
    const fs::path script = directory_ / name;
    std::ofstream(script) << "#!/bin/sh\n" << body << "\n";
    chmod(script.c_str(), 0755);
  }

  std::string Read(const std::string& name) const {
    std::ifstream in(directory_ / name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::string Here(const std::string& name) const { return (directory_ / name).string(); }

  fs::path directory_;
  std::string old_path_;
};

TEST_F(PrinterTest, TheJobGoesToLpAsUtf8LinesWithFramesAsFrames) {
  InstallLp("printf '%s\\n' \"$@\" > '" + Here("args") + "'; cat > '" + Here("job") + "'");
  const std::vector<std::string> lines = {"Hello", "\xda\xc4\xbf \x82t\x82", ""};
  EXPECT_EQ(Printer().Print(lines), "");
  EXPECT_EQ(Read("job"), "Hello\n┌─┐ été\n\n");
  EXPECT_EQ(Read("args"), "-s\n");
}

TEST_F(PrinterTest, ShellCharactersInTheJobAreJustText) {
  InstallLp("cat > '" + Here("job") + "'");
  const std::vector<std::string> lines = {"$(touch " + Here("pwned") + "); `id` | ;"};
  EXPECT_EQ(Printer().Print(lines), "");
  EXPECT_EQ(Read("job"), lines[0] + "\n");
  EXPECT_FALSE(fs::exists(directory_ / "pwned"));
}

TEST_F(PrinterTest, EachCallIsOneJob) {
  InstallLp("cat > /dev/null; echo job >> '" + Here("jobs") + "'");
  const std::vector<std::string> lines = {"a", "b"};
  Printer printer;
  EXPECT_EQ(printer.Print(lines), "");
  EXPECT_EQ(printer.Print(lines), "");
  EXPECT_EQ(Read("jobs"), "job\njob\n");
}

TEST_F(PrinterTest, ARefusedJobIsAFailureNamingIt) {
  InstallLp("cat > /dev/null; echo 'lp: Error - no default destination available.' >&2; exit 1");
  const std::vector<std::string> lines = {"x"};
  EXPECT_EQ(Printer().Print(lines), "lp exited with status 1: lp: Error - no default destination available.");
}

TEST_F(PrinterTest, AMissingLpIsAFailure) {
  setenv("PATH", directory_.c_str(), 1);
  const std::vector<std::string> lines = {"x"};
  EXPECT_EQ(Printer().Print(lines), "lp not found");
  EXPECT_EQ(Printer({"no-such-spooler"}).Print(lines), "no-such-spooler not found");
}

TEST_F(PrinterTest, ALpThatStopsReadingIsAFailureNotACrash) {
  InstallLp("exit 0");
  const std::vector<std::string> lines(5000, std::string(80, 'x'));  // more than a pipe holds
  EXPECT_EQ(Printer().Print(lines), "lp did not read the whole job");
}

TEST_F(PrinterTest, ALpEndedByASignalIsAFailure) {
  InstallLp("kill -9 $$");
  const std::vector<std::string> lines = {"x"};
  EXPECT_EQ(Printer().Print(lines), "lp was ended by signal 9");
}

}  // namespace
}  // namespace jotbox
