#include "console/text/transliteration.h"

#include <algorithm>
#include <iterator>
#include <optional>

#include "console/text/cp437.h"

namespace jotbox {

namespace {

// A character with a result of one or more codes; a run of code points whose
// one-code results follow each other (a mathematical alphabet) is one entry.
struct Transliteration {
  char32_t code_point;
  std::uint16_t first;  // in kTransliterationCodes
  std::uint8_t length;
  std::uint8_t run;
};

struct CodePointRange {
  char32_t first;
  char32_t last;
};

// A base character and a combining mark that compose to a character whose
// result differs from the base's.
struct Composition {
  char32_t base;
  char32_t mark;
  char32_t composed;
};

#include "console/text/transliteration_table.inc"

constexpr char32_t kNoBreakSpace = 0xA0;
constexpr char32_t kZeroWidthJoiner = 0x200D;
constexpr char32_t kFirstRegionalIndicator = 0x1F1E6;
constexpr char32_t kLastRegionalIndicator = 0x1F1FF;
constexpr std::uint8_t kUnknown = '?';

bool IsRegionalIndicator(char32_t code_point) {
  return code_point >= kFirstRegionalIndicator && code_point <= kLastRegionalIndicator;
}

bool IsInvisible(char32_t code_point) {
  const auto* after = std::upper_bound(std::begin(kInvisible), std::end(kInvisible), code_point,
                                       [](char32_t value, const CodePointRange& range) { return value < range.first; });
  return after != std::begin(kInvisible) && code_point <= std::prev(after)->last;
}

std::optional<char32_t> Composed(char32_t base, char32_t mark) {
  const auto* found =
      std::lower_bound(std::begin(kCompositions), std::end(kCompositions), Composition{base, mark, 0},
                       [](const Composition& left, const Composition& right) {
                         return left.base != right.base ? left.base < right.base : left.mark < right.mark;
                       });
  if (found == std::end(kCompositions) || found->base != base || found->mark != mark) return std::nullopt;
  return found->composed;
}

std::optional<Cp437Text> FromTable(char32_t code_point) {
  const auto* after =
      std::upper_bound(std::begin(kTransliterations), std::end(kTransliterations), code_point,
                       [](char32_t value, const Transliteration& entry) { return value < entry.code_point; });
  if (after == std::begin(kTransliterations)) return std::nullopt;
  const Transliteration& entry = *std::prev(after);
  const char32_t offset = code_point - entry.code_point;
  if (offset >= entry.run) return std::nullopt;
  const std::span<const std::uint8_t> codes(kTransliterationCodes);
  return Cp437Text(codes.subspan(entry.first + offset, entry.length));
}

// A character that only '?' can stand for.
bool IsUnknown(char32_t code_point) {
  return code_point != kUnknown && TransliterateCharacter(code_point) == Cp437Text(std::span(&kUnknown, 1));
}

}  // namespace

Cp437Text::Cp437Text(std::span<const std::uint8_t> codes)
    : length_(static_cast<std::uint8_t>(std::min(codes.size(), kCapacity))) {
  std::copy_n(codes.begin(), length_, codes_.begin());
}

Cp437Text TransliterateCharacter(char32_t code_point) {
  // A no-break space is a blank: the composer wraps at it, and the file
  // holds a plain blank.
  if (code_point != kNoBreakSpace) {
    const std::optional<std::uint8_t> code = UnicodeToCp437(code_point);
    if (code && *code >= 32) return Cp437Text(std::span(&*code, 1));
  }
  if (std::optional<Cp437Text> text = FromTable(code_point)) return *text;
  if (IsInvisible(code_point)) return {};
  return Cp437Text(std::span(&kUnknown, 1));
}

TextStep TransliterateUtf8Front(std::string_view bytes) {
  const Utf8Step first = DecodeUtf8(bytes);
  if (first.used == 0) return {};
  if (!first.glyph) return {first.used, {}};
  // Never the character it spells: one ?.
  if (IsIllFormed(first)) return {first.used, Cp437Text(std::span(&kUnknown, 1))};
  char32_t current = *first.glyph;
  std::size_t used = first.used;
  bool flag_complete = false;
  // A character that does not fit at the front (incomplete or no UTF-8) is
  // not part of this one.
  const auto next_at = [&bytes](std::size_t at) -> std::optional<std::pair<char32_t, std::size_t>> {
    const Utf8Step step = DecodeUtf8(bytes.substr(at));
    if (step.used == 0 || !step.glyph || IsIllFormed(step)) return std::nullopt;
    return std::pair{*step.glyph, step.used};
  };
  while (used < bytes.size()) {
    const auto next = next_at(used);
    if (!next) break;
    const auto [mark, length] = *next;
    if (mark < 0x80) break;  // nothing attaches that is ASCII: a control key, a key's sequence, a letter
    if (const std::optional<char32_t> composed = Composed(current, mark)) {
      current = *composed;
    } else if (mark == kZeroWidthJoiner) {
      // Pictures joined into one (a family, a flag with a sign) are one
      // '?'; a joiner between characters that have a form only goes.
      const auto joined = next_at(used + length);
      if (joined && IsUnknown(current) && IsUnknown(joined->first)) used += joined->second;
    } else if (IsRegionalIndicator(current) && IsRegionalIndicator(mark) && !flag_complete) {
      flag_complete = true;  // two regional indicators are one flag
    } else if (!IsInvisible(mark)) {
      break;
    }
    used += length;
  }
  return {used, TransliterateCharacter(current)};
}

std::string TransliterateUtf8(std::string_view bytes) {
  std::string out;
  while (!bytes.empty()) {
    const TextStep step = TransliterateUtf8Front(bytes);
    if (step.used == 0) break;  // an incomplete character at the end
    for (std::uint8_t code : step.text.Codes()) out.push_back(static_cast<char>(code));
    bytes.remove_prefix(step.used);
  }
  return out;
}

void AppendKeysOf(const Cp437Text& text, KeyKind kind, std::vector<KeyEvent>& out) {
  const std::span<const std::uint8_t> codes = text.Codes();
  for (std::size_t index = 0; index < codes.size(); ++index) {
    KeyEvent key{codes[index], 0, kind};
    key.rest_of_form = static_cast<std::uint8_t>(codes.size() - 1 - index);
    out.push_back(key);
  }
}

}  // namespace jotbox
