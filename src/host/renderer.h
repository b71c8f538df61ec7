// Turns the console's 80x25 cells and cursor into the bytes that bring a
// terminal's screen up to date: only the cells that changed, the shortest
// cursor moves, colour changes relative to the last SGR sent, and the
// terminal's own editing operations where moving what is there is shorter
// than drawing it again. It keeps what the terminal shows and returns bytes;
// it writes nothing itself.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "console/device/types.h"
#include "host/cell_look.h"
#include "host/glyph_encoding.h"
#include "host/terminal_capabilities.h"

namespace jotbox {

class Renderer {
 public:
  static constexpr int kNeededRows = kRows;
  static constexpr int kNeededColumns = kColumns;

  explicit Renderer(TerminalCapabilities terminal, DisplayKind kind = DisplayKind::kColour);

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

  // What puts the terminal's drawing state back for the shell, whatever part
  // of the last frame arrived: colours reset, plain characters, the whole
  // screen as the scroll region, cursor shown in its default shape.
  std::string ResetSequence() const;

 private:
  // What the terminal shows and the state of its drawing, as far as known.
  struct Shown {
    enum class Contents : std::uint8_t { kUnknown, kSizeNotice, kScreen };
    Contents contents = Contents::kUnknown;
    int rows = kNeededRows;  // the terminal's size
    int columns = kNeededColumns;
    VideoMemory cells{};           // what the screen shows, when it shows the screen
    std::optional<CellLook> look;  // the SGR state in effect
    int row = 0;                   // cursor position; 0 when unknown
    int column = 0;
    std::optional<bool> cursor_visible;
    std::optional<bool> block_shape;
    bool shape_sent = false;
    // Plain or line-drawing characters, in seven-bit output.
    GlyphShift shift;
  };
  struct Wanted {
    VideoMemory cells;
    CursorState cursor;
  };
  // The bytes that bring the terminal up to date, and what it shows then.
  struct Frame {
    std::string bytes;
    Shown shown;
  };
  // The editing operations a frame is drawn with.
  struct Edits;
  class Draft;

  // The frame from what the terminal shows to what is wanted: the shortest
  // of the ways of drawing it that fit the change.
  Frame Compose(const Shown& shown, const Wanted& wanted) const;
  // The frame drawn with these edits; none when the terminal lacks one of
  // their operations or they do not fit.
  std::optional<Frame> Drawn(const Shown& shown, const Wanted& wanted, const Edits& edits) const;
  Frame SizeNotice(const Shown& shown, const Wanted& wanted) const;
  std::string Show(Frame frame);

  TerminalCapabilities terminal_;
  GlyphEncoder glyphs_;
  // LookOf for every attribute, on this terminal.
  std::array<CellLook, 256> looks_{};
  Shown shown_;
  std::optional<Wanted> wanted_;
};

}  // namespace jotbox
