// Thousands of keys typed ahead: the program works through them or drops
// them as its screens do, stays responsive, and ends cleanly on ESC.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "console/device/program_end.h"
#include "support/file_test_support.h"
#include "support/pty_session.h"

namespace jotbox {
namespace {

using namespace std::chrono_literals;
using testing::JotBoxOptions;
using testing::PtySession;
using testing::TemporaryDirectory;
namespace marks = testing::marks;

constexpr std::size_t kStormKeys = 5000;

// Letters and digits only: none of them is a command of the main screen.
std::string Storm(unsigned seed) {
  std::mt19937 random(seed);
  constexpr std::string_view kKeys = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string keys(kStormKeys, ' ');
  for (char& key : keys) key = kKeys[random() % kKeys.size()];
  return keys;
}

TEST(KeyStormTest, ThousandsOfKeysAheadLeaveTheProgramResponsive) {
  TemporaryDirectory directory;
  PtySession run(JotBoxOptions(directory.path()));
  ASSERT_TRUE(run.ToTitleScreen());

  // On the title screen: the field takes 64 of them and the main screen
  // starts; there the rest are dropped.
  const std::string title_storm = Storm(1);
  run.Type(title_storm);
  ASSERT_TRUE(run.WaitForScreen(marks::kMainScreen)) << run.screen().ScreenText();
  ASSERT_TRUE(run.WaitForScreen(title_storm.substr(20, 10))) << "the message is the first 64 keys";

  // On the main screen: each step reads one and drops the others.
  run.Type(Storm(2));
  run.ReadFor(500ms);
  const std::size_t before = run.output().size();
  run.ReadFor(500ms);
  EXPECT_GT(run.output().size(), before) << "the marquee stopped";

  run.PressEscape();
  ASSERT_TRUE(run.WaitForExit()) << run.screen().ScreenText();
  EXPECT_EQ(testing::ExitStatusOf(run.wait_status()), kExitNormal);
  EXPECT_EQ(testing::ModesText(run.CurrentModes()), testing::ModesText(run.modes_before()));
  EXPECT_FALSE(run.screen().alternate_screen());
}

}  // namespace
}  // namespace jotbox
