/*
 * Draws the program's name inside a single-line frame through the console's output primitives.
 */
#include "console/device/boxes.h"

#include <string_view>

#include "console/device/console.h"

namespace jotbox {

namespace {

constexpr std::string_view kTitle = " JOT-BOX ";

}  // namespace

void DrawTitleBox(Console& console, std::int16_t top, std::int16_t left, std::int16_t box_attribute,
                  std::int16_t title_attribute) {
  // The title's 9 characters fill columns left + 1 to left + 9, between the walls at left and left
  // + 10.
  console.DrawBox(top, left, static_cast<std::int16_t>(top + 2), static_cast<std::int16_t>(left + 10), kSingleLine,
                  box_attribute);
  console.PrintAt(kTitle, static_cast<std::int16_t>(top + 1), static_cast<std::int16_t>(left + 1), title_attribute);
}

}  // namespace jotbox
