// Box styles and the title box the screens share.
#pragma once

#include <cstdint>

#include "console/device/types.h"

namespace jotbox {

class Console;

// The styles of DrawBox; any other low byte draws the whole frame in that character.
constexpr std::int16_t kSingleLine = 1;
constexpr std::int16_t kDoubleLine = 2;

// The six code page 437 characters of a frame.
struct BoxCharacters {
  std::uint8_t horizontal, vertical, top_left, top_right, bottom_left, bottom_right;
};

// The frame characters of a style, chosen by its low byte.
constexpr BoxCharacters BoxStyle(std::int16_t style) {
  switch (LowByte(style)) {
    case 1: return {196, 179, 218, 191, 192, 217};
    case 2: return {205, 186, 201, 187, 200, 188};
    case 3: return {205, 179, 213, 184, 212, 190};
    case 4: return {196, 186, 214, 183, 211, 189};
    default: {
      const std::uint8_t character = LowByte(style);
      return {character, character, character, character, character, character};
    }
  }
}

// The program's name in a single-line box of 3 rows and 11 columns from (top, left).
void DrawTitleBox(Console& console, std::int16_t top, std::int16_t left, std::int16_t box_attribute,
                  std::int16_t title_attribute);

}  // namespace jotbox
