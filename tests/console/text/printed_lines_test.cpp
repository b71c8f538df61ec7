/*
 * Checks how PrintedLines cuts a text into lines of 80 characters.
 */
#include <gtest/gtest.h>

#include "console/text/printed_lines.h"

namespace jotbox {
namespace {

TEST(PrintedLinesTest, ALineEndAfterEvery80thCharacterAndAfterTheLast) {
  // 1040 is 13 times 80, so the line end after the last full line opens a 14th, empty one.
  EXPECT_EQ(PrintedLines(std::string(1040, 'x')).size(), 14u);
  EXPECT_EQ(PrintedLines(std::string(1040, 'x')).back(), "");
  EXPECT_EQ(PrintedLines("abc"), (std::vector<std::string>{"abc"}));
  EXPECT_EQ(PrintedLines(""), (std::vector<std::string>{""}));
  EXPECT_EQ(PrintedLines(std::string(85, 'y'))[1], "yyyyy");
}

}  // namespace
}  // namespace jotbox
