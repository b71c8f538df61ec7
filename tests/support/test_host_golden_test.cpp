// The golden files are rewritten only on JOTBOX_UPDATE_GOLDEN=1; any other
// value compares, so a stray setting cannot turn a difference into a pass.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "support/test_host.h"

namespace jotbox::testing {
namespace {

// Sets JOTBOX_UPDATE_GOLDEN for one test and puts back what was there.
class GoldenSetting {
 public:
  explicit GoldenSetting(const char* value) {
    if (const char* old = std::getenv(kName)) previous_ = old;
    if (value != nullptr) {
      setenv(kName, value, 1);
    } else {
      unsetenv(kName);
    }
  }
  ~GoldenSetting() {
    if (previous_) {
      setenv(kName, previous_->c_str(), 1);
    } else {
      unsetenv(kName);
    }
  }
  GoldenSetting(const GoldenSetting&) = delete;
  GoldenSetting& operator=(const GoldenSetting&) = delete;

 private:
  static constexpr const char* kName = "JOTBOX_UPDATE_GOLDEN";
  std::optional<std::string> previous_;
};

TEST(GoldenSwitchTest, OnlyOneRewrites) {
  struct Case {
    const char* value;
    bool rewrites;
  };
  const Case cases[] = {{nullptr, false}, {"0", false}, {"", false}, {"yes", false}, {"1", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value == nullptr ? "unset" : c.value);
    const GoldenSetting setting(c.value);
    EXPECT_EQ(GoldenUpdateRequested(), c.rewrites);
  }
}

TEST(GoldenSwitchTest, ZeroComparesAndWritesNothing) {
  const GoldenSetting setting("0");
  const std::string name = "no_such_screen.txt";
  const std::filesystem::path path = std::filesystem::path(JOTBOX_GOLDEN_DIR) / name;
  ASSERT_FALSE(std::filesystem::exists(path));
  const std::string result = CompareWithGolden("a screen\n", name);
  const bool written = std::filesystem::remove(path);  // never left in the source tree
  EXPECT_FALSE(written);
  EXPECT_NE(result.find("missing golden file"), std::string::npos) << result;
}

}  // namespace
}  // namespace jotbox::testing
