// Texts a screen draws at fixed places, each with the key it names or
// describes, so that the one table both draws them and tells which key a
// click on one of them is.
#pragma once

#include <cstdint>
#include <span>

#include "console/device/console.h"

namespace jotbox {

struct DrawnText {
  const char* text;
  int row;  // from the table's base row
  int column;
  bool in_key_colour;     // a key's label; otherwise a description or a legend
  std::int16_t key_code;  // the key a click on it is; 0 for none
};

// Draws the texts in table order, rows counted from base_row.
void DrawTexts(Console& console, std::span<const DrawnText> texts, int base_row, std::int16_t key_colour,
               std::int16_t text_colour);

// The key of the text that covers the cell (row, column); 0 when none does.
std::int16_t KeyOfTextAt(std::span<const DrawnText> texts, int base_row, int row, int column);

}  // namespace jotbox
