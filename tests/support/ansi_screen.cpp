/*
 * Keeps a grid of glyphs and looks up to date from a stream of terminal output. Feed gathers the
 * bytes and cuts them into control bytes, escape sequences and UTF-8 characters, which Control,
 * Apply and Put turn into changes of the shared cursor, scroll region, look and cells. Apply sorts
 * out the sequences and hands those that open with ESC [ to ApplyCsi. Refuses is true only on a
 * strict screen whose condition does not hold; ADD_FAILURE records that without leaving the
 * function, so a strict screen goes on after a failure.
 */
#include "support/ansi_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>

#include "console/text/cp437.h"

namespace jotbox::testing {

namespace {

constexpr char kEsc = '\x1b';
constexpr char kBel = '\x07';

bool IsFinal(char c) { return c >= 0x40 && c <= 0x7E; }
bool IsParameterOrIntermediate(char c) { return c >= 0x20 && c <= 0x3F; }
bool IsIntermediate(char c) { return c >= 0x20 && c <= 0x2F; }

// A string sequence (OSC, DCS, PM, APC, SOS) ends with BEL or ESC \.
std::size_t StringSequenceLength(std::string_view bytes) {
  // The search starts after the two introducer bytes. An ESC as the very last byte does not end
  // the string, since its backslash may still come; the result is then 0 and the caller waits.
  for (std::size_t i = 2; i < bytes.size(); ++i) {
    if (bytes[i] == kBel) return i + 1;
    if (bytes[i] == kEsc && i + 1 < bytes.size() && bytes[i + 1] == '\\') return i + 2;
  }
  return 0;
}

// Length of the escape sequence at the front of bytes; 0 when it is incomplete.
std::size_t SequenceLength(std::string_view bytes) {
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
  if (IsIntermediate(kind)) {  // ESC ( 0 and the like: intermediates, then the final byte
    // For ESC ( 0 the loop stops at index 2, the final byte, and the length is 3; with only ESC (
    // it runs off the end and gives 0.
    std::size_t i = 1;
    while (i < bytes.size() && IsIntermediate(bytes[i])) ++i;
    return i < bytes.size() ? i + 1 : 0;
  }
  return 2;
}

// The parameters; -1 for an absent one.
std::vector<int> Numbers(std::string_view parameters) {
  std::vector<int> numbers;
  std::size_t at = 0;
  // The <= lets an empty tail count as one more parameter: "" gives {-1}, "5;" gives {5, -1}. The
  // result therefore holds at least one number, which callers rely on when they read n[0]
  // unchecked.
  while (at <= parameters.size()) {
    const std::size_t end = std::min(parameters.find(';', at), parameters.size());
    int value = -1;
    // A number too large for int leaves value at -1, the same as an absent one.
    if (end > at) std::from_chars(parameters.data() + at, parameters.data() + end, value);
    numbers.push_back(value);
    at = end + 1;
  }
  return numbers;
}

// The glyphs of the VT100 line-drawing set for ` to ~, as xterm draws them.
constexpr std::u32string_view kLineDrawingGlyphs = U"◆▒␉␌␍␊°±␤␋┘┐┌└┼⎺⎻─⎼⎽├┤┴┬│≤≥π≠£·";

char32_t LineDrawingGlyph(char32_t glyph) {
  if (glyph < U'`' || glyph > U'~') return glyph;
  // The range test above keeps the index within the 31 glyphs: 'q' is 17 places after '`' and
  // gives ─.
  return kLineDrawingGlyphs[glyph - U'`'];
}

}  // namespace

AnsiScreen::AnsiScreen(int rows, int columns, bool background_erase)
    : rows_(rows),
      columns_(columns),
      background_erase_(background_erase),
      cells_(static_cast<std::size_t>(rows * columns)),
      bottom_(rows) {}

AnsiScreen AnsiScreen::Lenient() {
  AnsiScreen screen;
  screen.strict_ = false;
  return screen;
}

const AnsiScreen::Glyph& AnsiScreen::At(int row, int column) const {
  // Rows and columns count from 1, so on an 80-column screen row 2, column 1 is cell 80. The range
  // is not checked; the caller must keep to it.
  return cells_[static_cast<std::size_t>((row - 1) * columns_ + (column - 1))];
}

std::string AnsiScreen::RowText(int row) const {
  std::string text;
  for (int column = 1; column <= columns_; ++column) AppendUtf8(text, At(row, column).glyph);
  return text;
}

bool AnsiScreen::Shows(std::string_view text) const {
  for (int row = 1; row <= rows_; ++row) {
    // Each row is searched by itself, so text that runs on from one row to the next is not found.
    if (RowText(row).find(text) != std::string::npos) return true;
  }
  return false;
}

std::string AnsiScreen::ScreenText() const {
  std::string text;
  for (int row = 1; row <= rows_; ++row) {
    text += RowText(row);
    text += '\n';
  }
  return text;
}

void AnsiScreen::Feed(std::string_view bytes) {
  held_.append(bytes);
  std::size_t i = 0;
  while (i < held_.size()) {
    // A view into held_, which must stay unchanged until the loop is over; that is why the
    // consumed bytes are erased in one go afterwards.
    const std::string_view rest = std::string_view(held_).substr(i);
    const auto b = static_cast<std::uint8_t>(rest[0]);
    if (b == 0x1B) {
      const std::size_t length = SequenceLength(rest);
      // An incomplete sequence stays at the front of what is left in held_, to be parsed again
      // from its ESC once more bytes have come.
      if (length == 0) break;
      Apply(rest.substr(0, length));
      i += length;
    } else if (b < 0x20 || b == 0x7F) {
      Control(b);
      ++i;
    } else {
      const Utf8Step step = DecodeUtf8(rest);
      if (step.used == 0) break;
      if (Refuses(step.glyph.has_value())) ADD_FAILURE() << "broken UTF-8 at byte " << i;
      const char32_t glyph = step.glyph.value_or(U'\uFFFD');
      Put(line_drawing() ? LineDrawingGlyph(glyph) : glyph);
      i += step.used;
    }
  }
  held_.erase(0, i);
  // On a strict screen the remainder is reported and dropped, so that one cut-off sequence does
  // not spoil the next feed; a lenient screen keeps it for completion.
  if (Refuses(held_.empty())) {
    ADD_FAILURE() << "a sequence or character cut off at the end: " << held_.size() << " bytes";
    held_.clear();
  }
}

void AnsiScreen::Control(std::uint8_t byte) {
  if (!strict_) bare_controls_.push_back(byte);
  switch (byte) {
    case 0x0E:  // SO and SI: G1 or G0 in use
    case 0x0F: shifted_out_ = byte == 0x0E; break;
    case '\r':
      if (Refuses(listed_moves_.return_to_first_column)) ADD_FAILURE() << "CR: the entry has no cr";
      // Without this, a glyph after a full row and a CR would still wrap to the next row instead
      // of overwriting the first column of this one.
      wrap_pending_ = false;
      column_ = 1;
      break;
    case '\n': LineFeed(); break;  // the output is not post-processed: index, the column kept
    default:
      if (Refuses(false)) ADD_FAILURE() << "control byte " << int{byte} << " reached the terminal";
  }
}

void AnsiScreen::Apply(std::string_view sequence) {
  if (!strict_) sequences_.emplace_back(sequence);
  if (sequence == "\x1bM") {
    ReverseIndex();
    return;
  }
  if (sequence.size() == 3 && (sequence[1] == '(' || sequence[1] == ')')) {
    if (Refuses(sequence[2] == '0' || sequence[2] == 'B')) ADD_FAILURE() << "unknown character set " << sequence[2];
    line_drawing_sets_[sequence[1] == '(' ? 0 : 1] = sequence[2] == '0';
    return;
  }
  // Catches string sequences, two-byte escapes such as ESC 7, and a CSI broken off after a
  // parameter: ESC [ 3 followed by another ESC arrives here as three bytes ending in '3', which is
  // no final byte.
  if (sequence[1] != '[' || !IsFinal(sequence.back())) {
    if (Refuses(false)) ADD_FAILURE() << "ESC without [: ESC " << sequence.substr(1);
    return;
  }
  // The 3 stands for ESC, [ and the final byte. ESC [ ? 2 5 l leaves "?25", then "25" with
  // private_mode set; ESC [ 2 SP q leaves "2" with space set.
  std::string_view parameters = sequence.substr(2, sequence.size() - 3);
  const bool private_mode = parameters.starts_with('?');
  if (private_mode) parameters.remove_prefix(1);
  const bool space = parameters.ends_with(' ');
  if (space) parameters.remove_suffix(1);
  if (parameters.find_first_not_of("0123456789;") != std::string_view::npos) {
    // Queries and the like: nothing shown.
    if (Refuses(false)) ADD_FAILURE() << "unknown sequence ESC " << sequence.substr(1);
    return;
  }
  ApplyCsi(parameters, private_mode, space, sequence.back());
}

void AnsiScreen::ApplyCsi(std::string_view parameters, bool private_mode, bool space, char final) {
  const std::vector<int> n = Numbers(parameters);
  if (private_mode) {
    if (final == 'h' || final == 'l') {
      SetPrivateModes(parameters, final == 'h');
    } else if (Refuses(final == 'c' && (n[0] == 0 || n[0] == 1))) {  // c: the console's cursor size (linux)
      ADD_FAILURE() << "unknown private mode " << n[0] << final;
    }
    return;
  }
  if (space) {
    if (Refuses(final == 'q')) ADD_FAILURE() << "unknown sequence ending in space " << final;
    if (final == 'q') cursor_shape_ = std::max(n[0], 0);
    return;
  }
  // A change of look between two glyphs must not lose the pending wrap, or the next glyph would
  // overwrite the last column unnoticed. Private modes and the cursor shape have returned above
  // and keep it too; the other sequences drop it.
  wrap_pending_ = wrap_pending_ && (final == 'm' || final == 'h');
  const bool inside_region = row_ >= top_ && row_ <= bottom_;
  switch (final) {
    case 'H':
      row_ = CountOr1(n[0]);
      column_ = n.size() > 1 ? CountOr1(n[1]) : 1;
      break;
    case 'G':
      if (Refuses(listed_moves_.column)) ADD_FAILURE() << "CSI G: the entry has no column move (hpa)";
      column_ = CountOr1(n[0]);
      break;
    case 'C':
      if (Refuses(listed_moves_.forward)) ADD_FAILURE() << "CSI C: the entry has no cuf";
      // May step past the margin for the moment: column 79 plus 3 is 82 on an 80-column screen,
      // which KeepCursorOnTheScreen reports and brings back to 80 after the switch.
      column_ += CountOr1(n[0]);
      break;
    case 'D':
      if (Refuses(listed_moves_.back)) ADD_FAILURE() << "CSI D: the entry has no cub";
      column_ -= CountOr1(n[0]);
      break;
    case 'J':
      if (Refuses(n[0] == 2)) ADD_FAILURE() << "an erase other than the whole screen";
      if (n[0] == 2) Clear();
      break;
    case 'm': Select(parameters); break;
    case '@': InsertCharacters(CountOr1(n[0])); break;
    case 'P': DeleteCharacters(CountOr1(n[0])); break;
    case 'L':
    case 'M':
      if (Refuses(inside_region)) ADD_FAILURE() << "a line operation outside the scroll region";
      // The cursor's row acts as the top of the region: inserting pushes it and the lines below
      // down, deleting pulls the lines below up over it, and lines past bottom_ stay put.
      if (inside_region) MoveLines(row_, bottom_, final == 'L' ? CountOr1(n[0]) : -CountOr1(n[0]));
      column_ = 1;
      break;
    case 'S': MoveLines(top_, bottom_, -CountOr1(n[0])); break;
    case 'T': MoveLines(top_, bottom_, CountOr1(n[0])); break;
    case 'r':
      top_ = CountOr1(n[0]);
      bottom_ = n.size() > 1 && n[1] > 0 ? n[1] : rows_;
      // Checked before the clamps so that the message shows the numbers received. top_ is clamped
      // first because it is the lower bound for bottom_.
      if (Refuses(top_ < bottom_ && bottom_ <= rows_)) ADD_FAILURE() << "scroll region " << top_ << " to " << bottom_;
      top_ = std::clamp(top_, 1, rows_);
      bottom_ = std::clamp(bottom_, top_, rows_);
      row_ = column_ = 1;
      break;
    case 'h':
      if (Refuses(n[0] == 34)) ADD_FAILURE() << "only the cursor mode of cnorm";
      break;
    default:
      if (Refuses(false)) ADD_FAILURE() << "unknown sequence ending in " << final;  // colours and the rest
  }
  KeepCursorOnTheScreen();
}

void AnsiScreen::SetPrivateModes(std::string_view parameters, bool on) {
  for (const int mode : Numbers(parameters)) {
    // 12: the cursor's blinking (xterm's cnorm); 2026: synchronized update.
    if (Refuses(mode == 25 || mode == 2026 || mode == 12)) ADD_FAILURE() << "unknown private mode " << mode;
    if (mode == 25) cursor_visible_ = on;
    if (mode == 1049) {
      alternate_screen_ = on;
      // Entering and leaving both blank the one grid there is; the earlier contents are not
      // brought back.
      Clear();
    }
  }
}

void AnsiScreen::KeepCursorOnTheScreen() {
  // Tested before clamping, so that the failure names the position asked for. The clamp then
  // restores the range that the unchecked cell access depends on.
  if (Refuses(row_ >= 1 && row_ <= rows_ && column_ >= 1 && column_ <= columns_)) {
    ADD_FAILURE() << "cursor moved off the screen to " << row_ << "," << column_;
  }
  row_ = std::clamp(row_, 1, rows_);
  column_ = std::clamp(column_, 1, columns_);
}

void AnsiScreen::Select(std::string_view parameters) {
  for (int p : Numbers(parameters)) {
    // An absent parameter is -1, so a bare ESC [ m resets the look just as 0 does. Parameters take
    // effect from left to right: "0;1;31" resets, then sets bold and foreground 1.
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
      // The bright colours follow the eight plain ones: 93 becomes 11.
      look_.foreground = static_cast<std::int8_t>(p - 90 + 8);
    } else if (Refuses(false)) {
      ADD_FAILURE() << "unknown SGR parameter " << p;
    }
  }
}

