// What the terminal is, from its terminfo entry: how many colours, which
// strings switch its modes, which bytes its keys send.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "console/types.h"
#include "host/key_decoder.h"
#include "host/renderer.h"

namespace jotbox {

struct TerminalCapabilities {
  int colour_count = 0;  // 0 when the terminal has none
  std::string alternate_screen_on;
  std::string alternate_screen_off;
  std::string keypad_transmit_on;
  std::string keypad_transmit_off;
  std::string cursor_hide;
  std::string cursor_show;
  std::string bell_bytes = "\a";
  // Clears the screen and puts the cursor at its top left.
  std::string blank_screen = "\x1b[H\x1b[2J";
  // DECSCUSR strings; empty when the terminal cannot set the cursor shape.
  std::string cursor_underline;
  std::string cursor_block;
  std::string cursor_default;
  // xterm's metaSendsEscape mode, on and off: Alt and a letter then come as
  // ESC and the letter rather than as a character with the high bit set.
  // Empty for other terminals.
  std::string meta_sends_escape_on;
  std::string meta_sends_escape_off;
  std::vector<KeyString> key_strings;
  // acsc, smacs, rmacs and enacs.
  LineDrawingSet line_drawing;
  // The character set, as the locale names it: UTF-8, or one where only
  // seven bits are sent and typed bytes are read one by one.
  bool utf8 = true;
  // How typed bytes are read: the lone-ESC wait, the single-byte set.
  KeyDecoderSettings input;
  CursorMoves cursor_moves;
  EditingOperations editing;
};

struct CursorShapes {
  std::string underline;
  std::string block;
  std::string reset;
};

// The cursor shape strings from the Ss (set shape, one number) and Se (reset)
// capabilities, null when absent. The reset is Se when there is one, else
// Ss with 0; a capability that does not take a number gives nothing.
CursorShapes ReadCursorShapes(const char* set_shape, const char* reset_shape);

// Reads the terminfo entry of a terminal type (TERM when type is null); fd is
// the terminal the entry is for. On failure returns nothing and says why: no
// TERM, an unknown type, no descriptor left to read the database, or a
// terminal that is not ANSI (VT100-compatible), whose cursor moves the
// renderer's output would garble.
std::optional<TerminalCapabilities> LoadTerminalCapabilities(const char* type, int fd, std::string& problem);

// Monochrome when the terminal has fewer than 8 colours, or when the user
// asks for no colour (NO_COLOR set and not empty; pass getenv("NO_COLOR")).
DisplayKind ChooseDisplayKind(const TerminalCapabilities& capabilities, const char* no_color);

RenderOptions RenderOptionsFor(const TerminalCapabilities& capabilities, DisplayKind kind);

}  // namespace jotbox
