/*
 * Translates the program's screen into what the Windows console calls take: cells with attributes,
 * the spans to redraw, and a cursor size. The functions keep no state; the caller passes in what
 * is shown and stores it afterwards. In monochrome the attribute goes through LookOf first, while
 * in colour it passes unchanged.
 */
#include "host/windows/console_cells.h"

#include <algorithm>

#include "console/text/cp437.h"
#include "host/cell_look.h"

namespace jotbox {

namespace {

constexpr WORD kGrey = FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE;
constexpr WORD kGreyBackground = BACKGROUND_RED | BACKGROUND_GREEN | BACKGROUND_BLUE;

WORD MonochromeAttributeOf(std::uint8_t attribute) {
  const CellLook look = LookOf(attribute, DisplayKind::kMonochrome, 16);
  const WORD background = look.reverse ? kGreyBackground : 0;
  WORD foreground = look.reverse ? 0 : kGrey;
  // Must come before the hidden case, which replaces the whole foreground: intensity left in would
  // make the character visible. Reversed and hidden gives 0x07 on 0x70, grey on grey.
  if (look.bold) foreground |= FOREGROUND_INTENSITY;
  // A hidden character is drawn in its background's colour.
  if (look.hidden) foreground = look.reverse ? kGrey : 0;
  WORD console = static_cast<WORD>(foreground | background);
  if (look.underline) console |= COMMON_LVB_UNDERSCORE;
  return console;
}

}  // namespace

WORD ConsoleAttributeOf(std::uint8_t attribute, DisplayKind kind) {
  if (kind == DisplayKind::kColour) return attribute;
  return MonochromeAttributeOf(attribute);
}

CHAR_INFO ConsoleCellOf(Cell cell, DisplayKind kind) {
  CHAR_INFO info{};
  // The code page's control-code glyphs (smileys, arrows) are glyphs here
  // too: the console draws what it is given.
  const char32_t glyph = Cp437ToUnicode(cell.character);
  // A console cell holds one UTF-16 unit, so a glyph that would need a surrogate pair becomes a
  // question mark.
  info.Char.UnicodeChar = glyph <= 0xFFFF ? static_cast<wchar_t>(glyph) : L'?';
  info.Attributes = ConsoleAttributeOf(cell.attribute, kind);
  return info;
}

std::vector<ChangedSpan> ChangedSpans(const std::optional<VideoMemory>& shown, const VideoMemory& wanted) {
  std::vector<ChangedSpan> spans;
  for (int row = 0; row < kRows; ++row) {
    const auto start = wanted.begin() + row * kColumns;
    if (!shown) {
      spans.push_back(ChangedSpan{row, 0, kColumns - 1});
      continue;
    }
    const auto old_start = shown->begin() + row * kColumns;
    int first = -1;
    int last = -1;
    for (int column = 0; column < kColumns; ++column) {
      // Unchanged cells between two changes stay in the span: changes in columns 3 and 10 give one
      // span, 3 to 10. A row without changes leaves first at -1 and adds none.
      if (start[column] == old_start[column]) continue;
      if (first < 0) first = column;
      last = column;
    }
    if (first >= 0) spans.push_back(ChangedSpan{row, first, last});
  }
  return spans;
}

DWORD CursorSizeOf(const CursorState& cursor) {
  const int first = std::min<int>(cursor.first_scan_line, 7);
  const int last = std::clamp<int>(cursor.last_scan_line, first, 7);
  return static_cast<DWORD>(std::max(1, (last - first + 1) * 100 / 8));
}

}  // namespace jotbox
