// How the code page 437 glyphs of the screen are sent to the terminal: as
// UTF-8, or, where the terminal's character set is not UTF-8, in seven bits:
// lines, corners, tees, crosses, blocks and shades from the terminal's
// line-drawing set, every other glyph as its nearest ASCII character.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace jotbox {

// The terminal's line-drawing set, from terminfo: acsc (pairs of a VT100
// line-drawing letter and the byte this terminal takes for it), smacs and
// rmacs (in and out of the set), enacs (makes the set available; may be
// empty).
struct LineDrawingSet {
  std::string pairs;
  std::string on;
  std::string off;
  std::string enable;
};

// The nearest ASCII character of a code page 437 glyph; codes 32 to 126 are
// themselves.
char AsciiFallback(std::uint8_t code);

// What the terminal's character set is switched to, as far as known: the
// part of the terminal's state that each frame changes.
struct GlyphShift {
  enum class Set : std::uint8_t { kUnknown, kPlain, kLineDrawing };
  Set set = Set::kUnknown;
  bool enabled = false;  // enacs sent since the terminal's state was last unknown
};

// Fixed for the run: the encoding and the line-drawing byte of each glyph.
// The shift state it works on is the caller's, so that trial frames can start
// from the same state at the cost of copying two bytes.
class GlyphEncoder {
 public:
  // None: UTF-8; a set (possibly empty): seven bits only.
  explicit GlyphEncoder(const std::optional<LineDrawingSet>& line_drawing);

  // Appends the glyph of a code, shifting in or out of the line-drawing set
  // as it needs.
  void Append(std::string& out, GlyphShift& shift, std::uint8_t code) const;
  // Appends the glyph when it needs no shift; false (nothing appended) when
  // it does.
  bool AppendWithoutShift(std::string& out, const GlyphShift& shift, std::uint8_t code) const;
  // Leaves the line-drawing set if the terminal is in it, so that what comes
  // next (other output, the shell) gets plain characters.
  void ShiftOut(std::string& out, GlyphShift& shift) const;

 private:
  static constexpr std::uint8_t kFirstLineDrawingCode = 176;
  static constexpr std::size_t kLineDrawingCodes = 48;  // 176 to 223: shades, lines, blocks
  // The byte that draws a code in the line-drawing set; 0 when the set has
  // nothing for it.
  char LineDrawingByte(std::uint8_t code) const;

  bool utf8_;
  std::optional<LineDrawingSet> set_;
  std::array<char, kLineDrawingCodes> line_drawing_bytes_{};
};

}  // namespace jotbox
