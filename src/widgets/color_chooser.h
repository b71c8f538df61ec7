// The colour chooser: a chart of the 128 attributes without the blink bit,
// each shown as its own number in its own colours, with a marker that the
// cursor keys move. The chart's top-left corner is at the cursor.
#pragma once

#include <cstdint>

#include "console/device/console.h"

namespace jotbox {

// The low byte of ChooseColor's Mode.
enum class ChooseColorMode : std::uint8_t {
  kChosen = 0,     // out: ENTER took the marked attribute
  kCancelled = 2,  // out: ESC kept the old one
  // in: draw the chart and return at once. Not reached: the shell's
  // ChooserMode only ever holds what the chooser left, 0 or 2.
  kDrawOnly = 255,
};

// Attr: low byte is the starting attribute (blink bit ignored); after ENTER it
// holds the chosen one, after ESC it is unchanged.
// FrameAttr: low byte is the attribute of the frame and shade cells.
// Mode: low byte 255 draws the chart only and returns at once; otherwise the
// user chooses, and the low byte becomes 0 after ENTER and 2 after ESC.
// Only low bytes are read and written; high bytes are kept.
//
// The key that chose the chooser on the main screen (F1 or F2) still waits
// when it starts: it is read as a move that does nothing.
void ChooseColor(Console& console, std::int16_t& Attr, std::int16_t FrameAttr, std::int16_t& Mode);

}  // namespace jotbox
