/*
 * Builds the notice by trying three wordings in turn, from the fullest to the shortest, each
 * broken into lines for the width at hand. The first whose line count fits the height is returned
 * whole. When none fits, the shortest is cut. Nothing is kept between calls.
 */
#include "host/too_small_message.h"

#include <algorithm>
#include <string_view>

#include "console/device/types.h"

namespace jotbox {

namespace {

std::string SizeText(int columns, int rows) { return std::to_string(columns) + "x" + std::to_string(rows); }

// The texts from the fullest to the shortest; the first whose lines fit is shown.
std::vector<std::string> Wordings(int columns, int rows) {
  const std::string needed = SizeText(kColumns, kRows);
  const std::string now = SizeText(columns, rows);
  std::string full = "JOT-BOX needs a terminal of ";
  full.append(needed).append("; this one is ").append(now).append(". Keys do nothing until it is ");
  full.append(needed).append(" again.");
  std::string short_form = "JOT-BOX needs ";
  short_form.append(needed).append(", this is ").append(now).append(". Keys do nothing until it is ");
  short_form.append(needed).append(".");
  std::string shortest = "Needs ";
  shortest.append(needed).append(", now ").append(now).append("; keys off");
  return {full, short_form, shortest};
}

// The text in lines of at most width characters, broken between words; a
// word longer than a line is broken where the line ends.
std::vector<std::string> Wrap(std::string_view text, std::size_t width) {
  std::vector<std::string> lines;
  std::string line;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(' ', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view word = text.substr(start, end - start);
    start = end + 1;
    // The 1 is the space before the word. At width 20, "JOT-BOX needs a" (15) cannot take
    // "terminal": 15 + 1 + 8 is 24, so a new line begins.
    if (!line.empty() && line.size() + 1 + word.size() <= width) {
      line.append(" ").append(word);
      continue;
    }
    if (!line.empty()) lines.push_back(std::move(line));
    line.clear();
    // Ends only because width is at least 1; at 0 nothing would be removed from the word. The
    // remainder starts a line that later words may join.
    while (word.size() > width) {
      lines.emplace_back(word.substr(0, width));
      word.remove_prefix(width);
    }
    line = std::string(word);
  }
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

}  // namespace

std::vector<std::string> TooSmallMessage(int columns, int rows) {
  // A size of zero or less counts as 1, which Wrap relies on.
  const auto width = static_cast<std::size_t>(std::max(columns, 1));
  const auto height = static_cast<std::size_t>(std::max(rows, 1));
  std::vector<std::string> lines;
  for (const std::string& wording : Wordings(columns, rows)) {
    lines = Wrap(wording, width);
    if (lines.size() <= height) return lines;
  }
  // Here lines holds the shortest wording and is longer than height, so this only drops its end.
  // At 10x2 it wraps to "Needs", "80x25, now", "10x2; keys", "off", and the first two stay.
  lines.resize(height);
  return lines;
}

}  // namespace jotbox
