// How an attribute of video memory looks on a terminal, and the SGR
// parameters that turn one look into another.
#pragma once

#include <cstdint>
#include <string>

#include "console/device/types.h"

namespace jotbox {

// How one attribute looks on the terminal.
struct CellLook {
  std::int8_t foreground = -1;  // ANSI colour 0 to 15; -1 the terminal's own
  std::int8_t background = -1;  // ANSI colour 0 to 7; -1 the terminal's own
  bool bold = false;
  bool underline = false;
  bool blink = false;
  bool reverse = false;
  bool hidden = false;  // shown as a blank whatever the character
  friend bool operator==(const CellLook&, const CellLook&) = default;
};

// In colour, the bright foregrounds are colours 8 to 15 on a terminal of 16
// colours or more, bold on the others; monochrome, attributes look as a
// monochrome adapter shows them.
CellLook LookOf(std::uint8_t attribute, DisplayKind kind, int colour_count);

// The SGR parameters that change one look into another; empty when they
// are the same.
std::string LookChange(const CellLook& from, const CellLook& to);

// Colours only: what a terminal keeps when it blanks a cell.
bool ColoursOnly(const CellLook& look);

}  // namespace jotbox
