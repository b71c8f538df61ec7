// What a typed or pasted character becomes in code page 437: its glyph, the
// nearest form in the code page's characters (— as "--", ő as o), one '?'
// for a character with no such form, or nothing for an invisible mark.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "console/device/types.h"

namespace jotbox {

// The codes that stand for one character; at most eight (" 3/4 ", "(TM)").
class Cp437Text {
 public:
  static constexpr std::size_t kCapacity = 8;

  Cp437Text() = default;
  explicit Cp437Text(std::span<const std::uint8_t> codes);

  std::span<const std::uint8_t> Codes() const { return {codes_.data(), length_}; }
  bool empty() const { return length_ == 0; }

  // std::equal: libc++ 14 has no std::ranges::equal.
  friend bool operator==(const Cp437Text& left, const Cp437Text& right) {
    const auto left_codes = left.Codes();
    const auto right_codes = right.Codes();
    return std::equal(left_codes.begin(), left_codes.end(), right_codes.begin(), right_codes.end());
  }

 private:
  std::array<std::uint8_t, kCapacity> codes_{};
  std::uint8_t length_ = 0;
};

// One character on its own. Never a control code: the glyphs of codes 1 to
// 31 would act as keys (an arrow as ESC), so they count as characters
// without a glyph.
Cp437Text TransliterateCharacter(char32_t code_point);

// The first character of UTF-8 text and the marks after it that belong to
// it: a base letter and its combining accents are composed first (e and
// U+0301 give é), a joiner and what it joins, a variation selector or a skin
// tone stay with their emoji. Only the bytes given are looked at: a mark
// that has not arrived yet is not waited for.
struct TextStep {
  std::size_t used = 0;  // bytes; 0 while the first character is incomplete
  Cp437Text text;        // empty for an invisible mark or bytes that are no UTF-8
};
TextStep TransliterateUtf8Front(std::string_view bytes);

// Every character of UTF-8 text, as the code page's codes.
std::string TransliterateUtf8(std::string_view bytes);

// The keys of one typed or pasted character: one for each of its codes, each
// saying how many codes of it follow, so that a field takes a nearest form
// whole or not at all.
void AppendKeysOf(const Cp437Text& text, KeyKind kind, std::vector<KeyEvent>& out);

}  // namespace jotbox
