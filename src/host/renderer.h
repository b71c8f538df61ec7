// Turns the console's 80x25 cells and cursor into the bytes that bring a
// terminal's screen up to date: only the cells that changed, the shortest
// cursor moves, colour changes relative to the last SGR sent. Pure: it keeps
// what the terminal shows and returns bytes; it writes nothing itself.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "console/types.h"
#include "host/glyph_encoding.h"

namespace jotbox {

// The terminal's own editing operations, from its terminfo entry, with their
// counts filled in; an empty string where the terminal lacks one. With them a
// frame whose change is a shift moves what is there instead of drawing it again.
struct EditingOperations {
  // [n] moves by n cells (1 to kColumns) or lines (1 to kRows); [0] is unused.
  std::vector<std::string> delete_characters;
  std::vector<std::string> insert_characters;
  std::vector<std::string> delete_lines;
  std::vector<std::string> insert_lines;
  // Scroll the scroll region: up, with the cursor on its bottom line; down,
  // with the cursor on its top line.
  std::vector<std::string> scroll_up;
  std::vector<std::string> scroll_down;
  // [top * (kRows + 1) + bottom]: makes lines top to bottom the scroll region.
  std::vector<std::string> scroll_regions;
  // The cells an operation blanks take the background in force (bce);
  // otherwise the terminal's default colours.
  bool background_erase = false;
};

// The cursor moves the terminal's entry lists besides the absolute one
// (cup), which every terminal the program runs on has. Each is sent in its
// ANSI form, a count of 1 left out.
struct CursorMoves {
  bool column = true;                  // hpa: CSI n G
  bool forward = true;                 // cuf: CSI n C
  bool back = true;                    // cub: CSI n D
  bool return_to_first_column = true;  // cr: CR, to the first column
};

// What the terminal can do, as far as drawing is concerned.
struct RenderOptions {
  // Attributes shown as a monochrome adapter shows them: no colours.
  bool monochrome = false;
  // The terminal has colours 8 to 15 for the bright foregrounds; without
  // them bright is shown as bold.
  bool bright_colours = true;
  // Bracket a repaint, a frame that changes more than one row and the size notice in
  // synchronized-update mode (ignored by terminals that do not know it).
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
  CursorMoves moves;
  EditingOperations editing;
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

  // What puts the terminal's drawing state back for the shell, whatever part
  // of the last frame arrived: colours reset, plain characters, the whole
  // screen as the scroll region, cursor shown in its default shape.
  std::string ResetSequence() const;

 private:
  // What the terminal shows and the state of its drawing, as far as known.
  struct Shown {
    VideoMemory cells{};
    // Cells an editing operation of this frame blanked in colours that are
    // not the ones wanted there: they are drawn whatever cells says.
    std::bitset<kCellCount> stale;
    std::optional<CellLook> look;  // the SGR state in effect
    int row = 0;                   // cursor position; 0 when unknown
    int column = 0;
    std::optional<bool> cursor_visible;
    std::optional<bool> block_shape;
    bool shape_sent = false;
    // Plain or line-drawing characters, in seven-bit output.
    GlyphShift shift;
  };
  // Rows whose contents move up (count < 0) or down: wanted rows first to
  // last show what rows first - count to last - count show.
  struct BlockShift {
    int first = 0;
    int last = 0;
    int count = 0;
  };
  enum class BlockEdit { kLines, kLinesAndMend, kRegion };
  // Cells of a row that move left (count < 0) or right: wanted columns first
  // to last show what columns first - count to last - count show. A shift
  // right opens its cells at from.
  struct SegmentShift {
    int row = 0;
    int from = 0;
    int first = 0;
    int last = 0;
    int count = 0;
  };
  enum class SegmentEdit { kNone, kShift, kShiftAndMend };

  bool TooSmall() const { return rows_ < kNeededRows || columns_ < kNeededColumns; }
  std::string Compose();
  std::string ComposeChanges(const std::optional<BlockShift>& block, BlockEdit block_edit, bool shift_segments);
  std::string ComposeSizeNotice();
  void DrawRow(std::string& out, int row, bool shift_segments);
  void DrawRowChanges(std::string& out, int row);
  void DrawCell(std::string& out, int cell_number);
  // The glyph a cell shows; the one place a character becomes bytes.
  void AppendGlyph(std::string& out, const Cell& cell, const CellLook& look);
  bool Differs(int cell_number) const;
  // No cell of the row differs from what is wanted (a quick check; false may
  // still mean the row is shown).
  bool RowShown(int row) const;
  void PlaceCursor(std::string& out);
  void HideCursor(std::string& out);
  void ApplyShape(std::string& out, bool block);
  void MoveTo(std::string& out, int row, int column);
  // The glyphs of the unchanged cells from one column up to another of a row,
  // when they can be rewritten in the colours in force; empty otherwise.
  std::string RewriteUnchanged(int row, int from_column, int to_column) const;
  void ApplyLook(std::string& out, const CellLook& look);
  // Puts out between the synchronized-update marks, unless the options turn
  // them off or out is empty.
  void BracketUpdate(std::string& out) const;

  // Editing operations: they send their bytes and move shown_'s cells as the
  // terminal moves its own.
  std::optional<BlockShift> FindBlockShift() const;
  bool CanEdit(const BlockShift& shift, BlockEdit edit) const;
  void EditBlock(std::string& out, const BlockShift& shift, BlockEdit edit);
  std::optional<SegmentShift> FindSegmentShift(int row) const;
  bool CanEdit(const SegmentShift& shift, SegmentEdit edit) const;
  SegmentEdit CheapestSegmentEdit(const SegmentShift& shift);
  void EditSegment(std::string& out, const SegmentShift& shift, SegmentEdit edit);
  void InsertCharacters(std::string& out, int row, int column, int count);
  void DeleteCharacters(std::string& out, int row, int column, int count);
  void InsertLines(std::string& out, int row, int count);
  void DeleteLines(std::string& out, int row, int count);
  void ScrollRegion(std::string& out, int top, int bottom, int count);
  // Moves rows first..last of shown_ by count lines, blanking the rows left open.
  void MoveRows(int first, int last, int count);
  void MoveCells(int row, int first, int last, int count);
  void Blank(int cell_number);
  // Sets the colours that the lines opened from a cell on will be blanked in.
  void PrepareBlanks(std::string& out, int cell_number);
  // The colours the terminal blanks cells in now; nothing when not known.
  std::optional<CellLook> BlankLook() const;
  // The look of a wanted cell that shows a blank; nothing for a glyph.
  std::optional<CellLook> WantedBlank(int cell_number) const;
  void Touch(int row);
  const EditingOperations& editing() const { return options_.editing; }

  RenderOptions options_;
  GlyphEncoder glyphs_;
  // LookOf for every attribute, under options_.
  std::array<CellLook, 256> looks_{};
  int rows_ = kNeededRows;
  int columns_ = kNeededColumns;

  VideoMemory wanted_{};
  CursorState wanted_cursor_{};
  bool has_wanted_ = false;

  Shown shown_;
  bool screen_known_ = false;
  bool size_notice_shown_ = false;
  // Rows the frame being composed changes.
  int first_row_ = 0;
  int last_row_ = 0;
};

}  // namespace jotbox
