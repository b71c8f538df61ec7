/*
 * Plays terminal output onto a grid of cells and reports whatever the model does not accept as a
 * test failure. Feed splits the bytes into escape sequences, control bytes and UTF-8 characters;
 * Control acts on the CSI sequences and Put writes the characters. Cursor, look, scroll region,
 * character sets and pending wrap carry over from one Feed to the next, so frames can be fed one
 * after another. A single sequence or character must arrive whole within one call.
 */
#include "host/ansi_screen.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstdlib>
#include <vector>

#include "console/cp437.h"

namespace jotbox::testing {

namespace {

// An absent parameter is kept as -1: "" gives {-1} and "5;" gives {5, -1}. The result therefore
// has at least one entry, which is why callers read n[0] without asking for the size.
std::vector<int> Numbers(std::string_view parameters) {
  std::vector<int> numbers;
  std::size_t at = 0;
  while (at <= parameters.size()) {
    const std::size_t end = std::min(parameters.find(';', at), parameters.size());
    int value = -1;  // absent
    if (end > at) std::from_chars(parameters.data() + at, parameters.data() + end, value);
    numbers.push_back(value);
    at = end + 1;
  }
  return numbers;
}

// An explicit 0 is kept and only an absent value takes the fallback, so CSI 0 H gives row 0 and
// fails the bounds check in Control.
int Or(int value, int fallback) { return value < 0 ? fallback : value; }

}  // namespace

// Rows times columns must stay within the 20000 entries of cells_. The scroll region starts as the
// whole screen.
AnsiScreen::AnsiScreen(int rows, int columns, bool background_erase)
    : rows_(rows), columns_(columns), background_erase_(background_erase), bottom_(rows) {}

// Rows and columns count from 1: with 80 columns, row 2, column 1 is index 80.
const AnsiScreen::Glyph& AnsiScreen::At(int row, int column) const {
  return cells_[static_cast<std::size_t>((row - 1) * columns_ + (column - 1))];
}

std::string AnsiScreen::RowText(int row) const {
  std::string text;
  for (int column = 1; column <= columns_; ++column) AppendUtf8(text, At(row, column).glyph);
  return text;
}

namespace {

// The glyphs of the VT100 line-drawing set for ` to ~, as xterm draws them.
constexpr std::u32string_view kLineDrawingGlyphs = U"◆▒␉␌␍␊°±␤␋┘┐┌└┼⎺⎻─⎼⎽├┤┴┬│≤≥π≠£·";

// 'q' is 17 places after '`' and so gives '─'. Characters outside the range, such as digits, show
// as themselves even while the set is in use.
char32_t LineDrawingGlyph(char32_t glyph) {
  if (glyph < U'`' || glyph > U'~') return glyph;
  return kLineDrawingGlyphs[glyph - U'`'];
}

}  // namespace

void AnsiScreen::Feed(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    // Must come before the general ESC branch, which accepts nothing but '['. It changes what G0
    // or G1 holds, not which of the two is in use.
    if (b == 0x1B && i + 2 < bytes.size() && (bytes[i + 1] == '(' || bytes[i + 1] == ')') &&
        (bytes[i + 2] == '0' || bytes[i + 2] == 'B')) {
      line_drawing_sets_[bytes[i + 1] == '(' ? 0 : 1] = bytes[i + 2] == '0';
      i += 3;
      continue;
    }
    // Taken before the control-byte check below, which would report both as failures.
    if (b == 0x0E || b == 0x0F) {  // SO and SI: G1 or G0 in use
      shifted_out_ = b == 0x0E;
      ++i;
      continue;
    }
    if (b == 0x1B && i + 1 < bytes.size() && bytes[i + 1] == 'M') {
      ReverseIndex();
      i += 2;
      continue;
    }
    if (b == '\r') {
      EXPECT_TRUE(listed_moves_.return_to_first_column) << "CR at byte " << i << ": the entry has no cr";
      wrap_pending_ = false;
      column_ = 1;
      ++moves_;
      ++i;
      continue;
    }
    if (b == '\n') {
      LineFeed();
      ++i;
      continue;
    }
    if (b == 0x1B) {
      // Without '[' the end of the sequence is unknown, so the rest of the bytes is dropped rather
      // than misread as text.
      if (i + 1 >= bytes.size() || bytes[i + 1] != '[') {
        ADD_FAILURE() << "ESC without [ at byte " << i;
        return;
      }
      // Reads an optional '?', then digits and semicolons, an optional blank and the final byte:
      // ESC [ 2 blank q gives parameters "2", space set and final 'q'.
      std::size_t j = i + 2;
      const bool private_mode = j < bytes.size() && bytes[j] == '?';
      if (private_mode) ++j;
      const std::size_t start = j;
      while (j < bytes.size() && ((bytes[j] >= '0' && bytes[j] <= '9') || bytes[j] == ';')) ++j;
      const std::string_view parameters = bytes.substr(start, j - start);
      const bool space = j < bytes.size() && bytes[j] == ' ';
      if (space) ++j;
      if (j >= bytes.size()) {
        ADD_FAILURE() << "sequence cut off at byte " << i;
        return;
      }
      Control(parameters, private_mode, space, bytes[j]);
      i = j + 1;
      continue;
    }
    if (b < 0x20 || b == 0x7F) {
      ADD_FAILURE() << "control byte " << static_cast<int>(b) << " reached the terminal at byte " << i;
      ++i;
      continue;
    }
    const Utf8Step step = DecodeUtf8(bytes.substr(i));
    if (step.used == 0 || !step.glyph) {
      ADD_FAILURE() << "broken UTF-8 at byte " << i;
      return;
    }
    Put(line_drawing() ? LineDrawingGlyph(*step.glyph) : *step.glyph);
    i += step.used;
  }
}

