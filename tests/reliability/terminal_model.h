// A lenient model of the terminal at the other end of the pseudo-terminal: it
// keeps the glyphs on the screen, the cursor, the scroll region and the
// screen modes, follows the editing operations (insert and delete character
// and line, scrolling), and it
// records every escape sequence and every bare control byte it is sent, so
// that a test can say what the terminal was made to do as well as what it
// shows. Colours are not kept.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/types.h"

namespace jotbox::testing {

class TerminalModel {
 public:
  // Bytes as they come; a sequence or character cut between two calls is
  // completed by the next.
  void Feed(std::string_view bytes);

  std::string RowText(int row) const;  // UTF-8, 1-based
  // Whether some row holds the text.
  bool Shows(std::string_view text) const;
  std::string ScreenText() const;  // the rows, one a line

  bool cursor_visible() const { return cursor_visible_; }
  bool alternate_screen() const { return alternate_screen_; }

  // Every escape sequence, whole (ESC included), in order.
  const std::vector<std::string>& sequences() const { return sequences_; }
  // Control bytes that came outside a sequence, BEL included.
  const std::vector<std::uint8_t>& bare_controls() const { return bare_controls_; }

 private:
  // Length of the sequence at the front of bytes; 0 when it is incomplete.
  static std::size_t SequenceLength(std::string_view bytes);
  void Apply(std::string_view sequence);
  void ApplyCsi(std::string_view parameters, char final);
  void Put(char32_t glyph);
  void Clear();
  // The editing operations, on glyphs.
  void InsertCharacters(int count);
  void DeleteCharacters(int count);
  // Lines first..last move up (count < 0) or down, the lines left open blank.
  void MoveLines(int first, int last, int count);
  void LineFeed();
  void ReverseIndex();
  char32_t& CellAt(int row, int column) { return cells_[static_cast<std::size_t>(CellNumber(row, column))]; }
  char32_t CellAt(int row, int column) const { return cells_[static_cast<std::size_t>(CellNumber(row, column))]; }

  std::array<char32_t, kCellCount> cells_{};
  int row_ = 1;
  int column_ = 1;
  bool wrap_pending_ = false;
  int top_ = 1;  // the scroll region
  int bottom_ = kRows;
  bool cursor_visible_ = true;
  bool alternate_screen_ = false;
  std::string held_;
  std::vector<std::string> sequences_;
  std::vector<std::uint8_t> bare_controls_;
};

}  // namespace jotbox::testing
