// The date and the time as the screens show them.
#pragma once

#include <string>

#include "console/device/types.h"

namespace jotbox {

// Date as mm-dd-yyyy and time as hh:mm:ss.
struct DateTime {
  std::string date;
  std::string time;
};

// A clock reading rounded to the nearest second, carrying into the minutes,
// hours and past midnight into the date, so that both name one instant.
DateTime FormatDateTime(const WallTime& time);

}  // namespace jotbox
