// Turns the console's 80x25 cells and cursor into the bytes that bring a
// terminal's screen up to date: only the cells that changed, the shortest
// cursor moves, colour changes relative to the last SGR sent. Pure: it keeps
// what the terminal shows and returns bytes; it writes nothing itself.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "console/types.h"
#include "host/glyph_encoding.h"

namespace jotbox {

// What the terminal can do, as far as drawing is concerned.
struct RenderOptions {
  // Attributes shown as a monochrome adapter shows them: no colours.
  bool monochrome = false;
  // The terminal has colours 8 to 15 for the bright foregrounds; without
  // them bright is shown as bold.
  bool bright_colours = true;
  // Wrap each frame in synchronized-update mode (ignored by terminals that
  // do not know it).
  bool synchronized_update = true;
  std::string hide_cursor = "\x1b[?25l";
  std::string show_cursor = "\x1b[?25h";
  // Cursor shapes; empty when the terminal cannot change the shape.
  std::string underline_cursor = "\x1b[3 q";
  std::string block_cursor = "\x1b[1 q";
  std::string default_cursor = "\x1b[0 q";
  // None: the terminal takes UTF-8. Otherwise seven bits only, lines and
  // blocks from this line-drawing set.
  std::optional<LineDrawingSet> line_drawing;
};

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

CellLook LookOf(std::uint8_t attribute, const RenderOptions& options);

class Renderer {
 public:
  static constexpr int kNeededRows = kRows;
  static constexpr int kNeededColumns = kColumns;

  explicit Renderer(RenderOptions options);

  // The terminal's size; any change repaints the whole screen.
  void SetTerminalSize(int rows, int columns);

  // The terminal's contents and modes are unknown (after a suspend or at
  // start): the next frame repaints everything.
  void Invalidate();

  // The bytes that make the terminal show these cells and this cursor.
  // Empty when the terminal already shows them.
  std::string Render(const VideoMemory& video, const CursorState& cursor);

  // The last frame asked for again, e.g. after a resize; empty before the
  // first frame or when nothing needs drawing.
  std::string RenderAgain();

  // What puts the terminal's drawing state back for the shell: colours reset,
  // cursor shown in its default shape.
  std::string ResetSequence() const;

 private:
  bool TooSmall() const { return rows_ < kNeededRows || columns_ < kNeededColumns; }
  std::string Compose();
  std::string ComposeSizeNotice();
  void DrawCell(std::string& out, int cell_number);
  void PlaceCursor(std::string& out);
  void HideCursor(std::string& out);
  void ApplyShape(std::string& out, bool block);
  void MoveTo(std::string& out, int row, int column);
  // The glyphs of the unchanged cells from one column up to another of a row,
  // when they can be rewritten in the colours in force; empty otherwise.
  std::string RewriteUnchanged(int row, int from_column, int to_column) const;
  void ApplyLook(std::string& out, const CellLook& look);
  void Wrap(std::string& out) const;

  RenderOptions options_;
  GlyphEncoder glyphs_;
  int rows_ = kNeededRows;
  int columns_ = kNeededColumns;

  VideoMemory wanted_{};
  CursorState wanted_cursor_{};
  bool has_wanted_ = false;

  // What the terminal shows, as far as it is known.
  VideoMemory shown_{};
  bool screen_known_ = false;
  bool size_notice_shown_ = false;
  std::optional<CellLook> look_;         // the SGR state in effect
  int at_row_ = 0;                       // cursor position; 0 when unknown
  int at_column_ = 0;
  std::optional<bool> cursor_visible_;
  std::optional<bool> block_shape_;
  bool shape_sent_ = false;
};

}  // namespace jotbox
