// The renderer's working parts, shared by the files that compose a frame
// (renderer.cpp) and edit the terminal's screen (renderer_edits.cpp); no
// other file includes it.
#pragma once

#include <bitset>
#include <optional>
#include <string>

#include "host/renderer.h"

namespace jotbox {

// Makes lines top to bottom the scroll region; empty when the terminal has none.
std::string ScrollRegionString(const TerminalCapabilities& terminal, int top, int bottom);

// Whether the terminal can insert or delete characters.
bool ShiftsCharacters(const TerminalCapabilities& terminal);

// Rows whose contents move up (count < 0) or down: wanted rows first to
// last show what rows first - count to last - count show.
struct BlockShift {
  int first = 0;
  int last = 0;
  int count = 0;
};

// Inserted or deleted lines (kLines), the same with the lines pushed off
// the bottom put back (kLinesAndMend), or a scroll region scrolled.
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

// Inserted or deleted characters, alone or with the cells pushed off the
// end of the row put back.
enum class SegmentEdit { kShift, kShiftAndMend };

// The shift of rows that brings the most changed rows into place; none when
// it would place fewer than two.
std::optional<BlockShift> FindBlockShift(const VideoMemory& shown, const VideoMemory& wanted);

struct Renderer::Edits {
  // Segments of rows that moved sideways, shifted by inserting and deleting characters.
  bool shift_segments = false;
  // Rows that moved up or down, moved by this edit.
  std::optional<BlockShift> block;
  BlockEdit block_edit = BlockEdit::kLines;
};

// A frame being drawn: the bytes so far and what the terminal shows once it
// has them. A copy goes on from the same point another way.
class Renderer::Draft {
 public:
  Draft(const Renderer& renderer, const Shown& shown, const Wanted& wanted)
      : renderer_(&renderer), wanted_(&wanted), shown_(shown) {}

  void HideCursor();
  void ClearScreen();
  void ShowSizeNotice();
  // False when the terminal lacks an operation the edit needs, or it does not fit.
  bool EditBlock(const BlockShift& shift, BlockEdit edit);
  void DrawRow(int row, bool shift_segments);
  // Leaves the line-drawing set, so that what comes next gets plain characters.
  void ShiftOut() { renderer_->glyphs_.ShiftOut(out_, shown_.shift); }
  void PlaceCursor();
  Frame Finish(Shown::Contents contents) &&;

 private:
  const TerminalCapabilities& terminal() const { return renderer_->terminal_; }
  const Cell& WantedCell(int cell_number) const { return wanted_->cells[static_cast<std::size_t>(cell_number)]; }
  const CellLook& Look(const Cell& cell) const { return renderer_->looks_[cell.attribute]; }
  // The same point with no bytes yet, to try a way on from.
  Draft Branch() const;
  // The bytes a branch added, after these, and the state it reached.
  void Append(Draft&& branch);

  void DrawRowChanges(int row);
  // The row drawn the cheapest way of those that fit its shift: after the
  // editing operation that moves its cells, or cell by cell.
  Draft CheapestRow(const SegmentShift& shift) const;
  void DrawCell(int cell_number);
  bool Differs(int cell_number) const;
  // No cell of the row differs from what is wanted (a quick check; false may
  // still mean the row is shown).
  bool RowShown(int row) const;
  int DifferingCells(int row) const;
  void ApplyShape(bool block);
  void MoveTo(int row, int column);
  // The glyphs of the unchanged cells from one column up to another of a row,
  // when they can be rewritten in the colours in force; empty otherwise.
  std::string RewriteUnchanged(int row, int from_column, int to_column) const;
  void ApplyLook(const CellLook& look);

  // Editing operations: they send their bytes and move shown_'s cells as the
  // terminal moves its own; false, before sending anything, when the
  // terminal lacks the operation.
  std::optional<SegmentShift> FindSegmentShift(int row) const;
  // How many wanted cells of a row, from column start on, the terminal
  // shows count columns away (left of them when count > 0).
  int ShiftedRun(int row, int start, int count) const;
  bool EditSegment(const SegmentShift& shift, SegmentEdit edit);
  bool InsertCharacters(int row, int column, int count);
  bool DeleteCharacters(int row, int column, int count);
  bool InsertLines(int row, int count);
  bool DeleteLines(int row, int count);
  bool ScrollRegion(int top, int bottom, int count);
  // Moves rows first..last of shown_ by count lines.
  void MoveRows(int first, int last, int count);
  void MoveCells(int row, int first, int last, int count);
  void Blank(int cell_number);
  // Sets the colours that the lines opened from a cell on will be blanked in.
  void PrepareBlanks(int cell_number);
  // The colours the terminal blanks cells in now; nothing when not known.
  std::optional<CellLook> BlankLook() const;
  // The look of a wanted cell that shows a blank; nothing for a glyph.
  std::optional<CellLook> WantedBlank(int cell_number) const;
  void Touch(int row);

  const Renderer* renderer_;
  const Wanted* wanted_;
  Shown shown_;
  // Cells an editing operation of this frame blanked in colours that are
  // not the ones wanted there: they are drawn whatever shown_.cells says.
  std::bitset<kCellCount> stale_;
  std::string out_;
  bool cleared_ = false;
  // Rows the frame changes.
  int first_row_ = 0;
  int last_row_ = 0;
};

}  // namespace jotbox
