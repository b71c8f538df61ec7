#include "host/renderer.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "console/cp437.h"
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

// The widest shift of a row segment looked for, and the shortest run of
// shifted cells worth an editing operation.
constexpr int kWidestShift = 8;
constexpr int kShortestShift = 3;

// strings[count], or an empty string when there is none.
const std::string& Counted(const std::vector<std::string>& strings, int count) {
  static const std::string kNone;
  return count > 0 && static_cast<std::size_t>(count) < strings.size() ? strings[static_cast<std::size_t>(count)]
                                                                       : kNone;
}

const std::string& RegionOf(const EditingOperations& editing, int top, int bottom) {
  static const std::string kNone;
  const auto at = static_cast<std::size_t>(top * (kRows + 1) + bottom);
  return at < editing.scroll_regions.size() ? editing.scroll_regions[at] : kNone;
}

// Colours only: what a terminal keeps when it blanks a cell.
bool ColoursOnly(const CellLook& look) { return !look.bold && !look.underline && !look.blink && !look.reverse; }

}  // namespace

CellLook LookOf(std::uint8_t attribute, const RenderOptions& options) {
  return options.monochrome ? MonochromeLook(attribute) : ColourLook(attribute, options.bright_colours);
}

Renderer::Renderer(RenderOptions options) : options_(std::move(options)), glyphs_(options_.line_drawing) {
  for (std::size_t attribute = 0; attribute < looks_.size(); ++attribute) {
    looks_[attribute] = LookOf(static_cast<std::uint8_t>(attribute), options_);
  }
}

void Renderer::SetTerminalSize(int rows, int columns) {
  rows_ = rows;
  columns_ = columns;
  screen_known_ = false;
  size_notice_shown_ = false;
  shown_.row = shown_.column = 0;
}

void Renderer::Invalidate() {
  screen_known_ = false;
  size_notice_shown_ = false;
  shown_.look.reset();
  shown_.row = shown_.column = 0;
  shown_.cursor_visible.reset();
  shown_.block_shape.reset();
  shown_.shift = GlyphShift{};
}

std::string Renderer::Render(const VideoMemory& video, const CursorState& cursor) {
  wanted_ = video;
  wanted_cursor_ = cursor;
  has_wanted_ = true;
  return Compose();
}

std::string Renderer::RenderAgain() {
  if (!has_wanted_) return {};
  return Compose();
}

std::string Renderer::ResetSequence() const {
  std::string out(kResetAttributes);
  // A frame cut short by an end signal may have left the terminal inside
  // the line-drawing set or a scroll region; the shell needs neither.
  if (options_.line_drawing) out += options_.line_drawing->off;
  out += RegionOf(editing(), 1, kRows);
  out += options_.show_cursor;
  if (shown_.shape_sent) out += options_.default_cursor;
  return out;
}

std::string Renderer::Compose() {
  if (TooSmall()) return ComposeSizeNotice();
  const bool edits_may_pay = screen_known_ && shown_.cells != wanted_;
  const std::optional<BlockShift> block =
      edits_may_pay && rows_ == kRows && columns_ == kColumns ? FindBlockShift() : std::nullopt;
  const Shown before = shown_;
  // The frame drawn cell by cell, then with the terminal's editing
  // operations in each way that fits the change; the shortest goes out.
  std::string best = ComposeChanges(std::nullopt, BlockEdit::kLines, false);
  if (!edits_may_pay) return best;
  Shown best_shown = shown_;
  const auto consider = [&](const std::optional<BlockShift>& shift, BlockEdit edit, bool segments) {
    shown_ = before;
    std::string frame = ComposeChanges(shift, edit, segments);
    if (frame.size() < best.size()) {
      best = std::move(frame);
      best_shown = shown_;
    }
  };
  const bool segments = !editing().insert_characters.empty() || !editing().delete_characters.empty();
  if (segments) consider(std::nullopt, BlockEdit::kLines, true);
  if (block) {
    for (BlockEdit edit : {BlockEdit::kLines, BlockEdit::kLinesAndMend, BlockEdit::kRegion}) {
      if (CanEdit(*block, edit)) consider(block, edit, segments);
    }
  }
  shown_ = std::move(best_shown);
  return best;
}