AnsiScreen::Glyph AnsiScreen::Blank() const {
  if (!background_erase_) return Glyph{};
  // Only the colours carry over; bold, underline, blink and reverse stay off in blanked cells.
  CellLook look;
  look.foreground = look_.foreground;
  look.background = look_.background;
  return Glyph{U' ', look};
}

void AnsiScreen::Clear() {
  for (Glyph& cell : cells_) cell = Glyph{U' ', look_};
}

void AnsiScreen::InsertCharacters(int count) {
  if (Refuses(count >= 1 && column_ + count - 1 <= columns_)) {
    ADD_FAILURE() << "insert of " << count << " at column " << column_;
  }
  // Runs from the right so that each cell is read before it is overwritten. With 80 columns, the
  // cursor at 78 and a count of 1, 80 takes 79, 79 takes 78, and 78 is blanked.
  for (int column = columns_; column >= column_; --column) {
    GlyphAt(row_, column) = column - count >= column_ ? GlyphAt(row_, column - count) : Blank();
  }
}

void AnsiScreen::DeleteCharacters(int count) {
  if (Refuses(count >= 1 && column_ + count - 1 <= columns_)) {
    ADD_FAILURE() << "delete of " << count << " at column " << column_;
  }
  // Runs from the left, the opposite of inserting, because here each cell takes its glyph from
  // further right.
  for (int column = column_; column <= columns_; ++column) {
    GlyphAt(row_, column) = column + count <= columns_ ? GlyphAt(row_, column + count) : Blank();
  }
}

