/*
 * Turns the bytes a program sends to its terminal into a grid of glyphs, a cursor and a log of
 * what came. Feed queues bytes in held_, cuts one sequence, control byte or character at a time
 * off the front, and leaves an unfinished tail for the next call. Sequences go through Apply,
 * which logs them, and on to ApplyCsi when they have the CSI form; characters go to Put. Cursor,
 * scroll region and pending wrap are shared by all of these, with rows and columns counted from 1.
 */
#include "reliability/terminal_model.h"

#include <algorithm>
#include <charconv>

#include "console/cp437.h"

namespace jotbox::testing {

namespace {

constexpr char kEsc = '\x1b';
constexpr char kBel = '\x07';

// A byte of 0x80 or more fails this test and the next one whether char is signed or not, so it
// breaks off a CSI sequence.
bool IsFinal(char c) { return c >= 0x40 && c <= 0x7E; }
bool IsParameterOrIntermediate(char c) { return c >= 0x20 && c <= 0x3F; }

// A string sequence (OSC, DCS, PM, APC, SOS) ends with BEL or ESC \.
std::size_t StringSequenceLength(std::string_view bytes) {
  for (std::size_t i = 2; i < bytes.size(); ++i) {
    if (bytes[i] == kBel) return i + 1;
    // An ESC as the last byte may still become the terminator, so the result is 0 and Feed waits
    // for more.
    if (bytes[i] == kEsc && i + 1 < bytes.size() && bytes[i + 1] == '\\') return i + 2;
  }
  return 0;
}

// The result has at least one element, so callers may read n[0] unchecked: "5;12" gives {5, 12},
// ";3" gives {0, 3} and "" gives {0}.
std::vector<int> Numbers(std::string_view parameters) {
  std::vector<int> numbers;
  std::size_t at = 0;
  while (at <= parameters.size()) {
    const std::size_t end = std::min(parameters.find(';', at), parameters.size());
    int value = 0;
    // On an empty or overflowing field from_chars leaves value at 0, which reads as a missing
    // parameter.
    std::from_chars(parameters.data() + at, parameters.data() + end, value);
    numbers.push_back(value);
    at = end + 1;
  }
  return numbers;
}

int OneIfZero(int value) { return value == 0 ? 1 : value; }

}  // namespace

std::size_t TerminalModel::SequenceLength(std::string_view bytes) {
  if (bytes.size() < 2) return 0;
  const char kind = bytes[1];
  if (kind == '[') {
    for (std::size_t i = 2; i < bytes.size(); ++i) {
      if (IsFinal(bytes[i])) return i + 1;
      if (!IsParameterOrIntermediate(bytes[i])) return i;  // broken off: the sequence ends before the byte
    }
    return 0;
  }
  if (kind == ']' || kind == 'P' || kind == '^' || kind == '_' || kind == 'X') return StringSequenceLength(bytes);
  return 2;
}

void TerminalModel::Feed(std::string_view bytes) {
  // rest and the views cut from it point into held_, so it must not change again until the erase
  // after the loop.
  held_.append(bytes);
  std::size_t i = 0;
  while (i < held_.size()) {
    const std::string_view rest = std::string_view(held_).substr(i);
    const auto b = static_cast<std::uint8_t>(rest[0]);
    if (b == 0x1B) {
      const std::size_t length = SequenceLength(rest);
      if (length == 0) break;
      Apply(rest.substr(0, length));
      i += length;
    } else if (b < 0x20 || b == 0x7F) {
      bare_controls_.push_back(b);
      if (b == '\n') LineFeed();  // the output is not post-processed: index, the column kept
      ++i;
    } else {
      const Utf8Step step = DecodeUtf8(rest);
      if (step.used == 0) break;
      // Malformed input takes a cell as U+FFFD instead of vanishing.
      Put(step.glyph.value_or(U'\uFFFD'));
      i += step.used;
    }
  }
  held_.erase(0, i);
}

void TerminalModel::Apply(std::string_view sequence) {
  sequences_.emplace_back(sequence);
  if (sequence == "\x1bM") {
    ReverseIndex();
    return;
  }
  // The size test matters because '[' is itself in the final range: a broken-off "\x1b[" would
  // otherwise pass and make size() - 3 wrap around.
  if (sequence.size() >= 3 && sequence[1] == '[' && IsFinal(sequence.back())) {
    ApplyCsi(sequence.substr(2, sequence.size() - 3), sequence.back());
  }
}

void TerminalModel::ApplyCsi(std::string_view parameters, char final) {
  if (!parameters.empty() && parameters[0] == '?') {
    const bool on = final == 'h';
    // Any other final would count as a reset, since on is false for it.
    if (final != 'h' && final != 'l') return;
    for (int mode : Numbers(parameters.substr(1))) {
      if (mode == 25) cursor_visible_ = on;
      if (mode == 1049) {
        alternate_screen_ = on;
        Clear();
      }
    }
    return;
  }
  if (parameters.find_first_of(" >=<!") != std::string_view::npos) return;  // shapes, queries: nothing shown
  const std::vector<int> n = Numbers(parameters);
  wrap_pending_ = false;
  switch (final) {
    case 'H':
      row_ = std::clamp(OneIfZero(n[0]), 1, kRows);
      column_ = std::clamp(OneIfZero(n.size() > 1 ? n[1] : 1), 1, kColumns);
      break;
    case 'G': column_ = std::clamp(OneIfZero(n[0]), 1, kColumns); break;
    case 'C': column_ = std::min(column_ + OneIfZero(n[0]), kColumns); break;
    case 'D': column_ = std::max(column_ - OneIfZero(n[0]), 1); break;
    case 'J':
      if (n[0] == 2) Clear();
      break;
    case '@': InsertCharacters(OneIfZero(n[0])); break;
    case 'P': DeleteCharacters(OneIfZero(n[0])); break;
    case 'L':
      // Outside the scroll region no line moves. With the region 1 to 10, the cursor on row 5 and
      // a count of 2, row 8 goes to 10 and rows 5 and 6 become blank.
      if (row_ >= top_ && row_ <= bottom_) MoveLines(row_, bottom_, OneIfZero(n[0]));
      column_ = 1;
      break;
    case 'M':
      if (row_ >= top_ && row_ <= bottom_) MoveLines(row_, bottom_, -OneIfZero(n[0]));
      column_ = 1;
      break;
    case 'S': MoveLines(top_, bottom_, -OneIfZero(n[0])); break;
    case 'T': MoveLines(top_, bottom_, OneIfZero(n[0])); break;
    case 'r':
      top_ = std::clamp(OneIfZero(n[0]), 1, kRows);
      // The lower limit top_ keeps the region from turning inside out: "5;3" gives 5 to 5.
      bottom_ = n.size() > 1 && n[1] > 0 ? std::clamp(n[1], top_, kRows) : kRows;
      row_ = column_ = 1;
      break;
    default: break;  // colours and the rest change no glyph
  }
}

// The wrap is put off until the next glyph, so filling the last column does not yet move the
// cursor off its row.
void TerminalModel::Put(char32_t glyph) {
  if (wrap_pending_) {
    wrap_pending_ = false;
    column_ = 1;
    if (row_ < kRows) ++row_;
  }
  CellAt(row_, column_) = glyph;
  if (column_ < kColumns) {
    ++column_;
  } else {
    wrap_pending_ = true;
  }
}

void TerminalModel::Clear() { cells_.fill(U' '); }

void TerminalModel::InsertCharacters(int count) {
  // Runs from the right so that each cell is read before it is overwritten; DeleteCharacters runs
  // from the left for the same reason.
  for (int column = kColumns; column >= column_; --column) {
    CellAt(row_, column) = column - count >= column_ ? CellAt(row_, column - count) : U' ';
  }
}

void TerminalModel::DeleteCharacters(int count) {
  for (int column = column_; column <= kColumns; ++column) {
    CellAt(row_, column) = column + count <= kColumns ? CellAt(row_, column + count) : U' ';
  }
}

// Each row takes the one at row - count, or blanks when that lies outside first..last. The
// direction of the loops keeps a source row intact until it is copied.
void TerminalModel::MoveLines(int first, int last, int count) {
  const auto from_row = [&](int row) { return row - count; };
  const auto fill = [&](int row) {
    const int from = from_row(row);
    for (int column = 1; column <= kColumns; ++column) {
      CellAt(row, column) = from >= first && from <= last ? CellAt(from, column) : U' ';
    }
  };
  if (count > 0) {
    for (int row = last; row >= first; --row) fill(row);
  } else {
    for (int row = first; row <= last; ++row) fill(row);
  }
}

void TerminalModel::LineFeed() {
  wrap_pending_ = false;
  if (row_ == bottom_) {
    MoveLines(top_, bottom_, -1);
  } else if (row_ < kRows) {
    ++row_;
  }
}

void TerminalModel::ReverseIndex() {
  wrap_pending_ = false;
  if (row_ == top_) {
    MoveLines(top_, bottom_, 1);
  } else if (row_ > 1) {
    --row_;
  }
}

std::string TerminalModel::RowText(int row) const {
  std::string text;
  for (int column = 1; column <= kColumns; ++column) {
    const char32_t glyph = CellAt(row, column);
    // Cells hold 0 until the first Clear or Put, and such a cell reads as a blank.
    AppendUtf8(text, glyph == 0 ? U' ' : glyph);
  }
  return text;
}

// Rows are searched singly, so a text that runs over the right edge is not found.
bool TerminalModel::Shows(std::string_view text) const {
  for (int row = 1; row <= kRows; ++row) {
    if (RowText(row).find(text) != std::string::npos) return true;
  }
  return false;
}

std::string TerminalModel::ScreenText() const {
  std::string text;
  for (int row = 1; row <= kRows; ++row) text += RowText(row) + "\n";
  return text;
}

}  // namespace jotbox::testing
