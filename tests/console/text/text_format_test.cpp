/*
 * Checks two text helpers, one that gives a number's last two digits and one that strips spaces
 * from the end of a text.
 */
#include <gtest/gtest.h>

#include "console/text/text_format.h"

namespace jotbox {
namespace {

TEST(TwoDigitsTest, TheLastTwoDigitsAndNegativesCountBackFrom100) {
  struct Case {
    int value;
    const char* text;
  };
  // Negatives wrap: -1 gives 99, and -1899 leaves -99, which gives 01.
  const Case cases[] = {{0, "00"}, {7, "07"}, {42, "42"}, {2026, "26"}, {-1, "99"}, {-100, "00"}, {-1899, "01"}};
  for (const Case& c : cases) EXPECT_EQ(TwoDigits(c.value), c.text) << c.value;
}

TEST(WithoutTrailingBlanksTest, DropsOnlyTheBlanksAtTheEnd) {
  EXPECT_EQ(WithoutTrailingBlanks("note1.jbx   "), "note1.jbx");
  EXPECT_EQ(WithoutTrailingBlanks(" a b "), " a b");
  EXPECT_EQ(WithoutTrailingBlanks("    "), "");
  EXPECT_EQ(WithoutTrailingBlanks(""), "");
  // A tab is not a blank here, so it stays.
  EXPECT_EQ(WithoutTrailingBlanks("x\t"), "x\t");
}

}  // namespace
}  // namespace jotbox
