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
  for (std::size_t i = 0; i < width; ++i) {
    const char p = i < pattern.size() ? pattern[i] : ' ';
    if (p == '*') return true;
    if (p == '?') continue;
    const char f = i < field.size() ? field[i] : ' ';
    if (AsciiUpper(p) != AsciiUpper(f)) return false;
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

// Negative, zero or positive as a comes before, with or after b.
int NaturalCompare(std::string_view a, std::string_view b) {
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() && j < b.size()) {
    if (IsAsciiDigit(a[i]) && IsAsciiDigit(b[j])) {
      const std::size_t a_end = DigitRunEnd(a, i);
      const std::size_t b_end = DigitRunEnd(b, j);
      const std::string_view a_number = WithoutLeadingZeros(a.substr(i, a_end - i));
      const std::string_view b_number = WithoutLeadingZeros(b.substr(j, b_end - j));
      if (a_number.size() != b_number.size()) return a_number.size() < b_number.size() ? -1 : 1;
      if (const int order = a_number.compare(b_number); order != 0) return order;
      i = a_end;
      j = b_end;
      continue;
    }
    const auto a_char = static_cast<unsigned char>(AsciiUpper(a[i]));
    const auto b_char = static_cast<unsigned char>(AsciiUpper(b[j]));
    if (a_char != b_char) return a_char < b_char ? -1 : 1;
    ++i;
    ++j;
  }
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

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

bool NaturalLess(std::string_view a, std::string_view b) {
  const int order = NaturalCompare(a, b);
  return order != 0 ? order < 0 : a < b;
}

// --- Listing text ----------------------------------------------------------------------

std::string DirEntryText(std::string_view name, std::int64_t size, const struct tm& modified) {
  std::string text(kEntryWidth, ' ');
  const std::string_view shown_name = name.substr(0, kMaxFoundNameLength);
  text.replace(0, shown_name.size(), shown_name);
  const std::string size_text = SizeText(size);
  text.replace(21 - size_text.size(), size_text.size(), size_text);
  const std::string date =
      TwoDigits(modified.tm_mon + 1) + "-" + TwoDigits(modified.tm_mday) + "-" + TwoDigits(modified.tm_year + 1900);
  text.replace(22, date.size(), date);
  const int hour = modified.tm_hour;
  const int clock_hour = hour % 12 == 0 ? 12 : hour % 12;
  const std::string time = TwoDigits(clock_hour) + ":" + TwoDigits(modified.tm_min);
  text.replace(31, time.size(), time);
  text[36] = hour < 12 ? 'a' : 'p';
  return text;
}

}  // namespace jotbox
