/*
 * Converts between code page 437 bytes and Unicode code points, and writes and reads UTF-8 one
 * character at a time. A single table of 256 glyphs serves both directions: a code indexes it
 * directly, while a glyph is looked up by binary search in a sorted copy that is built once and
 * then only read. DecodeUtf8 checks just the shape of a sequence, so a caller that must refuse
 * overlong forms or surrogates passes its result on to IsIllFormed.
 */
#include "console/text/cp437.h"

#include <algorithm>
#include <array>
#include <utility>

namespace jotbox {

namespace {

// clang-format off
constexpr std::array<char32_t, 256> kGlyphs = {
    U' ',    U'☺', U'☻', U'♥', U'♦', U'♣', U'♠', U'•', U'◘', U'○', U'◙', U'♂', U'♀', U'♪', U'♫', U'☼',
    U'►', U'◄', U'↕', U'‼', U'¶', U'§', U'▬', U'↨', U'↑', U'↓', U'→', U'←', U'∟', U'↔', U'▲', U'▼',
    U' ',    U'!', U'"', U'#', U'$', U'%', U'&', U'\'', U'(', U')', U'*', U'+', U',', U'-', U'.', U'/',
    U'0', U'1', U'2', U'3', U'4', U'5', U'6', U'7', U'8', U'9', U':', U';', U'<', U'=', U'>', U'?',
    U'@', U'A', U'B', U'C', U'D', U'E', U'F', U'G', U'H', U'I', U'J', U'K', U'L', U'M', U'N', U'O',
    U'P', U'Q', U'R', U'S', U'T', U'U', U'V', U'W', U'X', U'Y', U'Z', U'[', U'\\', U']', U'^', U'_',
    U'`', U'a', U'b', U'c', U'd', U'e', U'f', U'g', U'h', U'i', U'j', U'k', U'l', U'm', U'n', U'o',
    U'p', U'q', U'r', U's', U't', U'u', U'v', U'w', U'x', U'y', U'z', U'{', U'|', U'}', U'~', U'⌂',
    U'Ç', U'ü', U'é', U'â', U'ä', U'à', U'å', U'ç', U'ê', U'ë', U'è', U'ï', U'î', U'ì', U'Ä', U'Å',
    U'É', U'æ', U'Æ', U'ô', U'ö', U'ò', U'û', U'ù', U'ÿ', U'Ö', U'Ü', U'¢', U'£', U'¥', U'₧', U'ƒ',
    U'á', U'í', U'ó', U'ú', U'ñ', U'Ñ', U'ª', U'º', U'¿', U'⌐', U'¬', U'½', U'¼', U'¡', U'«', U'»',
    U'░', U'▒', U'▓', U'│', U'┤', U'╡', U'╢', U'╖', U'╕', U'╣', U'║', U'╗', U'╝', U'╜', U'╛', U'┐',
    U'└', U'┴', U'┬', U'├', U'─', U'┼', U'╞', U'╟', U'╚', U'╔', U'╩', U'╦', U'╠', U'═', U'╬', U'╧',
    U'╨', U'╤', U'╥', U'╙', U'╘', U'╒', U'╓', U'╫', U'╪', U'┘', U'┌', U'█', U'▄', U'▌', U'▐', U'▀',
    U'α', U'ß', U'Γ', U'π', U'Σ', U'σ', U'µ', U'τ', U'Φ', U'Θ', U'Ω', U'δ', U'∞', U'φ', U'ε', U'∩',
    U'≡', U'±', U'≥', U'≤', U'⌠', U'⌡', U'÷', U'≈', U'°', U'∙', U'·', U'√', U'ⁿ', U'²', U'■', U'\u00A0',
};
// clang-format on

// Glyph to code, sorted by glyph; 0 is left out so that a blank gives 32.
struct ReverseTable {
  std::array<std::pair<char32_t, std::uint8_t>, 255> entries{};
  ReverseTable() {
    std::size_t filled = 0;
    for (int code = 1; code < 256; ++code)
      entries[filled++] = {kGlyphs[static_cast<std::size_t>(code)], static_cast<std::uint8_t>(code)};
    // Pairs compare by glyph first, which is the order the binary search in UnicodeToCp437 depends
    // on.
    std::sort(entries.begin(), entries.end());
  }
};

const ReverseTable& Reverse() {
  // Built on the first call and shared by all later ones; the language makes this initialization
  // happen once even with several threads.
  static const ReverseTable table;
  return table;
}

}  // namespace

char32_t Cp437ToUnicode(std::uint8_t code) { return kGlyphs[code]; }

std::optional<std::uint8_t> UnicodeToCp437(char32_t glyph) {
  const auto& entries = Reverse().entries;
  // Code 0 is the smallest second half a pair can have, so the search stops at the glyph's own
  // entry and not behind it.
  auto it = std::lower_bound(entries.begin(), entries.end(), std::pair<char32_t, std::uint8_t>{glyph, 0});
  if (it != entries.end() && it->first == glyph) return it->second;
  return std::nullopt;
}

// The size of the code point picks one to four bytes; the lead byte takes the top bits and each
// byte after it six more. U+2502 gives E2 94 82.
void AppendUtf8(std::string& out, char32_t glyph) {
  const auto code_point = static_cast<std::uint32_t>(glyph);
  if (code_point < 0x80) {
    out.push_back(static_cast<char>(code_point));
  } else if (code_point < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code_point >> 6)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else if (code_point < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (code_point >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (code_point >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  }
}

std::string Cp437ToUtf8(std::string_view text) {
  std::string out;
  // Only a first guess: a box-drawing glyph takes three bytes, so the string may still grow.
  out.reserve(text.size() * 2);
  for (char character : text) AppendUtf8(out, Cp437ToUnicode(static_cast<std::uint8_t>(character)));
  return out;
}

// The high bits of the first byte tell the length, and each later byte shifts six more bits in: E2
// 94 82 goes from 2 to 0x94 to 0x2502. Empty input also gives 0 bytes used, so a loop over the
// text must stop on that value or it would never advance.
Utf8Step DecodeUtf8(std::string_view bytes) {
  if (bytes.empty()) return {};
  const auto b0 = static_cast<std::uint8_t>(bytes[0]);
  if (b0 < 0x80) return {b0, 1};
  std::size_t length = 0;
  char32_t value = 0;
  if ((b0 & 0xE0) == 0xC0) {
    length = 2;
    value = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    length = 3;
    value = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    length = 4;
    value = b0 & 0x07;
  } else {
    // A continuation byte without a lead, or F8 and above: one byte is used up so that the caller
    // can go on behind it.
    return {std::nullopt, 1};
  }
  for (std::size_t index = 1; index < length; ++index) {
    if (index >= bytes.size()) return {std::nullopt, 0};  // incomplete: wait for more
    const auto byte = static_cast<std::uint8_t>(bytes[index]);
    // The byte that breaks the sequence is not counted, as it may begin the next character: E2 41
    // uses 1 byte, and 41 is then decoded by itself.
    if ((byte & 0xC0) != 0x80) return {std::nullopt, index};
    value = (value << 6) | (byte & 0x3F);
  }
  return {value, length};
}

bool IsIllFormed(const Utf8Step& step) {
  // The limits on used also keep the index into the table below within its five elements.
  if (!step.glyph || step.used < 2 || step.used > 4) return false;
  // Indexed by the number of bytes: E0 80 AF decodes to 0x2F, below the 0x800 that three bytes
  // start at, and is overlong.
  constexpr std::array<char32_t, 5> kSmallestOfLength = {0, 0, 0x80, 0x800, 0x10000};
  const char32_t value = *step.glyph;
  const bool surrogate = value >= 0xD800 && value <= 0xDFFF;
  return value < kSmallestOfLength[step.used] || surrogate || value > 0x10FFFF;
}

}  // namespace jotbox
