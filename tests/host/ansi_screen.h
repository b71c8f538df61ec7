// A small terminal for the renderer tests: it understands exactly the
// sequences the renderer may send, the editing operations among them (insert
// and delete character and line, scroll region, index and reverse index), and
// fails the test on anything else, on a control byte other than ESC, the line
// feed of index and CR, on a character written where the terminal would wrap,
// on an operation where it would not do what it says and on a cursor move the
// terminal's entry does not list (all are listed unless told otherwise). Cells
// that an operation blanks take the background in force with background
// colour erase, the default colours without it.
// Like xterm, it takes the VT100 line-drawing set as G0 or G1 (ESC ( 0 or
// ESC ) 0, back to ASCII with ESC ( B or ESC ) B), both ASCII at first, and
// shifts between them with SO (G1) and SI (G0).
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "console/types.h"
#include "host/renderer.h"

namespace jotbox::testing {

class AnsiScreen {
 public:
  struct Glyph {
    char32_t glyph = U' ';
    CellLook look{};
  };

  AnsiScreen(int rows = kRows, int columns = kColumns, bool background_erase = false);

  // Only these of the relative and column moves (and CR) are taken.
  void ListMoves(const CursorMoves& moves) { listed_moves_ = moves; }

  void Feed(std::string_view bytes);

  const Glyph& At(int row, int column) const;
  std::string RowText(int row) const;  // UTF-8
  int cursor_row() const { return row_; }
  int cursor_column() const { return column_; }
  bool cursor_visible() const { return cursor_visible_; }
  // The parameter of the last DECSCUSR; -1 when none came.
  int cursor_shape() const { return cursor_shape_; }
  int moves() const { return moves_; }
  // The glyphs written now come from the line-drawing set.
  bool line_drawing() const { return line_drawing_sets_[shifted_out_ ? 1 : 0]; }
  bool whole_screen_scrolls() const { return top_ == 1 && bottom_ == rows_; }

 private:
  void Control(std::string_view parameters, bool private_mode, bool space, char final);
  void Select(std::string_view parameters);
  void Put(char32_t glyph);
  Glyph& GlyphAt(int row, int column) { return cells_[static_cast<std::size_t>((row - 1) * columns_ + (column - 1))]; }
  Glyph Blank() const;
  void InsertCharacters(int count);
  void DeleteCharacters(int count);
  // Lines first..last move up (count < 0) or down, the lines left open blank.
  void MoveLines(int first, int last, int count);
  void LineFeed();
  void ReverseIndex();

  int rows_;
  int columns_;
  std::array<Glyph, 200 * 100> cells_{};
  int row_ = 1;
  int column_ = 1;
  bool wrap_pending_ = false;
  bool background_erase_;
  int top_ = 1;  // the scroll region
  int bottom_;
  CellLook look_{};
  bool cursor_visible_ = true;
  int cursor_shape_ = -1;
  int moves_ = 0;
  CursorMoves listed_moves_{};
  std::array<bool, 2> line_drawing_sets_{};  // G0 and G1
  bool shifted_out_ = false;
};

}  // namespace jotbox::testing
