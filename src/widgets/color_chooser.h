// The colour chooser: a chart of the 128 attributes without the blink bit,
// each shown as its own number in its own colours, with a marker that the
// cursor keys move. The chart's top-left corner is at the cursor.
#pragma once

#include <cstdint>

#include "console/device/console.h"

namespace jotbox {

// Attr: low byte is the starting attribute (blink bit ignored); after ENTER it
// holds the chosen one, after ESC it is unchanged.
// FrameAttr: low byte is the attribute of the frame and shade cells.
// Mode: low byte 255 draws the chart only and returns at once; otherwise the
// user chooses, and the low byte becomes 0 after ENTER and 2 after ESC.
// Only low bytes are read and written; high bytes are kept.
void ChooseColor(Console& console, std::int16_t& Attr, std::int16_t FrameAttr, std::int16_t& Mode);

}  // namespace jotbox
