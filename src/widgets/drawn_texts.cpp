/*
 * Draws a table of placed texts and maps a clicked cell back to a key, using the same base row for
 * both.
 */
#include "widgets/drawn_texts.h"

#include <string_view>

namespace jotbox {

void DrawTexts(Console& console, std::span<const DrawnText> texts, int base_row, std::int16_t key_colour,
               std::int16_t text_colour) {
  for (const DrawnText& drawn : texts) {
    console.PrintAt(drawn.text, static_cast<std::int16_t>(base_row + drawn.row),
                    static_cast<std::int16_t>(drawn.column), drawn.in_key_colour ? key_colour : text_colour);
  }
}

std::int16_t KeyOfTextAt(std::span<const DrawnText> texts, int base_row, int row, int column) {
  for (const DrawnText& drawn : texts) {
    const auto length = static_cast<int>(std::string_view(drawn.text).size());
    // The end is exclusive: "F1" at column 16 covers 16 and 17. Where texts overlap, the earlier
    // entry wins.
    if (row == base_row + drawn.row && column >= drawn.column && column < drawn.column + length) return drawn.key_code;
  }
  return 0;
}

}  // namespace jotbox
