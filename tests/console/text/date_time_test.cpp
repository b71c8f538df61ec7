/*
 * Checks how FormatDateTime turns a WallTime into a month-day-year date and a 24-hour clock text,
 * with the hundredths rounded into the seconds.
 */
#include <gtest/gtest.h>

#include "console/text/date_time.h"

namespace jotbox {
namespace {

TEST(DateTimeTest, RoundsToTheNearestSecondWithCarry) {
  struct Case {
    WallTime time;
    const char* date;
    const char* clock;
  };
  // The last field is hundredths: 50 rounds up and 49 down. A carry can run on into the year, and
  // 2100 is no leap year, so its February 28 goes to March 1.
  const Case cases[] = {
      {{2026, 12, 21, 16, 59, 7, 50}, "12-21-2026", "16:59:08"},
      {{2026, 12, 21, 16, 59, 7, 49}, "12-21-2026", "16:59:07"},
      {{2003, 1, 5, 0, 59, 59, 99}, "01-05-2003", "01:00:00"},
      {{1999, 7, 31, 23, 59, 59, 50}, "08-01-1999", "00:00:00"},
      {{2026, 12, 31, 23, 59, 59, 99}, "01-01-2027", "00:00:00"},
      {{2024, 2, 28, 23, 59, 59, 50}, "02-29-2024", "00:00:00"},
      {{2100, 2, 28, 23, 59, 59, 50}, "03-01-2100", "00:00:00"},
  };
  for (const Case& c : cases) {
    const DateTime dt = FormatDateTime(c.time);
    EXPECT_EQ(dt.date, c.date);
    EXPECT_EQ(dt.time, c.clock);
  }
}

TEST(DateTimeTest, AFieldOutOfRangeKeepsItsMinusSign) {
  const DateTime dt = FormatDateTime({2026, 1, 1, -3, 7, 0, 0});
  EXPECT_EQ(dt.time, "-3:07:00");
  // Two characters remain of -100, both zeros, so the sign is lost.
  EXPECT_EQ(FormatDateTime({2026, 1, 1, -100, 7, 0, 0}).time, "00:07:00");
  EXPECT_EQ(FormatDateTime({2026, 1, 1, 0, -15, 0, 0}).time, "00:-15:00");
}

}  // namespace
}  // namespace jotbox
