#include "host/glyph_encoding.h"

#include <array>
#include <string_view>

#include "console/text/cp437.h"

namespace jotbox {

namespace {

// ASCII for codes 0 to 31 and 127 to 255, in code order.
constexpr std::string_view kLowFallbacks = " oOv****#o#mfdd*><|!PS_|^v><L-^v";
constexpr std::string_view kHighFallbacks =
    "^"                  // 127 house
    "CueaaaaceeeiiiAA"   // 128
    "EaAooouuyOUcLYPf"   // 144
    "aiounNao?--//!<>"   // 160
    "###|++++++|+++++"   // 176 shades, lines and corners
    "++++-++++++++=++"   // 192
    "+++++++++++#####"   // 208, blocks from 219
    "aBGpSsutFOOd8fen"   // 224
    "=+><()/~o..vn2# ";  // 240

// The VT100 line-drawing letters of the box and block glyphs 176 to 223, by
// their first and second choice: shades as the checkerboard, double lines
// as single ones, blocks as the solid block or else the checkerboard.
struct LineDrawingChoice {
  char first;
  char second;
};
constexpr std::array<LineDrawingChoice, 48> kLineDrawing = {{
    {'a', 0}, {'a', 0}, {'a', 0}, {'x', 0},   {'u', 0},   {'u', 0},   {'u', 0},   {'k', 0},    // 176
    {'k', 0}, {'u', 0}, {'x', 0}, {'k', 0},   {'j', 0},   {'j', 0},   {'j', 0},   {'k', 0},    // 184
    {'m', 0}, {'v', 0}, {'w', 0}, {'t', 0},   {'q', 0},   {'n', 0},   {'t', 0},   {'t', 0},    // 192
    {'m', 0}, {'l', 0}, {'v', 0}, {'w', 0},   {'t', 0},   {'q', 0},   {'n', 0},   {'v', 0},    // 200
    {'v', 0}, {'w', 0}, {'w', 0}, {'m', 0},   {'m', 0},   {'l', 0},   {'l', 0},   {'n', 0},    // 208
    {'n', 0}, {'j', 0}, {'l', 0}, {'0', 'a'}, {'0', 'a'}, {'0', 'a'}, {'0', 'a'}, {'0', 'a'},  // 216
}};
static_assert(kLowFallbacks.size() == 32);
static_assert(kHighFallbacks.size() == 129);

// The byte the terminal takes for a VT100 line-drawing letter; 0 when its
// set lacks the letter.
char TerminalByteFor(std::string_view pairs, char letter) {
  for (std::size_t index = 0; index + 1 < pairs.size(); index += 2) {
    if (pairs[index] == letter) return pairs[index + 1];
  }
  return 0;
}

}  // namespace

char AsciiFallback(std::uint8_t code) {
  if (code < 32) return kLowFallbacks[code];
  if (code < 127) return static_cast<char>(code);
  return kHighFallbacks[code - 127];
}

GlyphEncoder::GlyphEncoder(const std::optional<LineDrawingSet>& line_drawing) : utf8_(!line_drawing.has_value()) {
  // A set that cannot be entered and left is no use.
  if (!line_drawing || line_drawing->on.empty() || line_drawing->off.empty()) return;
  set_ = line_drawing;
  static_assert(kLineDrawing.size() == kLineDrawingCodes);
  for (std::size_t index = 0; index < kLineDrawingCodes; ++index) {
    const LineDrawingChoice choice = kLineDrawing[index];
    char byte = TerminalByteFor(set_->pairs, choice.first);
    if (byte == 0 && choice.second != 0) byte = TerminalByteFor(set_->pairs, choice.second);
    line_drawing_bytes_[index] = byte;
  }
}

void GlyphEncoder::Append(std::string& out, GlyphShift& shift, std::uint8_t code) const {
  if (utf8_) {
    AppendUtf8(out, Cp437ToUnicode(code));
    return;
  }
  const char line_byte = LineDrawingByte(code);
  if (line_byte == 0) {
    ShiftOut(out, shift);
    if (shift.set == GlyphShift::Set::kUnknown && set_) out += set_->off;
    shift.set = GlyphShift::Set::kPlain;
    out += AsciiFallback(code);
    return;
  }
  if (shift.set != GlyphShift::Set::kLineDrawing) {
    if (!shift.enabled) out += set_->enable;
    shift.enabled = true;
    out += set_->on;
    shift.set = GlyphShift::Set::kLineDrawing;
  }
  out += line_byte;
}

bool GlyphEncoder::AppendWithoutShift(std::string& out, const GlyphShift& shift, std::uint8_t code) const {
  if (utf8_) {
    AppendUtf8(out, Cp437ToUnicode(code));
    return true;
  }
  const char line_byte = LineDrawingByte(code);
  const bool in_set = shift.set == GlyphShift::Set::kLineDrawing;
  if (line_byte != 0 ? !in_set : in_set) return false;
  if (line_byte == 0 && shift.set == GlyphShift::Set::kUnknown && set_) return false;
  out += line_byte != 0 ? line_byte : AsciiFallback(code);
  return true;
}

void GlyphEncoder::ShiftOut(std::string& out, GlyphShift& shift) const {
  if (shift.set != GlyphShift::Set::kLineDrawing) return;
  out += set_->off;
  shift.set = GlyphShift::Set::kPlain;
}

char GlyphEncoder::LineDrawingByte(std::uint8_t code) const {
  if (!set_ || code < kFirstLineDrawingCode || code >= kFirstLineDrawingCode + kLineDrawingCodes) return 0;
  return line_drawing_bytes_[code - kFirstLineDrawingCode];
}

}  // namespace jotbox