void AnsiScreen::Control(std::string_view parameters, bool private_mode, bool space, char final) {
  const std::vector<int> n = Numbers(parameters);
  if (private_mode) {
    // 12: the cursor's blinking (xterm's cnorm); c: the console's cursor size (linux).
    const bool known = ((n[0] == 25 || n[0] == 2026 || n[0] == 12) && (final == 'h' || final == 'l')) ||
                       ((n[0] == 0 || n[0] == 1) && final == 'c');
    EXPECT_TRUE(known) << "unknown private mode " << n[0] << final;
    // Only mode 25 changes the model; the other known modes are accepted without effect.
    if (n[0] == 25) cursor_visible_ = final == 'h';
    return;
  }
  if (space) {
    EXPECT_EQ(final, 'q');
    cursor_shape_ = Or(n[0], 0);
    return;
  }
  // Colour changes and mode settings leave a pending wrap in place, so a character written after
  // them at the margin is still caught. The other sequences that get here cancel it.
  wrap_pending_ = wrap_pending_ && (final == 'm' || final == 'h');
  switch (final) {
    case 'H':
      row_ = Or(n[0], 1);
      column_ = n.size() > 1 ? Or(n[1], 1) : 1;
      ++moves_;
      break;
    case 'G':
      EXPECT_TRUE(listed_moves_.column) << "CSI G: the entry has no column move (hpa)";
      column_ = Or(n[0], 1);
      ++moves_;
      break;
    case 'C':
      EXPECT_TRUE(listed_moves_.forward) << "CSI C: the entry has no cuf";
      column_ += Or(n[0], 1);
      ++moves_;
      break;
    case 'D':
      EXPECT_TRUE(listed_moves_.back) << "CSI D: the entry has no cub";
      column_ -= Or(n[0], 1);
      ++moves_;
      break;
    case 'J':
      EXPECT_EQ(n[0], 2);
      for (Glyph& cell : cells_) cell = Glyph{U' ', look_};
      break;
    case 'm': Select(parameters); break;
    case '@': InsertCharacters(Or(n[0], 1)); break;
    case 'P': DeleteCharacters(Or(n[0], 1)); break;
    // Works from the cursor's row to the bottom of the region, so lines above the cursor stay. A
    // positive count opens lines (L), a negative one removes them (M).
    case 'L':
    case 'M':
      EXPECT_TRUE(row_ >= top_ && row_ <= bottom_) << "a line operation outside the scroll region";
      MoveLines(row_, bottom_, final == 'L' ? Or(n[0], 1) : -Or(n[0], 1));
      column_ = 1;
      ++moves_;
      break;
    case 'S': MoveLines(top_, bottom_, -Or(n[0], 1)); break;
    case 'T': MoveLines(top_, bottom_, Or(n[0], 1)); break;
    case 'r':
      top_ = Or(n[0], 1);
      bottom_ = n.size() > 1 ? Or(n[1], rows_) : rows_;
      EXPECT_TRUE(top_ < bottom_ && bottom_ <= rows_) << "scroll region " << top_ << " to " << bottom_;
      // Setting the region also sends the cursor home, so the renderer has to position it again
      // afterwards.
      row_ = column_ = 1;
      ++moves_;
      break;
    case 'h': EXPECT_EQ(n[0], 34) << "only the cursor mode of cnorm"; break;
    default: ADD_FAILURE() << "unknown sequence ending in " << final;
  }
  EXPECT_TRUE(row_ >= 1 && row_ <= rows_ && column_ >= 1 && column_ <= columns_)
      << "cursor moved off the screen to " << row_ << "," << column_;
}

