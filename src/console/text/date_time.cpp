/*
 * Turns a clock reading into date and time texts, rounding hundredths to the second first and
 * carrying through the calendar before any field is formatted.
 */
#include "console/text/date_time.h"

#include <cstdio>

#include "console/text/text_format.h"

namespace jotbox {

namespace {

// A month outside 1 to 12 counts as 31 days, which keeps the index inside the table. Century years
// are leap only when divisible by 400: 2000 is, 1900 is not.
int DaysInMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 31;
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

// A field of the reading in two digits. A negative one, which no real clock
// gives, keeps its minus sign rather than counting back from 100.
std::string ClockField(int value) {
  const int last_digits = value % 100;
  if (last_digits >= 0) return TwoDigits(last_digits);
  std::string field(1, '-');
  field += std::to_string(-last_digits);
  return field;
}

}  // namespace

DateTime FormatDateTime(const WallTime& time) {
  int second = time.second + (time.hundredths >= 50 ? 1 : 0);
  int minute = time.minute;
  int hour = time.hour;
  int day = time.day;
  int month = time.month;
  int year_number = time.year;
  // Rounding adds at most one second, so a single carry per field is enough: 12-31-1999
  // 23:59:59.50 becomes 01-01-2000 00:00:00.
  if (second >= 60) {
    second -= 60;
    if (++minute >= 60) {
      minute -= 60;
      if (++hour >= 24) {
        hour -= 24;
        if (++day > DaysInMonth(year_number, month)) {
          day = 1;
          if (++month > 12) {
            month = 1;
            ++year_number;
          }
        }
      }
    }
  }
  char year[8];
  // The remainder has at most four digits and a sign, which fits the buffer.
  std::snprintf(year, sizeof year, "%04d", year_number % 10000);
  DateTime result;
  result.date = ClockField(month) + "-" + ClockField(day) + "-" + year;
  result.time = ClockField(hour) + ":" + ClockField(minute) + ":" + ClockField(second);
  return result;
}

}  // namespace jotbox