void AnsiScreen::MoveLines(int first, int last, int count) {
  if (Refuses(count != 0 && std::abs(count) <= last - first + 1)) ADD_FAILURE() << "a move of " << count << " lines";
  const auto fill = [&](int row) {
    // The row whose content lands here. Moving rows 1 to 25 by -1, row 1 takes row 2, while row 25
    // would take row 26, outside the range, and is blanked.
    const int from = row - count;
    for (int column = 1; column <= columns_; ++column) {
      GlyphAt(row, column) = from >= first && from <= last ? GlyphAt(from, column) : Blank();
    }
  };
  // Moving down starts at the last row and moving up at the first, so that no source row is
  // overwritten before it has been copied.
  if (count > 0) {
    for (int row = last; row >= first; --row) fill(row);
  } else {
    for (int row = first; row <= last; ++row) fill(row);
  }
}

void AnsiScreen::LineFeed() {
  wrap_pending_ = false;
  if (Refuses(row_ == bottom_)) ADD_FAILURE() << "a line feed away from the bottom of the scroll region";
  // Only the region's bottom row scrolls. Elsewhere a lenient screen steps down one row, and on
  // the last row of the screen below the region nothing moves.
  if (row_ == bottom_) {
    MoveLines(top_, bottom_, -1);
  } else if (row_ < rows_) {
    ++row_;
  }
}

void AnsiScreen::ReverseIndex() {
  wrap_pending_ = false;
  if (Refuses(row_ == top_)) ADD_FAILURE() << "a reverse index away from the top of the scroll region";
  if (row_ == top_) {
    MoveLines(top_, bottom_, 1);
  } else if (row_ > 1) {
    --row_;
  }
}

void AnsiScreen::Put(char32_t glyph) {
  // The wrap is put off: a glyph in the last column leaves the cursor there and sets
  // wrap_pending_, and only another glyph moves on to the next row. A row can thus be filled to
  // its last cell without a failure.
  if (wrap_pending_) {
    if (Refuses(false)) ADD_FAILURE() << "a character written past the right margin wraps";
    wrap_pending_ = false;
    column_ = 1;
    if (row_ < rows_) ++row_;
  }
  GlyphAt(row_, column_) = Glyph{glyph, look_};
  if (column_ < columns_) {
    ++column_;
  } else {
    wrap_pending_ = true;
  }
}

}  // namespace jotbox::testing
