#include "host/renderer.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <cstring>

#include "console/text/cp437.h"
#include "host/too_small_message.h"

namespace jotbox {

namespace {

constexpr std::string_view kResetAttributes = "\x1b[0m";
constexpr std::string_view kClearScreen = "\x1b[H\x1b[2J";
constexpr std::string_view kBeginUpdate = "\x1b[?2026h";
constexpr std::string_view kEndUpdate = "\x1b[?2026l";

// PC colour numbers (black, blue, green, cyan, red, magenta, brown, grey) as
// ANSI colour numbers (black, red, green, yellow, blue, magenta, cyan, white).
constexpr std::array<std::int8_t, 8> kPcToAnsi = {0, 4, 2, 6, 1, 5, 3, 7};

std::string Csi(int n, char final) { return "\x1b[" + std::to_string(n) + final; }

// CUP, leaving out the parameters that are 1.
std::string CursorPosition(int row, int column) {
  if (column == 1) return row == 1 ? "\x1b[H" : "\x1b[" + std::to_string(row) + "H";
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

std::string CursorColumn(int column) { return column == 1 ? "\x1b[G" : Csi(column, 'G'); }

std::string CursorForward(int n) { return n == 1 ? "\x1b[C" : Csi(n, 'C'); }

std::string CursorBack(int n) { return n == 1 ? "\x1b[D" : Csi(n, 'D'); }

std::string ForegroundParameter(int colour) {
  if (colour < 0) return "39";
  if (colour < 8) return std::to_string(30 + colour);
  return std::to_string(90 + colour - 8);
}

std::string BackgroundParameter(int colour) {
  if (colour < 0) return "49";
  return std::to_string(40 + colour);
}

void AddParameter(std::string& parameters, std::string_view parameter) {
  if (!parameters.empty()) parameters += ';';
  parameters += parameter;
}

void AddSwitch(std::string& parameters, bool from, bool to, std::string_view on, std::string_view off) {
  if (from != to) AddParameter(parameters, to ? on : off);
}

// The parameters that change an SGR state into another.
std::string LookChange(const CellLook& from, const CellLook& to) {
  std::string parameters;
  AddSwitch(parameters, from.bold, to.bold, "1", "22");
  AddSwitch(parameters, from.underline, to.underline, "4", "24");
  AddSwitch(parameters, from.blink, to.blink, "5", "25");
  AddSwitch(parameters, from.reverse, to.reverse, "7", "27");
  if (from.foreground != to.foreground) AddParameter(parameters, ForegroundParameter(to.foreground));
  if (from.background != to.background) AddParameter(parameters, BackgroundParameter(to.background));
  return parameters;
}

CellLook ColourLook(std::uint8_t attribute, bool bright_colours) {
  const int foreground = attribute & 0x0F;
  const bool bright = (foreground & 0x08) != 0;
  CellLook look;
  look.foreground = kPcToAnsi[static_cast<std::size_t>(foreground & 0x07)];
  if (bright) {
    if (bright_colours) {
      look.foreground = static_cast<std::int8_t>(look.foreground + 8);
    } else {
      look.bold = true;
    }
  }
  look.background = kPcToAnsi[static_cast<std::size_t>((attribute >> 4) & 0x07)];
  look.blink = (attribute & 0x80) != 0;
  return look;
}

CellLook MonochromeLook(std::uint8_t attribute) {
  const int foreground = attribute & 0x07;
  const int background = (attribute >> 4) & 0x07;
  CellLook look;
  if (foreground == 0 && background == 0) {
    look.hidden = true;
    return look;
  }
  look.bold = (attribute & 0x08) != 0;
  look.blink = (attribute & 0x80) != 0;
  if (foreground == 0 && background == 7) {
    look.reverse = true;
  } else if (foreground == 1) {
    look.underline = true;
  }
  return look;
}

// Colours only: what a terminal keeps when it blanks a cell.
bool ColoursOnly(const CellLook& look) { return !look.bold && !look.underline && !look.blink && !look.reverse; }

// Makes lines top to bottom the scroll region; empty when the terminal has none.
std::string ScrollRegionString(const TerminalCapabilities& terminal, int top, int bottom) {
  return Formatted(terminal["csr"], top - 1, bottom - 1);  // csr counts lines from 0
}

bool ShiftsCharacters(const TerminalCapabilities& terminal) {
  return !terminal["ich1"].empty() || !terminal["ich"].empty() || !terminal["dch1"].empty() || !terminal["dch"].empty();
}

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

// The widest shift of a row segment looked for, and the shortest run of
// shifted cells worth an editing operation.
constexpr int kWidestShift = 8;
constexpr int kShortestShift = 3;

// The shift of rows that brings the most changed rows into place; none when
// it would place fewer than two.
std::optional<BlockShift> FindBlockShift(const VideoMemory& shown, const VideoMemory& wanted) {
  const auto row_of = [](const VideoMemory& cells, int row) {
    return &cells[static_cast<std::size_t>(CellNumber(row, 1))];
  };
  const auto rows_equal = [&](int wanted_row, int shown_row) {
    return std::memcmp(row_of(wanted, wanted_row), row_of(shown, shown_row), sizeof(Cell) * kColumns) == 0;
  };
  // A row of one cell repeated (a blank row) matches under many shifts and
  // tells none of them; the lines an operation opens give such rows anyway.
  const auto uniform = [&](int row) {
    const Cell* cells = row_of(wanted, row);
    return std::all_of(cells, cells + kColumns, [&](const Cell& cell) { return cell == cells[0]; });
  };
  std::array<bool, kRows + 1> changed{};
  int changed_rows = 0;
  for (int row = 1; row <= kRows; ++row) {
    changed[static_cast<std::size_t>(row)] = !rows_equal(row, row) && !uniform(row);
    changed_rows += changed[static_cast<std::size_t>(row)] ? 1 : 0;
  }
  if (changed_rows < 2) return std::nullopt;
  BlockShift best;
  int best_matches = 1;
  for (int count = 1 - kRows; count < kRows; ++count) {
    if (count == 0) continue;
    BlockShift shift{0, 0, count};
    int matches = 0;
    for (int row = std::max(1, 1 + count); row <= std::min(kRows, kRows + count); ++row) {
      if (!changed[static_cast<std::size_t>(row)] || !rows_equal(row, row - count)) continue;
      ++matches;
      if (shift.first == 0) shift.first = row;
      shift.last = row;
    }
    if (matches > best_matches) {
      best = shift;
      best_matches = matches;
    }
  }
  if (best.count == 0) return std::nullopt;
  return best;
}

}  // namespace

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

CellLook LookOf(std::uint8_t attribute, DisplayKind kind, int colour_count) {
  return kind == DisplayKind::kMonochrome ? MonochromeLook(attribute) : ColourLook(attribute, colour_count >= 16);
}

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
  shown_ = std::move(frame.shown);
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
  return Frame{std::move(out_), std::move(shown_)};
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
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const int column = (width - static_cast<int>(lines[i].size())) / 2 + 1;
    out_ += CursorPosition(first_row + static_cast<int>(i), column);
    out_ += lines[i];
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
    const int n = CellNumber(row, column);
    if (Differs(n)) {
      DrawCell(n);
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
  const auto i = static_cast<std::size_t>(cell_number);
  return stale_[i] || shown_.cells[i] != wanted_->cells[i];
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
  const auto i = static_cast<std::size_t>(cell_number);
  shown_.cells[i] = cell;
  stale_[i] = false;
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

// --- Editing operations ------------------------------------------------------------------

bool Renderer::Draft::EditBlock(const BlockShift& shift, BlockEdit edit) {
  const int lines = std::abs(shift.count);
  const bool down = shift.count > 0;
  if (edit == BlockEdit::kRegion) {
    const int top = down ? shift.first - lines : shift.first;
    const int bottom = down ? shift.last : shift.last + lines;
    PrepareBlanks(CellNumber(down ? top : bottom - lines + 1, 1));
    return ScrollRegion(top, bottom, shift.count);
  }
  const bool mend = edit == BlockEdit::kLinesAndMend;
  if (mend && shift.last + lines >= kRows) return false;
  if (down) {
    PrepareBlanks(CellNumber(shift.first - lines, 1));
    return InsertLines(shift.first - lines, lines) && (!mend || DeleteLines(shift.last + 1, lines));
  }
  PrepareBlanks(CellNumber(kRows - lines + 1, 1));
  return DeleteLines(shift.first, lines) && (!mend || InsertLines(shift.last + 1, lines));
}

std::optional<SegmentShift> Renderer::Draft::FindSegmentShift(int row) const {
  if (RowShown(row)) return std::nullopt;
  int first = 0;
  int last = 0;
  for (int column = 1; column <= kColumns; ++column) {
    if (!Differs(CellNumber(row, column))) continue;
    if (first == 0) first = column;
    last = column;
  }
  if (first == 0 || last - first < kShortestShift - 1) return std::nullopt;
  // Whether the wanted cell at one column is what another shows now.
  const auto moved = [&](int to, int from) {
    const auto source = static_cast<std::size_t>(CellNumber(row, from));
    return !stale_[source] && shown_.cells[source] == WantedCell(CellNumber(row, to));
  };
  SegmentShift best;
  int best_run = kShortestShift - 1;
  for (int cells = 1; cells <= std::min(kWidestShift, last - first); ++cells) {
    int column = first;
    while (column + cells <= kColumns && moved(column, column + cells)) ++column;
    if (column - first > best_run) {
      best = SegmentShift{row, first, first, column - 1, -cells};
      best_run = column - first;
    }
    column = first + cells;
    while (column <= kColumns && moved(column, column - cells)) ++column;
    if (column - first - cells > best_run) {
      best = SegmentShift{row, first, first + cells, column - 1, cells};
      best_run = column - first - cells;
    }
  }
  if (best.count == 0) return std::nullopt;
  return best;
}

bool Renderer::Draft::EditSegment(const SegmentShift& shift, SegmentEdit edit) {
  const int cells = std::abs(shift.count);
  const bool mend = edit == SegmentEdit::kShiftAndMend;
  // The mend puts back the cells after the shifted ones; on a wider terminal
  // only that leaves the columns past the screen as they were.
  if (mend ? shift.last + cells >= kColumns : shown_.columns != kColumns) return false;
  if (shift.count < 0) {
    return DeleteCharacters(shift.row, shift.first, cells) &&
           (!mend || InsertCharacters(shift.row, shift.last + 1, cells));
  }
  return InsertCharacters(shift.row, shift.from, cells) &&
         (!mend || DeleteCharacters(shift.row, shift.last + 1, cells));
}

bool Renderer::Draft::InsertCharacters(int row, int column, int count) {
  const std::string insert = CountedOperation(terminal(), "ich1", "ich", count);
  if (insert.empty()) return false;
  MoveTo(row, column);
  out_ += insert;
  MoveCells(row, column, kColumns - count, count);
  for (int c = column; c < column + count; ++c) Blank(CellNumber(row, c));
  Touch(row);
  return true;
}

bool Renderer::Draft::DeleteCharacters(int row, int column, int count) {
  const std::string erase = CountedOperation(terminal(), "dch1", "dch", count);
  if (erase.empty()) return false;
  MoveTo(row, column);
  out_ += erase;
  MoveCells(row, column + count, kColumns, -count);
  for (int c = kColumns - count + 1; c <= kColumns; ++c) Blank(CellNumber(row, c));
  Touch(row);
  return true;
}

bool Renderer::Draft::InsertLines(int row, int count) {
  const std::string insert = CountedOperation(terminal(), "il1", "il", count);
  if (insert.empty()) return false;
  MoveTo(row, 1);  // terminals differ on the column the cursor is left in; the first is the same in all
  out_ += insert;
  MoveRows(row, kRows - count, count);
  for (int n = CellNumber(row, 1); n < CellNumber(row + count, 1); ++n) Blank(n);
  Touch(row);
  Touch(kRows);
  return true;
}

bool Renderer::Draft::DeleteLines(int row, int count) {
  const std::string erase = CountedOperation(terminal(), "dl1", "dl", count);
  if (erase.empty()) return false;
  MoveTo(row, 1);
  out_ += erase;
  MoveRows(row + count, kRows, -count);
  for (int n = CellNumber(kRows - count + 1, 1); n < kCellCount; ++n) Blank(n);
  Touch(row);
  Touch(kRows);
  return true;
}

bool Renderer::Draft::ScrollRegion(int top, int bottom, int count) {
  const int lines = std::abs(count);
  const std::string region = ScrollRegionString(terminal(), top, bottom);
  const std::string whole_screen = ScrollRegionString(terminal(), 1, kRows);
  const std::string scroll =
      count > 0 ? CountedOperation(terminal(), "ri", "rin", lines) : CountedOperation(terminal(), "ind", "indn", lines);
  if (region.empty() || whole_screen.empty() || scroll.empty()) return false;
  // Setting the region puts the cursor home on some terminals and not on
  // others: after it the cursor's place is unknown.
  out_ += region;
  shown_.row = shown_.column = 0;
  if (count > 0) {
    MoveTo(top, 1);
    out_ += scroll;
    MoveRows(top, bottom - lines, lines);
    for (int n = CellNumber(top, 1); n < CellNumber(top + lines, 1); ++n) Blank(n);
  } else {
    MoveTo(bottom, 1);
    out_ += scroll;
    MoveRows(top + lines, bottom, -lines);
    for (int n = CellNumber(bottom - lines + 1, 1); n < CellNumber(bottom + 1, 1); ++n) Blank(n);
  }
  out_ += whole_screen;
  shown_.row = shown_.column = 0;
  Touch(top);
  Touch(bottom);
  return true;
}

void Renderer::Draft::MoveRows(int first, int last, int count) {
  MoveCells(0, CellNumber(first, 1) + 1, CellNumber(last, kColumns) + 1, count * kColumns);
}

// Cells first..last of a row (row 0: of the whole screen, numbered from 1)
// move by count cells, with what is known of them.
void Renderer::Draft::MoveCells(int row, int first, int last, int count) {
  if (first > last) return;
  const int base = row == 0 ? 0 : CellNumber(row, 1);
  const auto move = [&](int column) {
    const auto from = static_cast<std::size_t>(base + column - 1);
    const auto to = static_cast<std::size_t>(base + column - 1 + count);
    shown_.cells[to] = shown_.cells[from];
    stale_[to] = stale_[from];
  };
  if (count > 0) {
    for (int column = last; column >= first; --column) move(column);
  } else {
    for (int column = first; column <= last; ++column) move(column);
  }
}

std::optional<CellLook> Renderer::Draft::WantedBlank(int cell_number) const {
  const Cell& wanted = WantedCell(cell_number);
  CellLook look = Look(wanted);
  if (!look.hidden && Cp437ToUnicode(wanted.character) != U' ') return std::nullopt;
  look.hidden = false;
  return look;
}

void Renderer::Draft::Blank(int cell_number) {
  const auto i = static_cast<std::size_t>(cell_number);
  const std::optional<CellLook> blank_look = BlankLook();
  if (blank_look && WantedBlank(cell_number) == blank_look) {
    shown_.cells[i] = WantedCell(cell_number);
    stale_[i] = false;
  } else {
    stale_[i] = true;
  }
}

std::optional<CellLook> Renderer::Draft::BlankLook() const {
  if (!shown_.look || !ColoursOnly(*shown_.look)) return std::nullopt;
  if (terminal().background_erase) {
    CellLook look;
    look.foreground = shown_.look->foreground;
    look.background = shown_.look->background;
    return look;
  }
  // Without bce the entry promises the default colours; a terminal that
  // erases in the background anyway gives the same while that is the default.
  if (shown_.look->background != -1) return std::nullopt;
  return CellLook{};
}

void Renderer::Draft::PrepareBlanks(int cell_number) {
  const std::optional<CellLook> look = WantedBlank(cell_number);
  if (!look || !ColoursOnly(*look)) return;
  if (!terminal().background_erase && *look != CellLook{}) return;
  ApplyLook(*look);
}

}  // namespace jotbox
