#include "host/renderer.h"

#include <algorithm>
#include <cstring>

#include "host/renderer_draft.h"
#include "host/too_small_message.h"

namespace jotbox {

namespace {

constexpr std::string_view kResetAttributes = "\x1b[0m";
constexpr std::string_view kClearScreen = "\x1b[H\x1b[2J";
constexpr std::string_view kBeginUpdate = "\x1b[?2026h";
constexpr std::string_view kEndUpdate = "\x1b[?2026l";

std::string Csi(int count, char final) { return "\x1b[" + std::to_string(count) + final; }

// CUP, leaving out the parameters that are 1.
std::string CursorPosition(int row, int column) {
  if (column == 1) return row == 1 ? "\x1b[H" : "\x1b[" + std::to_string(row) + "H";
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

std::string CursorColumn(int column) { return column == 1 ? "\x1b[G" : Csi(column, 'G'); }

std::string CursorForward(int count) { return count == 1 ? "\x1b[C" : Csi(count, 'C'); }

std::string CursorBack(int count) { return count == 1 ? "\x1b[D" : Csi(count, 'D'); }

}  // namespace

Renderer::Renderer(TerminalCapabilities terminal, DisplayKind kind)
    : terminal_(std::move(terminal)), glyphs_(LineDrawingOf(terminal_)) {
  for (std::size_t attribute = 0; attribute < looks_.size(); ++attribute) {
    looks_[attribute] = LookOf(static_cast<std::uint8_t>(attribute), kind, terminal_.colour_count);
  }
}

void Renderer::SetTerminalSize(int rows, int columns) {
  shown_.rows = rows;
  shown_.columns = columns;
  shown_.contents = Shown::Contents::kUnknown;
  shown_.row = shown_.column = 0;
}

void Renderer::Invalidate() {
  shown_.contents = Shown::Contents::kUnknown;
  shown_.look.reset();
  shown_.row = shown_.column = 0;
  shown_.cursor_visible.reset();
  shown_.block_shape.reset();
  shown_.shift = GlyphShift{};
}

std::string Renderer::Render(const VideoMemory& video, const CursorState& cursor) {
  wanted_ = Wanted{video, cursor};
  return Show(Compose(shown_, *wanted_));
}

std::string Renderer::RenderAgain() {
  if (!wanted_) return {};
  return Show(Compose(shown_, *wanted_));
}

std::string Renderer::Show(Frame frame) {
  shown_ = frame.shown;
  return std::move(frame.bytes);
}

std::string Renderer::ResetSequence() const {
  std::string out(kResetAttributes);
  // A frame cut short by an end signal may have left the terminal inside
  // the line-drawing set or a scroll region; the shell needs neither.
  if (!terminal_.utf8) out += terminal_["rmacs"];
  out += ScrollRegionString(terminal_, 1, kRows);
  out += terminal_["cnorm"];
  if (shown_.shape_sent) out += CursorShapeString(terminal_, CursorShape::kDefault);
  return out;
}

Renderer::Frame Renderer::Compose(const Shown& shown, const Wanted& wanted) const {
  if (shown.rows < kNeededRows || shown.columns < kNeededColumns) return SizeNotice(shown, wanted);
  // The frame drawn cell by cell; over a screen that changed, also with the
  // terminal's editing operations in each way that fits the change. The
  // shortest goes out.
  Frame best = *Drawn(shown, wanted, Edits{});
  if (shown.contents != Shown::Contents::kScreen || shown.cells == wanted.cells) return best;
  const auto keep_shorter = [&best](std::optional<Frame> frame) {
    if (frame && frame->bytes.size() < best.bytes.size()) best = std::move(*frame);
  };
  Edits edits;
  edits.shift_segments = ShiftsCharacters(terminal_);
  if (edits.shift_segments) keep_shorter(Drawn(shown, wanted, edits));
  const bool whole_screen = shown.rows == kRows && shown.columns == kColumns;
  edits.block = whole_screen ? FindBlockShift(shown.cells, wanted.cells) : std::nullopt;
  if (edits.block) {
    for (const BlockEdit block_edit : {BlockEdit::kLines, BlockEdit::kLinesAndMend, BlockEdit::kRegion}) {
      edits.block_edit = block_edit;
      keep_shorter(Drawn(shown, wanted, edits));
    }
  }
  return best;
}

std::optional<Renderer::Frame> Renderer::Drawn(const Shown& shown, const Wanted& wanted, const Edits& edits) const {
  Draft draft(*this, shown, wanted);
  if (!wanted.cursor.visible) draft.HideCursor();
  if (shown.contents != Shown::Contents::kScreen) draft.ClearScreen();
  if (edits.block && !draft.EditBlock(*edits.block, edits.block_edit)) return std::nullopt;
  for (int row = 1; row <= kRows; ++row) draft.DrawRow(row, edits.shift_segments);
  draft.ShiftOut();
  if (wanted.cursor.visible) draft.PlaceCursor();
  return std::move(draft).Finish(Shown::Contents::kScreen);
}

Renderer::Frame Renderer::SizeNotice(const Shown& shown, const Wanted& wanted) const {
  if (shown.contents == Shown::Contents::kSizeNotice) return Frame{{}, shown};
  Draft draft(*this, shown, wanted);
  draft.ShowSizeNotice();
  return std::move(draft).Finish(Shown::Contents::kSizeNotice);
}

// --- Drawing -----------------------------------------------------------------------------

Renderer::Draft Renderer::Draft::Branch() const {
  Draft branch = *this;
  branch.out_.clear();
  return branch;
}

void Renderer::Draft::Append(Draft&& branch) {
  std::string out = std::move(out_);
  out += branch.out_;
  *this = std::move(branch);
  out_ = std::move(out);
}

Renderer::Frame Renderer::Draft::Finish(Shown::Contents contents) && {
  shown_.contents = contents;
  // A change within one row, sent in one write, cannot be seen half done:
  // the brackets would only add to every marquee step.
  if (!out_.empty() && terminal().synchronized_update && (cleared_ || first_row_ != last_row_)) {
    out_.insert(0, kBeginUpdate);
    out_ += kEndUpdate;
  }
  return Frame{std::move(out_), shown_};
}

void Renderer::Draft::ClearScreen() {
  out_ += kResetAttributes;
  out_ += kClearScreen;
  cleared_ = true;
  shown_.look = CellLook{};
  shown_.row = shown_.column = 1;
  stale_.set();
}

void Renderer::Draft::ShowSizeNotice() {
  const std::vector<std::string> lines = TooSmallMessage(shown_.columns, shown_.rows);
  const int width = std::max(shown_.columns, 1);
  out_ += kResetAttributes;
  HideCursor();
  out_ += kClearScreen;
  cleared_ = true;
  // The lines centred, the block of them in the middle of the terminal.
  const int first_row = std::max((shown_.rows - static_cast<int>(lines.size())) / 2 + 1, 1);
  for (std::size_t index = 0; index < lines.size(); ++index) {
    const int column = (width - static_cast<int>(lines[index].size())) / 2 + 1;
    out_ += CursorPosition(first_row + static_cast<int>(index), column);
    out_ += lines[index];
  }
  shown_.look = CellLook{};
  shown_.row = shown_.column = 0;
}

void Renderer::Draft::DrawRow(int row, bool shift_segments) {
  if (shift_segments) {
    if (const std::optional<SegmentShift> shift = FindSegmentShift(row)) {
      Append(CheapestRow(*shift));
      return;
    }
  }
  DrawRowChanges(row);
}

Renderer::Draft Renderer::Draft::CheapestRow(const SegmentShift& shift) const {
  std::optional<Draft> best;
  for (SegmentEdit edit : {SegmentEdit::kShift, SegmentEdit::kShiftAndMend}) {
    Draft edited = Branch();
    if (!edited.EditSegment(shift, edit)) continue;
    edited.DrawRowChanges(shift.row);
    if (!best || edited.out_.size() < best->out_.size()) best = std::move(edited);
  }
  // Drawn cell by cell, the row takes at least a byte for each cell that
  // differs: an edit below that needs no trial drawing to beat it.
  if (best && best->out_.size() < static_cast<std::size_t>(DifferingCells(shift.row))) return std::move(*best);
  Draft drawn = Branch();
  drawn.DrawRowChanges(shift.row);
  if (!best || drawn.out_.size() <= best->out_.size()) return drawn;
  return std::move(*best);
}

void Renderer::Draft::DrawRowChanges(int row) {
  if (RowShown(row)) return;
  for (int column = 1; column <= kColumns; ++column) {
    const int cell_number = CellNumber(row, column);
    if (Differs(cell_number)) {
      DrawCell(cell_number);
      Touch(row);
    }
  }
}

bool Renderer::Draft::RowShown(int row) const {
  // Most rows of most frames: the whole row compared at once.
  const auto first = static_cast<std::size_t>(CellNumber(row, 1));
  return stale_.none() && std::memcmp(&shown_.cells[first], &wanted_->cells[first], sizeof(Cell) * kColumns) == 0;
}

bool Renderer::Draft::Differs(int cell_number) const {
  const auto index = static_cast<std::size_t>(cell_number);
  return stale_[index] || shown_.cells[index] != wanted_->cells[index];
}

int Renderer::Draft::DifferingCells(int row) const {
  int differing = 0;
  for (int column = 1; column <= kColumns; ++column) differing += Differs(CellNumber(row, column)) ? 1 : 0;
  return differing;
}

void Renderer::Draft::Touch(int row) {
  first_row_ = first_row_ == 0 ? row : std::min(first_row_, row);
  last_row_ = std::max(last_row_, row);
}

void Renderer::Draft::DrawCell(int cell_number) {
  const int row = cell_number / kColumns + 1;
  const int column = cell_number % kColumns + 1;
  const Cell cell = WantedCell(cell_number);
  const CellLook& look = Look(cell);
  MoveTo(row, column);
  ApplyLook(look);
  // The one place a character becomes bytes.
  renderer_->glyphs_.Append(out_, shown_.shift, look.hidden ? ' ' : cell.character);
  const auto index = static_cast<std::size_t>(cell_number);
  shown_.cells[index] = cell;
  stale_[index] = false;
  if (column < shown_.columns) {
    shown_.column = column + 1;
  } else {
    shown_.row = shown_.column = 0;  // at the right margin the next position depends on the terminal
  }
}

void Renderer::Draft::PlaceCursor() {
  const CursorState& cursor = wanted_->cursor;
  MoveTo(std::clamp<int>(cursor.row, 1, kRows), std::clamp<int>(cursor.column, 1, kColumns));
  // The insert shapes start at scan line 0 and fill the cell.
  ApplyShape(cursor.first_scan_line == 0);
  if (shown_.cursor_visible != true) out_ += terminal()["cnorm"];
  shown_.cursor_visible = true;
}

void Renderer::Draft::HideCursor() {
  if (shown_.cursor_visible != false) out_ += terminal()["civis"];
  shown_.cursor_visible = false;
}

void Renderer::Draft::ApplyShape(bool block) {
  if (shown_.block_shape == block) return;
  const std::string shape = CursorShapeString(terminal(), block ? CursorShape::kBlock : CursorShape::kUnderline);
  if (shape.empty()) return;  // the terminal cannot change the shape
  out_ += shape;
  shown_.block_shape = block;
  shown_.shape_sent = true;
}

void Renderer::Draft::MoveTo(int row, int column) {
  if (shown_.row == row && shown_.column == column) return;
  std::string move = CursorPosition(row, column);
  const auto consider = [&](std::string candidate) {
    if (!candidate.empty() && candidate.size() < move.size()) move = std::move(candidate);
  };
  if (shown_.row == row && shown_.column > 0) {
    const CursorMoves& moves = terminal().cursor_moves;
    const int at = shown_.column;
    if (column > at && moves.forward) consider(CursorForward(column - at));
    if (column < at && moves.back) consider(CursorBack(at - column));
    if (moves.column) {
      consider(CursorColumn(column));
    } else if (moves.return_to_first_column && (column == 1 || moves.forward)) {
      // Without a column move, CR stands in for one. (Appended: GCC 12's
      // optimiser misreads a literal + string as an overlapping copy.)
      std::string carriage_return(1, '\r');
      if (column > 1) carriage_return += CursorForward(column - 1);
      consider(carriage_return);
    }
    if (column > at) consider(RewriteUnchanged(row, at, column));
  }
  out_ += move;
  shown_.row = row;
  shown_.column = column;
}

std::string Renderer::Draft::RewriteUnchanged(int row, int from_column, int to_column) const {
  // Stepping over a few cells that already show what is wanted, in the
  // colours in force, is shorter as their glyphs than as a cursor move.
  constexpr int kLongestRewrite = 3;
  if (to_column - from_column > kLongestRewrite || !shown_.look) return {};
  std::string glyphs;
  for (int column = from_column; column < to_column; ++column) {
    const Cell cell = WantedCell(CellNumber(row, column));
    CellLook look = Look(cell);
    const bool hidden = look.hidden;
    look.hidden = false;
    if (look != *shown_.look) return {};
    if (!renderer_->glyphs_.AppendWithoutShift(glyphs, shown_.shift, hidden ? ' ' : cell.character)) return {};
  }
  return glyphs;
}

void Renderer::Draft::ApplyLook(const CellLook& wanted) {
  CellLook look = wanted;
  look.hidden = false;  // a blank is drawn, not hidden by the terminal
  if (shown_.look == look) return;
  std::string parameters = shown_.look ? LookChange(*shown_.look, look) : "0;" + LookChange(CellLook{}, look);
  if (!shown_.look && parameters.back() == ';') parameters.pop_back();
  out_ += "\x1b[" + parameters + "m";
  shown_.look = look;
}

}  // namespace jotbox
