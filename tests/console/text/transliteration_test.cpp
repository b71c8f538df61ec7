#include "console/text/transliteration.h"

#include <gtest/gtest.h>

#include <string>

#include "console/text/cp437.h"

namespace jotbox {
namespace {

struct TextCase {
  const char* utf8;
  const char* cp437;
};

TEST(TransliterationTest, PastedTextBecomesItsNearestFormInCodePage437) {
  // clang-format off
  const TextCase cases[] = {
      // The code page's own glyphs stay what they are.
      {"é ü ½ ß ╬ ─ α Σ Ω ²",       "\x82 \x81 \xAB \xE1 \xCE \xC4 \xE0 \xE4 \xEA \xFD"},
      // Its row of Greek letters, beta and mu among them, and their other forms.
      {"αβΓπΣσμτΦΘΩδφε µ Ω ϐ ϕ",   "\xE0\xE1\xE2\xE3\xE4\xE5\xE6\xE7\xE8\xE9\xEA\xEB\xED\xEE \xE6 \xEA \xE1 \xED"},
      // Punctuation, currency, signs and ligatures.
      {"“Quote” — dash… 5 € ✓ ½ é", "\"Quote\" -- dash... 5 EUR ? \xAB \x82"},
      {"„so“ ‚so‘ it’s",            "\"so\" 'so' it's"},
      {"a–b ™ ﬁ ﬂ œ Œ Ĳ æ",          "a-b (TM) fi fl oe OE IJ \x91"},
      {"a\u00A0b a\u2009b a\u3000b", "a b a b a b"},
      {"← → ↔",                     "<- -> <->"},
      // Letters whose accent the code page lacks.
      {"Zażółć gęślą jaźń",         "Zaz\xA2lc gesla jazn"},
      {"Příliš žluťoučký kůň",      "Pr\xA1lis zlutoucky kun"},
      {"Științe ăâî ş ţ",           "Stiinte a\x83\x8C s t"},
      {"Größe Über",                "Gr\x94\xE1" "e \x9A" "ber"},
      {"œuvre déjà Noël çà Ÿ",      "oeuvre d\x82j\x85 No\x89l \x87\x85 Y"},
      {"İstanbul ığdır Şişli",      "Istanbul igdir Sisli"},
      {"ő Ő ł Ł ș č",               "o O l L s c"},
      // Fractions, fullwidth forms, mathematical letters.
      {"⅓ ¾ ¼",                     " 1/3   3/4  \xAC"},
      {"ＡＢＣ１２３！",              "ABC123!"},
      {"𝐇𝐞𝐥𝐥𝐨 𝔀",                    "Hello w"},
      // Decomposed letters are composed first.
      {"e\u0301 E\u0301 u\u0308 a\u030A n\u0303", "\x82 \x90 \x81 \x86 \xA4"},
      {"o\u030B s\u0326",           "o s"},
      // Characters with no form are one '?' each; a joined emoji is one.
      {"😀 ✓ 日本語 한국어",          "? ? ??? ???"},
      {"👍🏽 ❤️ 👨‍👩‍👧 🇩🇪 🇩🇪🇫🇷",     "? ? ? ? ??"},
      {"♪ ☼",                       "? ?"},
      // Invisible marks go.
      {"a\u200Bb a\u200Db a\uFE0Fb \uFEFFc co\u00ADop", "ab ab ab c coop"},
      {"\u0301x \u0085y",           "x y"},
      // Bytes that are no UTF-8 give nothing.
      {"a\xFF" "b\x80" "c",         "abc"},
  };
  // clang-format on
  for (const TextCase& c : cases) EXPECT_EQ(TransliterateUtf8(c.utf8), std::string(c.cp437)) << c.utf8;
}

TEST(TransliterationTest, NoCharacterBecomesAControlCode) {
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    const Cp437Text text = TransliterateCharacter(c);
    for (std::uint8_t code : text.Codes()) {
      ASSERT_GE(code, 32) << "U+" << std::hex << static_cast<std::uint32_t>(c);
    }
  }
}

TEST(TransliterationTest, EveryGlyphOfTheCodePageIsItsOwnCode) {
  for (int code = 32; code < 255; ++code) {
    const std::uint8_t expected = static_cast<std::uint8_t>(code);
    EXPECT_EQ(TransliterateCharacter(Cp437ToUnicode(expected)), Cp437Text(std::span(&expected, 1))) << code;
  }
}

TEST(TransliterationTest, OnlyTheBytesGivenAreLookedAt) {
  // An incomplete character waits for its bytes; an incomplete mark after a
  // complete letter is not waited for.
  EXPECT_EQ(TransliterateUtf8Front("\xC3").used, 0u);
  const TextStep letter = TransliterateUtf8Front("e\xCC");
  EXPECT_EQ(letter.used, 1u);
  EXPECT_EQ(letter.text, Cp437Text(std::span<const std::uint8_t>({'e'})));
  EXPECT_EQ(TransliterateUtf8Front("e\xCC\x81z").used, 3u);
}

}  // namespace
}  // namespace jotbox
