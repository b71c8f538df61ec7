#include "console/files/dir_search.h"

#include <algorithm>

#include "console/text/ascii.h"
#include "console/text/text_format.h"

namespace jotbox {

namespace {

constexpr std::int64_t kLargestShownSize = 99'999'999;

struct NameParts {
  std::string_view base;
  std::string_view extension;
};

// The base name and extension: the extension follows the last dot. A dot
// file such as .a.jbx has the base .a and the extension jbx.
NameParts SplitName(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return {name, {}};
  return {name.substr(0, dot), name.substr(dot + 1)};
}

// One field as an 8.3 file system compares it: both sides padded with blanks,
// `?` matching any character or a blank, `*` the rest of the field.
bool FieldMatches(std::string_view pattern, std::string_view field) {
  const std::size_t width = std::max(pattern.size(), field.size());
  for (std::size_t index = 0; index < width; ++index) {
    const char wanted = index < pattern.size() ? pattern[index] : ' ';
    if (wanted == '*') return true;
    if (wanted == '?') continue;
    const char found = index < field.size() ? field[index] : ' ';
    if (AsciiUpper(wanted) != AsciiUpper(found)) return false;
  }
  return true;
}

std::string_view WithoutLeadingZeros(std::string_view digits) {
  while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
  return digits;
}

std::size_t DigitRunEnd(std::string_view text, std::size_t from) {
  while (from < text.size() && IsAsciiDigit(text[from])) ++from;
  return from;
}

// Negative, zero or positive as left comes before, with or after right.
int NaturalCompare(std::string_view left, std::string_view right) {
  std::size_t left_at = 0;
  std::size_t right_at = 0;
  while (left_at < left.size() && right_at < right.size()) {
    if (IsAsciiDigit(left[left_at]) && IsAsciiDigit(right[right_at])) {
      const std::size_t left_end = DigitRunEnd(left, left_at);
      const std::size_t right_end = DigitRunEnd(right, right_at);
      const std::string_view left_number = WithoutLeadingZeros(left.substr(left_at, left_end - left_at));
      const std::string_view right_number = WithoutLeadingZeros(right.substr(right_at, right_end - right_at));
      if (left_number.size() != right_number.size()) return left_number.size() < right_number.size() ? -1 : 1;
      if (const int order = left_number.compare(right_number); order != 0) return order;
      left_at = left_end;
      right_at = right_end;
      continue;
    }
    const auto left_char = static_cast<unsigned char>(AsciiUpper(left[left_at]));
    const auto right_char = static_cast<unsigned char>(AsciiUpper(right[right_at]));
    if (left_char != right_char) return left_char < right_char ? -1 : 1;
    ++left_at;
    ++right_at;
  }
  if (left_at < left.size()) return 1;
  if (right_at < right.size()) return -1;
  return 0;
}

int LastTwoDigits(std::int64_t value) { return static_cast<int>(value % 100); }

std::string SizeText(std::int64_t size) {
  if (size > kLargestShownSize) return "********";
  return std::to_string(std::max<std::int64_t>(size, 0));
}

}  // namespace

// --- Matching and order --------------------------------------------------------------

bool MatchesSpecification(std::string_view pattern, std::string_view name) {
  const NameParts wanted = SplitName(pattern);
  const NameParts found = SplitName(name);
  return FieldMatches(wanted.base, found.base) && FieldMatches(wanted.extension, found.extension);
}

bool NaturalLess(std::string_view left, std::string_view right) {
  const int order = NaturalCompare(left, right);
  return order != 0 ? order < 0 : left < right;
}

// --- Listing text ----------------------------------------------------------------------

std::string DirEntryText(std::string_view name, std::int64_t size, const struct tm& modified) {
  std::string text(kEntryWidth, ' ');
  const std::string_view shown_name = name.substr(0, kMaxFoundNameLength);
  text.replace(0, shown_name.size(), shown_name);
  const std::string size_text = SizeText(size);
  text.replace(21 - size_text.size(), size_text.size(), size_text);
  // Taken 64-bit: the system's year of a file dated far ahead may be the
  // largest int, and the sum would not fit.
  const std::string date = TwoDigits(LastTwoDigits(std::int64_t{modified.tm_mon} + 1)) + "-" +
                           TwoDigits(modified.tm_mday) + "-" +
                           TwoDigits(LastTwoDigits(std::int64_t{modified.tm_year} + 1900));
  text.replace(22, date.size(), date);
  const int hour = modified.tm_hour;
  const int clock_hour = hour % 12 == 0 ? 12 : hour % 12;
  const std::string time = TwoDigits(clock_hour) + ":" + TwoDigits(modified.tm_min);
  text.replace(31, time.size(), time);
  text[36] = hour < 12 ? 'a' : 'p';
  return text;
}

}  // namespace jotbox
