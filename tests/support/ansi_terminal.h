// A terminal described by hand for the renderer's tests and benchmarks: an
// xterm-like ANSI terminal of 256 colours that hides and shows the cursor and
// sets its shape, and has no editing operations unless given some.
#pragma once

#include "host/terminal_capabilities.h"

namespace jotbox::testing {

// The terminal's editing operations: inserting and deleting characters and
// lines, scrolling and setting the scroll region.
inline constexpr Capability kEditingOperations[] = {"dch1", "dch", "ich1", "ich", "dl1", "dl", "il1",
                                                    "il",   "ind", "indn", "ri",  "rin", "csr"};

inline TerminalCapabilities AnsiTerminal() {
  TerminalCapabilities terminal;
  terminal.colour_count = 256;
  terminal["civis"] = "\x1b[?25l";
  terminal["cnorm"] = "\x1b[?25h";
  terminal["Ss"] = "\x1b[%p1%d q";
  return terminal;
}

// A locale without UTF-8: seven bits, lines from this set.
inline void UseSevenBits(TerminalCapabilities& terminal, const LineDrawingSet& line_drawing) {
  terminal.utf8 = false;
  terminal["acsc"] = line_drawing.pairs;
  terminal["smacs"] = line_drawing.on;
  terminal["rmacs"] = line_drawing.off;
  terminal["enacs"] = line_drawing.enable;
}

// The terminal without its editing operations, background colour erase
// included: every change drawn cell by cell.
inline void RemoveEditingOperations(TerminalCapabilities& terminal) {
  for (const Capability operation : kEditingOperations) terminal[operation].clear();
  terminal.background_erase = false;
}

// Gives a terminal the editing operations of another, background colour
// erase included.
inline void CopyEditingOperations(const TerminalCapabilities& from, TerminalCapabilities& to) {
  for (const Capability operation : kEditingOperations) to[operation] = from[operation];
  to.background_erase = from.background_erase;
}

}  // namespace jotbox::testing
