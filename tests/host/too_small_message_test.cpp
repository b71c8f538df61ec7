/*
 * Checks the notice shown when the terminal is below 80x25: its exact wording and line breaks at
 * several sizes, and that it never exceeds the rows and columns it was given.
 */
#include "host/too_small_message.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace jotbox {
namespace {

struct SizeCase {
  int columns;
  int rows;
  std::vector<std::string> lines;
};

class TooSmallMessageTest : public ::testing::TestWithParam<SizeCase> {};

TEST_P(TooSmallMessageTest, FitsAndSaysTheSizesAndThatKeysDoNothing) {
  const SizeCase& size = GetParam();
  const std::vector<std::string> lines = TooSmallMessage(size.columns, size.rows);
  EXPECT_EQ(lines, size.lines);
  // These limits hold apart from the expected text, so a wrong expectation in the table cannot
  // hide an overflow. Bytes equal columns here because the text is ASCII.
  EXPECT_LE(lines.size(), static_cast<std::size_t>(size.rows));
  for (const std::string& line : lines) EXPECT_LE(line.size(), static_cast<std::size_t>(size.columns)) << line;
}

// Lines break between words: at 60 columns the first line is 58 long with "Keys", and " do" would
// make it 61. At 4x1 even a word is cut.
INSTANTIATE_TEST_SUITE_P(
    Sizes, TooSmallMessageTest,
    ::testing::Values(
        SizeCase{79,
                 25,
                 {"JOT-BOX needs a terminal of 80x25; this one is 79x25. Keys do nothing until it", "is 80x25 again."}},
        SizeCase{60,
                 20,
                 {"JOT-BOX needs a terminal of 80x25; this one is 60x20. Keys", "do nothing until it is 80x25 again."}},
        SizeCase{30,
                 8,
                 {"JOT-BOX needs a terminal of", "80x25; this one is 30x8. Keys", "do nothing until it is 80x25",
                  "again."}},
        // The full text would take six lines: the short one fits.
        SizeCase{20, 5, {"JOT-BOX needs 80x25,", "this is 20x5. Keys", "do nothing until it", "is 80x25."}},
        SizeCase{80, 1, {"JOT-BOX needs 80x25, this is 80x1. Keys do nothing until it is 80x25."}},
        // Below 20x5 it is cut to fit.
        SizeCase{12, 2, {"Needs 80x25,", "now 12x2;"}}, SizeCase{4, 1, {"Need"}}),
    [](const ::testing::TestParamInfo<SizeCase>& info) {
      // Test names may not contain punctuation or spaces, and must differ, so no size can be
      // listed twice.
      return std::to_string(info.param.columns) + "x" + std::to_string(info.param.rows);
    });

}  // namespace
}  // namespace jotbox
