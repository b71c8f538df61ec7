/*
 * Draws a table of texts and maps a clicked cell back to its key from the same positions, so both
 * calls need the same base row.
 */
#include "widgets/drawn_texts.h"

#include <string_view>

namespace jotbox {

void DrawTexts(Console& console, std::span<const DrawnText> texts, int base_row, std::int16_t key_colour,
               std::int16_t text_colour) {
  for (const DrawnText& t : texts) {
    console.PrintAt(t.text, static_cast<std::int16_t>(base_row + t.row), static_cast<std::int16_t>(t.column),
                    t.in_key_colour ? key_colour : text_colour);
  }
}

std::int16_t KeyOfTextAt(std::span<const DrawnText> texts, int base_row, int row, int column) {
  for (const DrawnText& t : texts) {
    const auto length = static_cast<int>(std::string_view(t.text).size());
    // The end column is exclusive: "F1" at column 16 covers 16 and 17, not 18.
    if (row == base_row + t.row && column >= t.column && column < t.column + length) return t.key_code;
  }
  return 0;
}

}  // namespace jotbox
