// The terminal of the tests: the glyphs and colours on the screen, the
// cursor, the scroll region, the character sets and the screen modes, with
// the editing operations (insert and delete character and line, scrolling,
// index and reverse index). Bytes may come in any pieces: a sequence or
// character cut between two feeds is completed by the next.
//
// A strict screen (the default) understands exactly the sequences the
// renderer may send and fails the test on anything else: a control byte
// other than ESC, SO, SI, CR and the line feed of index; a character written
// where the terminal would wrap; an operation where it would not do what it
// says; a cursor move the terminal's entry does not list (all are listed
// unless told otherwise); a sequence left cut off at the end of a feed.
//
// A lenient screen takes any program's output as a terminal would (it wraps,
// passes over what it does not know) and records every escape sequence and
// bare control byte, so that a test can say what the terminal was made to do
// as well as what it shows.
//
// Cells that an operation blanks take the background in force with
// background colour erase, the default colours without it. Like xterm, it
// takes the VT100 line-drawing set as G0 or G1 (ESC ( 0 or ESC ) 0, back to
// ASCII with ESC ( B or ESC ) B), both ASCII at first, and shifts between
// them with SO (G1) and SI (G0).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/device/types.h"
#include "host/renderer.h"

namespace jotbox::testing {

class AnsiScreen {
 public:
  struct Glyph {
    char32_t glyph = U' ';
    CellLook look{};
  };

  AnsiScreen(int rows = kRows, int columns = kColumns, bool background_erase = false);
  // 80x25, without background colour erase.
  static AnsiScreen Lenient();

  // Only these of the relative and column moves (and CR) are taken.
  void ListMoves(const CursorMoves& moves) { listed_moves_ = moves; }

  void Feed(std::string_view bytes);

  const Glyph& At(int row, int column) const;
  std::string RowText(int row) const;  // UTF-8, 1-based
  // Whether some row holds the text.
  bool Shows(std::string_view text) const;
  std::string ScreenText() const;  // the rows, one a line

  int cursor_row() const { return row_; }
  int cursor_column() const { return column_; }
  bool cursor_visible() const { return cursor_visible_; }
  // The parameter of the last DECSCUSR; -1 when none came.
  int cursor_shape() const { return cursor_shape_; }
  bool alternate_screen() const { return alternate_screen_; }
  // The glyphs written now come from the line-drawing set.
  bool line_drawing() const { return line_drawing_sets_[shifted_out_ ? 1 : 0]; }
  bool whole_screen_scrolls() const { return top_ == 1 && bottom_ == rows_; }

  // Lenient only: every escape sequence, whole (ESC included), in order, and
  // the control bytes that came outside a sequence, BEL included.
  const std::vector<std::string>& sequences() const { return sequences_; }
  const std::vector<std::uint8_t>& bare_controls() const { return bare_controls_; }

 private:
  // A strict screen refuses what does not hold.
  bool Refuses(bool holds) const { return strict_ && !holds; }
  // A count or position parameter: absent is 1 (0 too, on a lenient screen).
  int CountOr1(int value) const { return value < 0 || (!strict_ && value == 0) ? 1 : value; }

  void Control(std::uint8_t byte);
  void Apply(std::string_view sequence);
  void ApplyCsi(std::string_view parameters, bool private_mode, bool space, char final);
  void SetPrivateModes(std::string_view parameters, bool on);
  void Select(std::string_view parameters);
  void Put(char32_t glyph);
  Glyph& GlyphAt(int row, int column) { return cells_[static_cast<std::size_t>((row - 1) * columns_ + (column - 1))]; }
  Glyph Blank() const;
  void Clear();
  void InsertCharacters(int count);
  void DeleteCharacters(int count);
  // Lines first..last move up (count < 0) or down, the lines left open blank.
  void MoveLines(int first, int last, int count);
  void LineFeed();
  void ReverseIndex();
  void KeepCursorOnTheScreen();

  int rows_;
  int columns_;
  bool background_erase_;
  bool strict_ = true;
  std::vector<Glyph> cells_;  // row by row
  int row_ = 1;
  int column_ = 1;
  bool wrap_pending_ = false;
  int top_ = 1;  // the scroll region
  int bottom_;
  CellLook look_{};
  bool cursor_visible_ = true;
  int cursor_shape_ = -1;
  bool alternate_screen_ = false;
  CursorMoves listed_moves_{};
  std::array<bool, 2> line_drawing_sets_{};  // G0 and G1
  bool shifted_out_ = false;
  std::string held_;  // the front of a sequence or character still to come
  std::vector<std::string> sequences_;
  std::vector<std::uint8_t> bare_controls_;
};

}  // namespace jotbox::testing
