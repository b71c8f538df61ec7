#include "host/renderer.h"

#include <algorithm>
#include <array>

#include "console/cp437.h"

namespace jotbox {

namespace {

constexpr std::string_view kResetAttributes = "\x1b[0m";
constexpr std::string_view kClearScreen = "\x1b[H\x1b[2J";
constexpr std::string_view kBeginUpdate = "\x1b[?2026h";
constexpr std::string_view kEndUpdate = "\x1b[?2026l";

// PC colour numbers (black, blue, green, cyan, red, magenta, brown, grey) as
// ANSI colour numbers (black, red, green, yellow, blue, magenta, cyan, white).
constexpr std::array<std::int8_t, 8> kPcToAnsi = {0, 4, 2, 6, 1, 5, 3, 7};

std::string Csi(int n, char final) {
  return "\x1b[" + std::to_string(n) + final;
}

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

}  // namespace

CellLook LookOf(std::uint8_t attribute, const RenderOptions& options) {
  return options.monochrome ? MonochromeLook(attribute) : ColourLook(attribute, options.bright_colours);
}

Renderer::Renderer(RenderOptions options) : options_(std::move(options)), glyphs_(options_.line_drawing) {}

void Renderer::SetTerminalSize(int rows, int columns) {
  rows_ = rows;
  columns_ = columns;
  screen_known_ = false;
  size_notice_shown_ = false;
  at_row_ = at_column_ = 0;
}

void Renderer::Invalidate() {
  screen_known_ = false;
  size_notice_shown_ = false;
  look_.reset();
  at_row_ = at_column_ = 0;
  cursor_visible_.reset();
  block_shape_.reset();
  glyphs_.Forget();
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
  out += options_.show_cursor;
  if (shape_sent_) out += options_.default_cursor;
  return out;
}

std::string Renderer::Compose() {
  if (TooSmall()) return ComposeSizeNotice();
  std::string out;
  if (!wanted_cursor_.visible) HideCursor(out);
  const bool repaint = !screen_known_;
  if (repaint) {
    out += kResetAttributes;
    out += kClearScreen;
    look_ = CellLook{};
    at_row_ = at_column_ = 1;
  }
  int first_row = 0;
  int last_row = 0;
  for (int n = 0; n < kCellCount; ++n) {
    const auto i = static_cast<std::size_t>(n);
    if (repaint || shown_[i] != wanted_[i]) {
      DrawCell(out, n);
      last_row = n / kColumns + 1;
      if (first_row == 0) first_row = last_row;
    }
  }
  glyphs_.ShiftOut(out);
  shown_ = wanted_;
  screen_known_ = true;
  if (wanted_cursor_.visible) PlaceCursor(out);
  // A change within one row, sent in one write, cannot be seen half done:
  // the brackets would only add to every marquee step.
  if (repaint || first_row != last_row) Wrap(out);
  return out;
}

std::string Renderer::ComposeSizeNotice() {
  if (size_notice_shown_) return {};
  std::string text = "JOT-BOX needs a terminal of " + std::to_string(kNeededColumns) + "x" +
                     std::to_string(kNeededRows) + "; this one is " + std::to_string(columns_) + "x" +
                     std::to_string(rows_) + ".";
  const int width = std::max(columns_, 1);
  if (static_cast<int>(text.size()) > width) text.resize(static_cast<std::size_t>(width));
  std::string out(kResetAttributes);
  HideCursor(out);
  out += kClearScreen;
  const int row = std::max((rows_ + 1) / 2, 1);
  const int column = (width - static_cast<int>(text.size())) / 2 + 1;
  out += CursorPosition(row, column);
  out += text;
  look_ = CellLook{};
  at_row_ = at_column_ = 0;
  screen_known_ = false;
  size_notice_shown_ = true;
  Wrap(out);
  return out;
}

void Renderer::DrawCell(std::string& out, int cell_number) {
  const int row = cell_number / kColumns + 1;
  const int column = cell_number % kColumns + 1;
  const Cell cell = wanted_[static_cast<std::size_t>(cell_number)];
  const CellLook look = LookOf(cell.attribute, options_);
  MoveTo(out, row, column);
  ApplyLook(out, look);
  glyphs_.Append(out, look.hidden ? ' ' : cell.character);
  if (column < columns_) {
    at_column_ = column + 1;
  } else {
    at_row_ = at_column_ = 0;  // at the right margin the next position depends on the terminal
  }
}

void Renderer::PlaceCursor(std::string& out) {
  MoveTo(out, std::clamp<int>(wanted_cursor_.row, 1, kRows), std::clamp<int>(wanted_cursor_.column, 1, kColumns));
  // The insert shapes start at scan line 0 and fill the cell.
  ApplyShape(out, wanted_cursor_.first_scan_line == 0);
  if (cursor_visible_ != true) out += options_.show_cursor;
  cursor_visible_ = true;
}

void Renderer::HideCursor(std::string& out) {
  if (cursor_visible_ != false) out += options_.hide_cursor;
  cursor_visible_ = false;
}

void Renderer::ApplyShape(std::string& out, bool block) {
  if (options_.block_cursor.empty() || options_.underline_cursor.empty()) return;
  if (block_shape_ == block) return;
  out += block ? options_.block_cursor : options_.underline_cursor;
  block_shape_ = block;
  shape_sent_ = true;
}

void Renderer::MoveTo(std::string& out, int row, int column) {
  if (at_row_ == row && at_column_ == column) return;
  std::string move = CursorPosition(row, column);
  if (at_row_ == row && at_column_ > 0) {
    const std::string along = column > at_column_ ? CursorForward(column - at_column_) : CursorBack(at_column_ - column);
    const std::string absolute = CursorColumn(column);
    const std::string rewrite = column > at_column_ ? RewriteUnchanged(row, at_column_, column) : std::string();
    for (const std::string* candidate : {&along, &absolute}) {
      if (candidate->size() < move.size()) move = *candidate;
    }
    if (!rewrite.empty() && rewrite.size() < move.size()) move = rewrite;
  }
  out += move;
  at_row_ = row;
  at_column_ = column;
}

std::string Renderer::RewriteUnchanged(int row, int from_column, int to_column) const {
  // Stepping over a few cells that already show what is wanted, in the
  // colours in force, is shorter as their glyphs than as a cursor move.
  constexpr int kLongestRewrite = 3;
  if (to_column - from_column > kLongestRewrite || !look_) return {};
  std::string glyphs;
  for (int column = from_column; column < to_column; ++column) {
    const Cell cell = wanted_[static_cast<std::size_t>(CellNumber(row, column))];
    CellLook look = LookOf(cell.attribute, options_);
    const bool hidden = look.hidden;
    look.hidden = false;
    if (look != *look_) return {};
    if (!glyphs_.AppendWithoutShift(glyphs, hidden ? ' ' : cell.character)) return {};
  }
  return glyphs;
}

void Renderer::ApplyLook(std::string& out, const CellLook& wanted) {
  CellLook look = wanted;
  look.hidden = false;  // a blank is drawn, not hidden by the terminal
  if (look_ == look) return;
  std::string parameters = look_ ? LookChange(*look_, look) : "0;" + LookChange(CellLook{}, look);
  if (!look_ && parameters.back() == ';') parameters.pop_back();
  out += "\x1b[" + parameters + "m";
  look_ = look;
}

void Renderer::Wrap(std::string& out) const {
  if (out.empty() || !options_.synchronized_update) return;
  out.insert(0, kBeginUpdate);
  out += kEndUpdate;
}

}  // namespace jotbox
