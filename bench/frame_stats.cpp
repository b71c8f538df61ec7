/*
 * Works out byte counts and strings that a frame's output can be compared with, without sending
 * anything to a terminal. The counting functions compare two screens cell by cell and measure the
 * UTF-8 glyphs a redraw would need, while the frame builder joins cursor moves, colours and glyphs
 * into one string. They share small helpers that return escape sequences or glyphs as strings, and
 * no state is kept between calls.
 */
#include "frame_stats.h"

#include "console/text/cp437.h"

namespace jotbox::bench {

namespace {

// The shortest absolute cursor move: CUP without the parameters that are 1.
std::string CursorPosition(int row, int column) {
  if (row == 1 && column == 1) return "\x1b[H";
  // Appended, not "literal" + string: GCC 12's Release build misreads that
  // as an overlapping copy.
  std::string move = "\x1b[";
  move.append(std::to_string(row));
  // Row 5, column 1 gives ESC[5H, since a missing parameter counts as 1; row 5, column 12 gives
  // ESC[5;12H.
  if (column != 1) move.append(";").append(std::to_string(column));
  move.append("H");
  return move;
}

// The glyph of a cell over UTF-8; in colour no attribute hides it.
std::string GlyphOf(const Cell& cell) {
  std::string bytes;
  AppendUtf8(bytes, Cp437ToUnicode(cell.character));
  return bytes;
}

// Every attribute of the look, from the reset state.
std::string FullSgr(const CellLook& look) {
  std::string out = "\x1b[0";
  if (look.bold) out += ";1";
  if (look.underline) out += ";4";
  if (look.blink) out += ";5";
  if (look.reverse) out += ";7";
  // Foreground 3 becomes 33 and 12 becomes 94; a negative one adds nothing, so the default colour
  // set by the leading 0 stays.
  if (look.foreground >= 8) {
    out.append(";").append(std::to_string(90 + look.foreground - 8));
  } else if (look.foreground >= 0) {
    out.append(";").append(std::to_string(30 + look.foreground));
  }
  if (look.background >= 0) out.append(";").append(std::to_string(40 + look.background));
  return out + "m";
}

}  // namespace

std::size_t ChangedCellBytes(const VideoMemory& before, const VideoMemory& after) {
  std::size_t bytes = 0;
  for (std::size_t n = 0; n < after.size(); ++n) {
    if (before[n] != after[n]) bytes += GlyphOf(after[n]).size();
  }
  return bytes;
}

std::size_t SpanReferenceBytes(const VideoMemory& before, const VideoMemory& after) {
  int first = -1;
  int last = -1;
  for (int n = 0; n < kCellCount; ++n) {
    if (before[static_cast<std::size_t>(n)] == after[static_cast<std::size_t>(n)]) continue;
    if (first < 0) first = n;
    last = n;
  }
  if (first < 0) return 0;
  // Cell indexes start at 0 but terminal positions at 1: index kColumns is row 2, column 1.
  std::size_t bytes = CursorPosition(first / kColumns + 1, first % kColumns + 1).size();
  for (int n = first; n <= last; ++n) bytes += GlyphOf(after[static_cast<std::size_t>(n)]).size();
  return bytes;
}

bool ChangesOneRow(const VideoMemory& before, const VideoMemory& after) {
  int row = 0;
  for (int n = 0; n < kCellCount; ++n) {
    if (before[static_cast<std::size_t>(n)] == after[static_cast<std::size_t>(n)]) continue;
    // Rows count from 1, so 0 means no change found yet; two equal screens therefore return true.
    if (row == 0) row = n / kColumns + 1;
    if (n / kColumns + 1 != row) return false;
  }
  return true;
}

std::string EveryCellFrame(const VideoMemory& video, const TerminalCapabilities& terminal) {
  std::string out;
  for (int row = 1; row <= kRows; ++row) {
    out += CursorPosition(row, 1);
    for (int column = 1; column <= kColumns; ++column) {
      const Cell& cell = video[static_cast<std::size_t>(CellNumber(row, column))];
      out += FullSgr(LookOf(cell.attribute, DisplayKind::kColour, terminal.colour_count));
      out += GlyphOf(cell);
    }
  }
  return out;
}

}  // namespace jotbox::bench
