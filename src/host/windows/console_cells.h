// The screen as the console's own cells, for a console that takes no VT
// sequences: WriteConsoleOutputW with the PC's text attribute as the
// console's character attribute, bit for bit (blue 1, green 2, red 4,
// intensity 8, the same four shifted for the background). The console has
// no blinking: bit 7 is its background intensity, so a blinking cell shows
// on the bright background, as on a PC whose adapter has blinking turned off.
#pragma once

#include <windows.h>

#include <optional>
#include <vector>

#include "console/device/types.h"

namespace jotbox {

// The console attribute of a text attribute. In colour it is the attribute
// itself; monochrome, the attribute as a monochrome adapter shows it (grey,
// bright, underlined or reversed), in grey and white.
WORD ConsoleAttributeOf(std::uint8_t attribute, DisplayKind kind);

// The console cell of a screen cell: its glyph in UTF-16 and its attribute.
CHAR_INFO ConsoleCellOf(Cell cell, DisplayKind kind);

// A run of changed cells on one row (0-based), first to last column.
struct ChangedSpan {
  int row = 0;
  int first_column = 0;
  int last_column = 0;
  friend bool operator==(const ChangedSpan&, const ChangedSpan&) = default;
};

// What differs between the cells shown and those wanted: on each row, the
// span from its first changed cell to its last; every row when nothing is
// known of what is shown.
std::vector<ChangedSpan> ChangedSpans(const std::optional<VideoMemory>& shown, const VideoMemory& wanted);

// The console cursor's size (percent of the cell) for a cursor of scan lines
// first to last of the 8 of a text cell.
DWORD CursorSizeOf(const CursorState& cursor);

}  // namespace jotbox
