// The screen edits: the rows and row segments that moved since the last
// frame, and the terminal's line and character operations that move them
// there, keeping the renderer's copy of the screen in step.
#include <algorithm>
#include <array>
#include <cstring>

#include "console/text/cp437.h"
#include "host/renderer_draft.h"

namespace jotbox {

namespace {

// The widest shift of a row segment looked for, and the shortest run of
// shifted cells worth an editing operation.
constexpr int kWidestShift = 8;
constexpr int kShortestShift = 3;

}  // namespace

std::string ScrollRegionString(const TerminalCapabilities& terminal, int top, int bottom) {
  return Formatted(terminal["csr"], top - 1, bottom - 1);  // csr counts lines from 0
}

bool ShiftsCharacters(const TerminalCapabilities& terminal) {
  return !terminal["ich1"].empty() || !terminal["ich"].empty() || !terminal["dch1"].empty() || !terminal["dch"].empty();
}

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
  SegmentShift best;
  int best_run = kShortestShift - 1;
  for (int cells = 1; cells <= std::min(kWidestShift, last - first); ++cells) {
    // Left, then right; a shift right opens its cells at first.
    for (const int count : {-cells, cells}) {
      const int start = count < 0 ? first : first + count;
      const int run = ShiftedRun(row, start, count);
      if (run > best_run) {
        best = SegmentShift{row, first, start, start + run - 1, count};
        best_run = run;
      }
    }
  }
  if (best.count == 0) return std::nullopt;
  return best;
}

int Renderer::Draft::ShiftedRun(int row, int start, int count) const {
  int column = start;
  while (column <= kColumns && column - count >= 1 && column - count <= kColumns) {
    const auto source = static_cast<std::size_t>(CellNumber(row, column - count));
    if (stale_[source] || shown_.cells[source] != WantedCell(CellNumber(row, column))) break;
    ++column;
  }
  return column - start;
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
  for (int blank_column = column; blank_column < column + count; ++blank_column) Blank(CellNumber(row, blank_column));
  Touch(row);
  return true;
}

bool Renderer::Draft::DeleteCharacters(int row, int column, int count) {
  const std::string erase = CountedOperation(terminal(), "dch1", "dch", count);
  if (erase.empty()) return false;
  MoveTo(row, column);
  out_ += erase;
  MoveCells(row, column + count, kColumns, -count);
  for (int blank_column = kColumns - count + 1; blank_column <= kColumns; ++blank_column)
    Blank(CellNumber(row, blank_column));
  Touch(row);
  return true;
}

bool Renderer::Draft::InsertLines(int row, int count) {
  const std::string insert = CountedOperation(terminal(), "il1", "il", count);
  if (insert.empty()) return false;
  MoveTo(row, 1);  // terminals differ on the column the cursor is left in; the first is the same in all
  out_ += insert;
  MoveRows(row, kRows - count, count);
  for (int cell_number = CellNumber(row, 1); cell_number < CellNumber(row + count, 1); ++cell_number)
    Blank(cell_number);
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
  for (int cell_number = CellNumber(kRows - count + 1, 1); cell_number < kCellCount; ++cell_number) Blank(cell_number);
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
    for (int cell_number = CellNumber(top, 1); cell_number < CellNumber(top + lines, 1); ++cell_number)
      Blank(cell_number);
  } else {
    MoveTo(bottom, 1);
    out_ += scroll;
    MoveRows(top + lines, bottom, -lines);
    for (int cell_number = CellNumber(bottom - lines + 1, 1); cell_number < CellNumber(bottom + 1, 1); ++cell_number)
      Blank(cell_number);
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
    const int from_cell = base + column - 1;
    const int to_cell = from_cell + count;
    const auto from = static_cast<std::size_t>(from_cell);
    const auto to = static_cast<std::size_t>(to_cell);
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
  const auto index = static_cast<std::size_t>(cell_number);
  const std::optional<CellLook> blank_look = BlankLook();
  if (blank_look && WantedBlank(cell_number) == blank_look) {
    shown_.cells[index] = WantedCell(cell_number);
    stale_[index] = false;
  } else {
    stale_[index] = true;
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