// Parameters apply from left to right, so 0;1;31 clears the look before setting bold and red. A
// bare CSI m arrives as -1 and resets like 0.
void AnsiScreen::Select(std::string_view parameters) {
  for (int p : Numbers(parameters)) {
    if (p <= 0) {
      look_ = CellLook{};
    } else if (p == 1) {
      look_.bold = true;
    } else if (p == 22) {
      look_.bold = false;
    } else if (p == 4 || p == 24) {
      look_.underline = p == 4;
    } else if (p == 5 || p == 25) {
      look_.blink = p == 5;
    } else if (p == 7 || p == 27) {
      look_.reverse = p == 7;
    } else if (p >= 30 && p <= 37) {
      look_.foreground = static_cast<std::int8_t>(p - 30);
    } else if (p == 39) {
      look_.foreground = -1;
    } else if (p >= 40 && p <= 47) {
      look_.background = static_cast<std::int8_t>(p - 40);
    } else if (p == 49) {
      look_.background = -1;
    } else if (p >= 90 && p <= 97) {
      // The bright colours are 8 to 15: 91 becomes 9.
      look_.foreground = static_cast<std::int8_t>(p - 90 + 8);
    } else {
      ADD_FAILURE() << "unknown SGR parameter " << p;
    }
  }
}

// With background erase only the two colours carry over; bold, underline, blink and reverse do not
// reach a blanked cell.
AnsiScreen::Glyph AnsiScreen::Blank() const {
  if (!background_erase_) return Glyph{};
  CellLook look;
  look.foreground = look_.foreground;
  look.background = look_.background;
  return Glyph{U' ', look};
}

void AnsiScreen::InsertCharacters(int count) {
  EXPECT_TRUE(count >= 1 && column_ + count - 1 <= columns_) << "insert of " << count << " at column " << column_;
  // Runs from the right so that each cell is read before it is overwritten. With the cursor at 10
  // and a count of 2, column 12 takes column 10, and 10 and 11 become blank.
  for (int column = columns_; column >= column_; --column) {
    GlyphAt(row_, column) = column - count >= column_ ? GlyphAt(row_, column - count) : Blank();
  }
}

void AnsiScreen::DeleteCharacters(int count) {
  EXPECT_TRUE(count >= 1 && column_ + count - 1 <= columns_) << "delete of " << count << " at column " << column_;
  // Runs from the left for the same reason, as here the source lies to the right.
  for (int column = column_; column <= columns_; ++column) {
    GlyphAt(row_, column) = column + count <= columns_ ? GlyphAt(row_, column + count) : Blank();
  }
}

void AnsiScreen::MoveLines(int first, int last, int count) {
  EXPECT_TRUE(count != 0 && std::abs(count) <= last - first + 1) << "a move of " << count << " lines";
  // A source row outside first..last means a line left open: moving 1..25 by -1 fills row 1 from
  // row 2 and blanks row 25.
  const auto fill = [&](int row) {
    const int from = row - count;
    for (int column = 1; column <= columns_; ++column) {
      GlyphAt(row, column) = from >= first && from <= last ? GlyphAt(from, column) : Blank();
    }
  };
  // The row order follows the direction, so that no source row is overwritten before it is copied.
  if (count > 0) {
    for (int row = last; row >= first; --row) fill(row);
  } else {
    for (int row = first; row <= last; ++row) fill(row);
  }
}

void AnsiScreen::LineFeed() {
  wrap_pending_ = false;
  EXPECT_EQ(row_, bottom_) << "a line feed away from the bottom of the scroll region";
  if (row_ == bottom_) MoveLines(top_, bottom_, -1);
}

void AnsiScreen::ReverseIndex() {
  wrap_pending_ = false;
  EXPECT_EQ(row_, top_) << "a reverse index away from the top of the scroll region";
  if (row_ == top_) MoveLines(top_, bottom_, 1);
}

// Filling the last column leaves the cursor there with the wrap pending; only a further character
// without a move in between is a failure.
void AnsiScreen::Put(char32_t glyph) {
  EXPECT_FALSE(wrap_pending_) << "a character written past the right margin wraps";
  cells_[static_cast<std::size_t>((row_ - 1) * columns_ + (column_ - 1))] = Glyph{glyph, look_};
  if (column_ < columns_) {
    ++column_;
  } else {
    wrap_pending_ = true;
  }
}

}  // namespace jotbox::testing