std::string Renderer::ComposeChanges(const std::optional<BlockShift>& block, BlockEdit block_edit,
                                     bool shift_segments) {
  std::string out;
  if (!wanted_cursor_.visible) HideCursor(out);
  const bool repaint = !screen_known_;
  shown_.stale.reset();
  if (repaint) {
    out += kResetAttributes;
    out += kClearScreen;
    shown_.look = CellLook{};
    shown_.row = shown_.column = 1;
    shown_.stale.set();
  }
  first_row_ = last_row_ = 0;
  if (block) EditBlock(out, *block, block_edit);
  for (int row = 1; row <= kRows; ++row) DrawRow(out, row, shift_segments);
  glyphs_.ShiftOut(out, shown_.shift);
  screen_known_ = true;
  if (wanted_cursor_.visible) PlaceCursor(out);
  // A change within one row, sent in one write, cannot be seen half done:
  // the brackets would only add to every marquee step.
  if (repaint || first_row_ != last_row_) BracketUpdate(out);
  return out;
}

std::string Renderer::ComposeSizeNotice() {
  if (size_notice_shown_) return {};
  const std::vector<std::string> lines = TooSmallMessage(columns_, rows_);
  const int width = std::max(columns_, 1);
  std::string out(kResetAttributes);
  HideCursor(out);
  out += kClearScreen;
  // The lines centred, the block of them in the middle of the terminal.
  const int first_row = std::max((rows_ - static_cast<int>(lines.size())) / 2 + 1, 1);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const int column = (width - static_cast<int>(lines[i].size())) / 2 + 1;
    out += CursorPosition(first_row + static_cast<int>(i), column);
    out += lines[i];
  }
  shown_.look = CellLook{};
  shown_.row = shown_.column = 0;
  screen_known_ = false;
  size_notice_shown_ = true;
  BracketUpdate(out);
  return out;
}

void Renderer::DrawRow(std::string& out, int row, bool shift_segments) {
  if (shift_segments) {
    if (const std::optional<SegmentShift> shift = FindSegmentShift(row)) {
      const SegmentEdit edit = CheapestSegmentEdit(*shift);
      if (edit != SegmentEdit::kNone) EditSegment(out, *shift, edit);
    }
  }
  DrawRowChanges(out, row);
}

void Renderer::DrawRowChanges(std::string& out, int row) {
  if (RowShown(row)) return;
  for (int column = 1; column <= kColumns; ++column) {
    const int n = CellNumber(row, column);
    if (Differs(n)) {
      DrawCell(out, n);
      Touch(row);
    }
  }
}

bool Renderer::RowShown(int row) const {
  // Most rows of most frames: the whole row compared at once.
  const auto first = static_cast<std::size_t>(CellNumber(row, 1));
  return shown_.stale.none() && std::memcmp(&shown_.cells[first], &wanted_[first], sizeof(Cell) * kColumns) == 0;
}

bool Renderer::Differs(int cell_number) const {
  const auto i = static_cast<std::size_t>(cell_number);
  return shown_.stale[i] || shown_.cells[i] != wanted_[i];
}

void Renderer::Touch(int row) {
  first_row_ = first_row_ == 0 ? row : std::min(first_row_, row);
  last_row_ = std::max(last_row_, row);
}

void Renderer::DrawCell(std::string& out, int cell_number) {
  const int row = cell_number / kColumns + 1;
  const int column = cell_number % kColumns + 1;
  const auto i = static_cast<std::size_t>(cell_number);
  const Cell cell = wanted_[i];
  const CellLook look = looks_[cell.attribute];
  MoveTo(out, row, column);
  ApplyLook(out, look);
  AppendGlyph(out, cell, look);
  shown_.cells[i] = cell;
  shown_.stale[i] = false;
  if (column < columns_) {
    shown_.column = column + 1;
  } else {
    shown_.row = shown_.column = 0;  // at the right margin the next position depends on the terminal
  }
}

void Renderer::AppendGlyph(std::string& out, const Cell& cell, const CellLook& look) {
  glyphs_.Append(out, shown_.shift, look.hidden ? ' ' : cell.character);
}

void Renderer::PlaceCursor(std::string& out) {
  MoveTo(out, std::clamp<int>(wanted_cursor_.row, 1, kRows), std::clamp<int>(wanted_cursor_.column, 1, kColumns));
  // The insert shapes start at scan line 0 and fill the cell.
  ApplyShape(out, wanted_cursor_.first_scan_line == 0);
  if (shown_.cursor_visible != true) out += options_.show_cursor;
  shown_.cursor_visible = true;
}

void Renderer::HideCursor(std::string& out) {
  if (shown_.cursor_visible != false) out += options_.hide_cursor;
  shown_.cursor_visible = false;
}

