// Code page 437: every code as its glyph (control codes included), and back.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace jotbox {

// The glyph of a code; 0 shows as a blank.
char32_t Cp437ToUnicode(std::uint8_t code);

// The code of a glyph, if code page 437 has it (a blank gives 32).
std::optional<std::uint8_t> UnicodeToCp437(char32_t glyph);

void AppendUtf8(std::string& out, char32_t glyph);

// Every byte as its glyph, in UTF-8: no byte becomes a control code.
std::string Cp437ToUtf8(std::string_view text);

// Decodes one UTF-8 sequence at the front of bytes. Returns the code point and
// the number of bytes used, or 0 bytes used when the sequence is incomplete,
// or a used count with nullopt when it is invalid.
struct Utf8Step {
  std::optional<char32_t> glyph;
  std::size_t used = 0;
};
Utf8Step DecodeUtf8(std::string_view bytes);

// A decoded sequence of UTF-8's shape that spells its value wrongly: an
// overlong form (C0 AF for /), a surrogate or a value past U+10FFFF.
bool IsIllFormed(const Utf8Step& step);

}  // namespace jotbox
