// Small text shapes shared by the screens and the file listing.
#pragma once

#include <string>
#include <string_view>

namespace jotbox {

// The last two decimal digits, 00 to 99; a negative value counts back from
// 100 (-1 gives 99), so that the result always fills two columns.
std::string TwoDigits(int value);

// The text without the blanks at its end (all of it when it is only blanks).
std::string_view WithoutTrailingBlanks(std::string_view text);

}  // namespace jotbox
