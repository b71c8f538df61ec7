/*
 * Cuts a text into pieces of 80 characters.
 */
#include "console/text/printed_lines.h"

namespace jotbox {

std::vector<std::string> PrintedLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (text.size() - at >= 80) {
    lines.emplace_back(text.substr(at, 80));
    at += 80;
  }
  // Added even when empty: 80 characters give a full line and an empty one.
  lines.emplace_back(text.substr(at));
  return lines;
}

}  // namespace jotbox
