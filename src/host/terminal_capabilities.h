// What the terminal is, from its terminfo entry: how many colours, the
// strings that switch its modes and edit its screen, which bytes its keys send.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/device/types.h"
#include "host/glyph_encoding.h"
#include "host/key_decoder.h"

namespace jotbox {

// A string capability the program sends, by its terminfo name, and what a
// terminal whose entry lacks it gets instead (nothing, mostly).
struct StringCapability {
  const char* name;
  const char* fallback = "";
};

// Every string capability the program uses: a name here is read from the
// entry, kept, and can be sent; asking for a name that is not here does not
// compile. Parameterised ones keep their terminfo parameters (%p1 ...) and
// are formatted when they are sent.
// clang-format off
inline constexpr StringCapability kStringCapabilities[] = {
    {"smcup"}, {"rmcup"},                       // into and out of the alternate screen
    {"smkx"}, {"rmkx"},                         // keypad keys send their own sequences, and back
    {"civis"}, {"cnorm"},                       // cursor hidden, shown
    {"bel", "\a"},                              // the bell
    {"clear", "\x1b[H\x1b[2J"},                 // blank screen, cursor top left
    {"Ss"}, {"Se"},                             // cursor shape (a DECSCUSR number), its reset
    {"acsc"}, {"smacs"}, {"rmacs"}, {"enacs"},  // line-drawing set: its letters, in, out, enable
    {"dch1"}, {"dch"},                          // delete one, n characters
    {"ich1"}, {"ich"},                          // insert one, n blank characters
    {"dl1"}, {"dl"},                            // delete one, n lines
    {"il1"}, {"il"},                            // insert one, n blank lines
    {"ind"}, {"indn"},                          // scroll up one, n lines (cursor on the region's bottom)
    {"ri"}, {"rin"},                            // scroll down one, n lines (cursor on the region's top)
    {"csr"},                                    // scroll region: lines top to bottom, counted from 0
};
// clang-format on

// The name of a string capability of kStringCapabilities, checked when compiled.
class Capability {
 public:
  // Implicit: a capability is written as its name, terminal["civis"].
  consteval Capability(const char* name) : index_(IndexOf(name)) {}
  constexpr std::size_t index() const { return index_; }

 private:
  static consteval std::size_t IndexOf(std::string_view name) {
    for (std::size_t index = 0; index < std::size(kStringCapabilities); ++index) {
      if (name == kStringCapabilities[index].name) return index;
    }
    throw "not a name of kStringCapabilities";
  }
  std::size_t index_;
};

// The cursor moves the renderer sends in their ANSI form, a count of 1 left
// out, where the entry lists them as that; the absolute one (cup), which
// every terminal the program runs on has, besides.
struct CursorMoves {
  bool column = true;                  // hpa: CSI n G
  bool forward = true;                 // cuf: CSI n C
  bool back = true;                    // cub: CSI n D
  bool return_to_first_column = true;  // cr: CR, to the first column
};

// What the terminal can do and how the program talks to it: the one
// description that the terminal host and the renderer both go by.
struct TerminalCapabilities {
  // The strings of kStringCapabilities, padding dropped; empty where the
  // entry has none (or the fallback).
  std::array<std::string, std::size(kStringCapabilities)> strings;
  const std::string& operator[](Capability capability) const { return strings[capability.index()]; }
  std::string& operator[](Capability capability) { return strings[capability.index()]; }

  int colour_count = 0;  // 0 when the terminal has none
  // bce: the cells an editing operation blanks take the background in force;
  // otherwise the terminal's default colours.
  bool background_erase = false;
  CursorMoves cursor_moves;
  // xterm's metaSendsEscape mode, on and off: Alt and a letter then come as
  // ESC and the letter rather than as a character with the high bit set.
  // Empty for other terminals.
  std::string meta_sends_escape_on;
  std::string meta_sends_escape_off;
  std::vector<KeyString> key_strings;
  // The character set, as the locale names it: UTF-8, or one where only
  // seven bits are sent (lines from the line-drawing set) and typed bytes
  // are read one by one.
  bool utf8 = true;
  // How typed bytes are read: the lone-ESC wait, the single-byte set.
  KeyDecoderSettings input;
  // Bracket a repaint, a frame that changes more than one row and the size
  // notice in synchronized-update mode (ignored by terminals that do not know it).
  bool synchronized_update = true;
};

// A parameterised capability with its numbers filled in, padding dropped;
// empty when there is none or when it would take a parameter as a string.
std::string Formatted(const std::string& capability, int first, int second = 0);

// What moves the cursor or the text by count: the shorter of the one-step
// capability sent count times and the counted one; empty when the terminal
// has neither.
std::string CountedOperation(const TerminalCapabilities& terminal, Capability one_step, Capability counted, int count);

// DECSCUSR's numbers, as Ss takes them: 1 a blinking block, 3 a blinking
// underline, 0 the terminal's default.
enum class CursorShape { kDefault = 0, kBlock = 1, kUnderline = 3 };

// The string that sets a cursor shape; empty when the terminal cannot. The
// default is the terminal's own (Ss with 0); Se, which in some entries names
// a fixed shape instead, serves only without Ss.
std::string CursorShapeString(const TerminalCapabilities& terminal, CursorShape shape);

// None where the terminal takes UTF-8; otherwise seven bits only, lines and
// blocks from the entry's line-drawing set.
std::optional<LineDrawingSet> LineDrawingOf(const TerminalCapabilities& terminal);

// Reads the terminfo entry of a terminal type (TERM when type is null); fd is
// the terminal the entry is for. On failure returns nothing and says why: no
// TERM, an unknown type, no descriptor left to read the database, or a
// terminal that is not ANSI (VT100-compatible), whose cursor moves the
// renderer's output would garble.
std::optional<TerminalCapabilities> LoadTerminalCapabilities(const char* type, int fd, std::string& problem);

// Monochrome when the terminal has fewer than 8 colours, or when the user
// asks for no colour (NO_COLOR set and not empty; pass getenv("NO_COLOR")).
DisplayKind ChooseDisplayKind(const TerminalCapabilities& capabilities, const char* no_color);

}  // namespace jotbox
