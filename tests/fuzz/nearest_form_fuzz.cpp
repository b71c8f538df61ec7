// The conversion of typed UTF-8 into code page 437. Whatever comes, no code
// it gives is a control code (its glyph would act as a key), one character
// gives at most a form's capacity, and only an unfinished character at the
// end is left over.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "console/text/transliteration.h"

namespace {

void Require(bool holds) {
  if (!holds) std::abort();
}

void RequirePrintable(const jotbox::Cp437Text& text) {
  Require(text.Codes().size() <= jotbox::Cp437Text::kCapacity);
  for (const std::uint8_t code : text.Codes()) Require(code >= 32);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  while (!bytes.empty()) {
    const jotbox::TextStep step = jotbox::TransliterateUtf8Front(bytes);
    if (step.used == 0) {
      Require(bytes.size() < 4);  // the start of a character still to come
      break;
    }
    Require(step.used <= bytes.size());
    RequirePrintable(step.text);
    bytes.remove_prefix(step.used);
  }
  // Any code point on its own.
  for (std::size_t at = 0; at + 3 < size; at += 4) {
    const char32_t code_point = (static_cast<char32_t>(data[at]) << 24 | static_cast<char32_t>(data[at + 1]) << 16 |
                                 static_cast<char32_t>(data[at + 2]) << 8 | data[at + 3]) %
                                0x110000;
    RequirePrintable(jotbox::TransliterateCharacter(code_point));
  }
  return 0;
}
