/*
 * Formats two-digit fields and trims blanks.
 */
#include "console/text/text_format.h"

#include <cstdio>

namespace jotbox {

std::string TwoDigits(int value) {
  char digits[3];
  // The first remainder may be negative, the second never: -105 gives -5, then 95.
  std::snprintf(digits, sizeof digits, "%02d", ((value % 100) + 100) % 100);
  return digits;
}

// The result points into the caller's text, which must outlive it.
std::string_view WithoutTrailingBlanks(std::string_view text) {
  const std::size_t end = text.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string_view{} : text.substr(0, end + 1);
}

}  // namespace jotbox