void Renderer::ApplyShape(std::string& out, bool block) {
  if (options_.block_cursor.empty() || options_.underline_cursor.empty()) return;
  if (shown_.block_shape == block) return;
  out += block ? options_.block_cursor : options_.underline_cursor;
  shown_.block_shape = block;
  shown_.shape_sent = true;
}

void Renderer::MoveTo(std::string& out, int row, int column) {
  if (shown_.row == row && shown_.column == column) return;
  std::string move = CursorPosition(row, column);
  const auto consider = [&](std::string candidate) {
    if (!candidate.empty() && candidate.size() < move.size()) move = std::move(candidate);
  };
  if (shown_.row == row && shown_.column > 0) {
    const CursorMoves& moves = options_.moves;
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
  out += move;
  shown_.row = row;
  shown_.column = column;
}

std::string Renderer::RewriteUnchanged(int row, int from_column, int to_column) const {
  // Stepping over a few cells that already show what is wanted, in the
  // colours in force, is shorter as their glyphs than as a cursor move.
  constexpr int kLongestRewrite = 3;
  if (to_column - from_column > kLongestRewrite || !shown_.look) return {};
  std::string glyphs;
  for (int column = from_column; column < to_column; ++column) {
    const Cell cell = wanted_[static_cast<std::size_t>(CellNumber(row, column))];
    CellLook look = looks_[cell.attribute];
    const bool hidden = look.hidden;
    look.hidden = false;
    if (look != *shown_.look) return {};
    if (!glyphs_.AppendWithoutShift(glyphs, shown_.shift, hidden ? ' ' : cell.character)) return {};
  }
  return glyphs;
}

void Renderer::ApplyLook(std::string& out, const CellLook& wanted) {
  CellLook look = wanted;
  look.hidden = false;  // a blank is drawn, not hidden by the terminal
  if (shown_.look == look) return;
  std::string parameters = shown_.look ? LookChange(*shown_.look, look) : "0;" + LookChange(CellLook{}, look);
  if (!shown_.look && parameters.back() == ';') parameters.pop_back();
  out += "\x1b[" + parameters + "m";
  shown_.look = look;
}

void Renderer::BracketUpdate(std::string& out) const {
  if (out.empty() || !options_.synchronized_update) return;
  out.insert(0, kBeginUpdate);
  out += kEndUpdate;
}

// --- Editing operations ----------------------------------------------------------------

std::optional<Renderer::BlockShift> Renderer::FindBlockShift() const {
  const auto row_of = [](const VideoMemory& cells, int row) {
    return &cells[static_cast<std::size_t>(CellNumber(row, 1))];
  };
  const auto rows_equal = [&](int wanted_row, int shown_row) {
    return std::memcmp(row_of(wanted_, wanted_row), row_of(shown_.cells, shown_row), sizeof(Cell) * kColumns) == 0;
  };
  // A row of one cell repeated (a blank row) matches under many shifts and
  // tells none of them; the lines an operation opens give such rows anyway.
  const auto uniform = [&](int row) {
    const Cell* cells = row_of(wanted_, row);
    return std::all_of(cells, cells + kColumns, [&](const Cell& cell) { return cell == cells[0]; });
  };
  std::array<bool, kRows + 1> changed{};
  int changed_rows = 0;
  for (int row = 1; row <= kRows; ++row) {
    changed[static_cast<std::size_t>(row)] = !rows_equal(row, row) && !uniform(row);
    changed_rows += changed[static_cast<std::size_t>(row)] ? 1 : 0;
  }
  if (changed_rows < 2) return std::nullopt;
  // The shift that brings the most changed rows into place.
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

bool Renderer::CanEdit(const BlockShift& shift, BlockEdit edit) const {
  const int lines = std::abs(shift.count);
  switch (edit) {
    case BlockEdit::kLines:
      return !Counted(shift.count > 0 ? editing().insert_lines : editing().delete_lines, lines).empty();
    case BlockEdit::kLinesAndMend:
      return shift.last + lines < kRows && !Counted(editing().insert_lines, lines).empty() &&
             !Counted(editing().delete_lines, lines).empty();
    case BlockEdit::kRegion: {
      const int top = shift.count > 0 ? shift.first - lines : shift.first;
      const int bottom = shift.count > 0 ? shift.last : shift.last + lines;
      return !RegionOf(editing(), top, bottom).empty() && !RegionOf(editing(), 1, kRows).empty() &&
             !Counted(shift.count > 0 ? editing().scroll_down : editing().scroll_up, lines).empty();
    }
  }
  return false;
}

void Renderer::EditBlock(std::string& out, const BlockShift& shift, BlockEdit edit) {
  const int lines = std::abs(shift.count);
  const bool down = shift.count > 0;
  if (edit == BlockEdit::kRegion) {
    const int top = down ? shift.first - lines : shift.first;
    const int bottom = down ? shift.last : shift.last + lines;
    PrepareBlanks(out, CellNumber(down ? top : bottom - lines + 1, 1));
    ScrollRegion(out, top, bottom, shift.count);
    return;
  }
  if (down) {
    PrepareBlanks(out, CellNumber(shift.first - lines, 1));
    InsertLines(out, shift.first - lines, lines);
    if (edit == BlockEdit::kLinesAndMend) DeleteLines(out, shift.last + 1, lines);
  } else {
    PrepareBlanks(out, CellNumber(kRows - lines + 1, 1));
    DeleteLines(out, shift.first, lines);
    if (edit == BlockEdit::kLinesAndMend) InsertLines(out, shift.last + 1, lines);
  }
}

std::optional<Renderer::SegmentShift> Renderer::FindSegmentShift(int row) const {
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
    return !shown_.stale[source] && shown_.cells[source] == wanted_[static_cast<std::size_t>(CellNumber(row, to))];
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

bool Renderer::CanEdit(const SegmentShift& shift, SegmentEdit edit) const {
  if (edit == SegmentEdit::kNone) return true;
  const int cells = std::abs(shift.count);
  const std::string& shifting =
      Counted(shift.count < 0 ? editing().delete_characters : editing().insert_characters, cells);
  const std::string& mending =
      Counted(shift.count < 0 ? editing().insert_characters : editing().delete_characters, cells);
  // The mend puts back the cells after the shifted ones; on a wider terminal
  // only that leaves the columns past the screen as they were.
  const bool mend_restores = shift.last + cells < kColumns && !mending.empty();
  if (shifting.empty()) return false;
  if (edit == SegmentEdit::kShiftAndMend) return mend_restores;
  return columns_ == kColumns;
}

Renderer::SegmentEdit Renderer::CheapestSegmentEdit(const SegmentShift& shift) {
  const auto cost = [&](SegmentEdit edit) {
    const Shown saved = shown_;
    const int first_row = first_row_;
    const int last_row = last_row_;
    std::string out;
    EditSegment(out, shift, edit);
    DrawRowChanges(out, shift.row);
    shown_ = saved;
    first_row_ = first_row;
    last_row_ = last_row;
    return out.size();
  };
  std::optional<SegmentEdit> best_edit;
  std::size_t best_cost = 0;
  for (SegmentEdit edit : {SegmentEdit::kShift, SegmentEdit::kShiftAndMend}) {
    if (!CanEdit(shift, edit)) continue;
    if (const std::size_t bytes = cost(edit); !best_edit || bytes < best_cost) {
      best_edit = edit;
      best_cost = bytes;
    }
  }
  if (!best_edit) return SegmentEdit::kNone;
  // Drawn cell by cell, the row takes at least a byte for each cell that
  // differs: an edit below that needs no trial drawing to beat it.
  int differing = 0;
  for (int column = 1; column <= kColumns; ++column) differing += Differs(CellNumber(shift.row, column)) ? 1 : 0;
  if (best_cost < static_cast<std::size_t>(differing)) return *best_edit;
  return cost(SegmentEdit::kNone) <= best_cost ? SegmentEdit::kNone : *best_edit;
}

void Renderer::EditSegment(std::string& out, const SegmentShift& shift, SegmentEdit edit) {
  if (edit == SegmentEdit::kNone) return;
  const int cells = std::abs(shift.count);
  const bool mend = edit == SegmentEdit::kShiftAndMend;
  if (shift.count < 0) {
    DeleteCharacters(out, shift.row, shift.first, cells);
    if (mend) InsertCharacters(out, shift.row, shift.last + 1, cells);
  } else {
    InsertCharacters(out, shift.row, shift.from, cells);
    if (mend) DeleteCharacters(out, shift.row, shift.last + 1, cells);
  }
}

void Renderer::InsertCharacters(std::string& out, int row, int column, int count) {
  MoveTo(out, row, column);
  out += Counted(editing().insert_characters, count);
  MoveCells(row, column, kColumns - count, count);
  for (int c = column; c < column + count; ++c) Blank(CellNumber(row, c));
  Touch(row);
}

void Renderer::DeleteCharacters(std::string& out, int row, int column, int count) {
  MoveTo(out, row, column);
  out += Counted(editing().delete_characters, count);
  MoveCells(row, column + count, kColumns, -count);
  for (int c = kColumns - count + 1; c <= kColumns; ++c) Blank(CellNumber(row, c));
  Touch(row);
}

void Renderer::InsertLines(std::string& out, int row, int count) {
  MoveTo(out, row, 1);  // terminals differ on the column the cursor is left in; the first is the same in all
  out += Counted(editing().insert_lines, count);
  MoveRows(row, kRows - count, count);
  for (int n = CellNumber(row, 1); n < CellNumber(row + count, 1); ++n) Blank(n);
  Touch(row);
  Touch(kRows);
}

void Renderer::DeleteLines(std::string& out, int row, int count) {
  MoveTo(out, row, 1);
  out += Counted(editing().delete_lines, count);
  MoveRows(row + count, kRows, -count);
  for (int n = CellNumber(kRows - count + 1, 1); n < kCellCount; ++n) Blank(n);
  Touch(row);
  Touch(kRows);
}

void Renderer::ScrollRegion(std::string& out, int top, int bottom, int count) {
  // Setting the region puts the cursor home on some terminals and not on
  // others: after it the cursor's place is unknown.
  out += RegionOf(editing(), top, bottom);
  shown_.row = shown_.column = 0;
  const int lines = std::abs(count);
  if (count > 0) {
    MoveTo(out, top, 1);
    out += Counted(editing().scroll_down, lines);
    MoveRows(top, bottom - lines, lines);
    for (int n = CellNumber(top, 1); n < CellNumber(top + lines, 1); ++n) Blank(n);
  } else {
    MoveTo(out, bottom, 1);
    out += Counted(editing().scroll_up, lines);
    MoveRows(top + lines, bottom, -lines);
    for (int n = CellNumber(bottom - lines + 1, 1); n < CellNumber(bottom + 1, 1); ++n) Blank(n);
  }
  out += RegionOf(editing(), 1, kRows);
  shown_.row = shown_.column = 0;
  Touch(top);
  Touch(bottom);
}

void Renderer::MoveRows(int first, int last, int count) {
  MoveCells(0, CellNumber(first, 1) + 1, CellNumber(last, kColumns) + 1, count * kColumns);
}

// Cells first..last of a row (row 0: of the whole screen, numbered from 1)
// move by count cells, with what is known of them.
void Renderer::MoveCells(int row, int first, int last, int count) {
  if (first > last) return;
  const int base = row == 0 ? 0 : CellNumber(row, 1);
  const auto move = [&](int column) {
    const auto from = static_cast<std::size_t>(base + column - 1);
    const auto to = static_cast<std::size_t>(base + column - 1 + count);
    shown_.cells[to] = shown_.cells[from];
    shown_.stale[to] = shown_.stale[from];
  };
  if (count > 0) {
    for (int column = last; column >= first; --column) move(column);
  } else {
    for (int column = first; column <= last; ++column) move(column);
  }
}

std::optional<CellLook> Renderer::WantedBlank(int cell_number) const {
  const Cell wanted = wanted_[static_cast<std::size_t>(cell_number)];
  CellLook look = looks_[wanted.attribute];
  if (!look.hidden && Cp437ToUnicode(wanted.character) != U' ') return std::nullopt;
  look.hidden = false;
  return look;
}

void Renderer::Blank(int cell_number) {
  const auto i = static_cast<std::size_t>(cell_number);
  const std::optional<CellLook> blank_look = BlankLook();
  if (blank_look && WantedBlank(cell_number) == blank_look) {
    shown_.cells[i] = wanted_[i];
    shown_.stale[i] = false;
  } else {
    shown_.stale[i] = true;
  }
}

std::optional<CellLook> Renderer::BlankLook() const {
  if (!shown_.look || !ColoursOnly(*shown_.look)) return std::nullopt;
  if (editing().background_erase) {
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

void Renderer::PrepareBlanks(std::string& out, int cell_number) {
  const std::optional<CellLook> look = WantedBlank(cell_number);
  if (!look || !ColoursOnly(*look)) return;
  if (!editing().background_erase && *look != CellLook{}) return;
  ApplyLook(out, *look);
}

}  // namespace jotbox
