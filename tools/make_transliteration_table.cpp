// Build tool: writes the table of what stands in code page 437 for the
// characters that have no glyph there, from the C library's transliteration
// data and Unicode's character data. Run by the build on request (its
// transliteration_table and check_transliteration_table targets); the table
// it writes is kept with the sources, and the program never reads the data.
//
//   make_transliteration_table UNICODE_DATA GRAPHEME_BREAK TRANSLIT_DIR OUTPUT
//
// UNICODE_DATA is Unicode's UnicodeData.txt, GRAPHEME_BREAK its
// GraphemeBreakProperty.txt, TRANSLIT_DIR the folder of the C library's
// translit_* locale sources. Only entries whose result is all code page 437
// reach the table, so it stays small.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "console/text/cp437.h"
#include "console/text/transliteration.h"

namespace {

using CodePoints = std::vector<char32_t>;
using Codes = std::vector<std::uint8_t>;

// Longer results are left out (they give '?'): the program holds this many
// codes for one character.
constexpr std::size_t kLongestResult = jotbox::Cp437Text::kCapacity;
constexpr char32_t kNoBreakSpace = 0xA0;
constexpr int kDeepestRecursion = 8;

[[noreturn]] void Fail(const std::string& message) {
  std::cerr << "make_transliteration_table: " << message << '\n';
  std::exit(1);
}

std::ifstream OpenSource(const std::string& path) {
  std::ifstream in(path);
  if (!in)
    Fail("cannot read " + path +
         " (from the locales and unicode-data packages: scripts/install-deps --tests installs them)");
  return in;
}

// A line of a source that is not in the form its format gives.
class MalformedLine : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads the source line by line, giving each to read_line; a line that is
// not in its form stops the tool with the file and line named, rather than
// leaving a table made of part of the data.
template <typename ReadLine>
void ReadLines(const std::string& path, ReadLine&& read_line) {
  std::ifstream in = OpenSource(path);
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    try {
      read_line(line);
    } catch (const std::exception& failure) {  // MalformedLine, or std::stoi's own
      Fail(path + ":" + std::to_string(number) + ": malformed line (" + failure.what() + "): " + line);
    }
  }
  if (in.bad()) Fail("cannot read " + path);
}

std::string Trim(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

// A code point in hexadecimal digits, all of the text (the C library's
// files write some with eight).
char32_t ParseHex(const std::string& text) {
  constexpr std::size_t kMostDigits = 8;
  constexpr unsigned long kLastCodePoint = 0x10FFFF;
  if (text.empty() || text.size() > kMostDigits ||
      text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
    throw MalformedLine("not a code point: \"" + text + "\"");
  }
  const unsigned long value = std::stoul(text, nullptr, 16);
  if (value > kLastCodePoint) throw MalformedLine("past the last code point: \"" + text + "\"");
  return static_cast<char32_t>(value);
}

// The characters of Unicode's data that the table needs.
struct UnicodeCharacter {
  std::string category;
  int combining_class = 0;
  bool compatibility = false;  // the decomposition has a <tag>
  CodePoints decomposition;
};

std::map<char32_t, UnicodeCharacter> ReadUnicodeData(const std::string& path) {
  std::map<char32_t, UnicodeCharacter> characters;
  ReadLines(path, [&](const std::string& line) {
    std::vector<std::string> fields;
    std::stringstream split(line);
    for (std::string field; std::getline(split, field, ';');) fields.push_back(field);
    if (fields.size() < 6) return;
    UnicodeCharacter character;
    character.category = fields[2];
    character.combining_class = std::stoi(fields[3]);
    std::stringstream decomposition(fields[5]);
    for (std::string part; decomposition >> part;) {
      if (part.front() == '<') {
        character.compatibility = true;
      } else {
        character.decomposition.push_back(ParseHex(part));
      }
    }
    characters[ParseHex(fields[0])] = character;
  });
  if (characters.size() < 1000) Fail(path + " holds no Unicode character data");
  return characters;
}

// Code points that attach to the character before them (combining marks,
// emoji modifiers, joiners): the Extend, SpacingMark and ZWJ classes.
std::set<char32_t> ReadAttachedCodePoints(const std::string& path) {
  std::set<char32_t> attached;
  ReadLines(path, [&](const std::string& line) {
    const std::string data = Trim(line.substr(0, line.find('#')));
    const auto semicolon = data.find(';');
    if (semicolon == std::string::npos) return;
    const std::string kind = Trim(data.substr(semicolon + 1));
    if (kind != "Extend" && kind != "SpacingMark" && kind != "ZWJ") return;
    const std::string range = Trim(data.substr(0, semicolon));
    const auto dots = range.find("..");
    const char32_t first = ParseHex(range.substr(0, dots));
    const char32_t last = dots == std::string::npos ? first : ParseHex(range.substr(dots + 2));
    for (char32_t c = first; c <= last; ++c) attached.insert(c);
  });
  if (attached.empty()) Fail(path + " names no Extend code points");
  return attached;
}

// The C library's transliterations: for each code point its alternatives in
// order of preference. A file's own entries come before those of the files it
// includes, as the C library reads them.
class TransliterationSource {
 public:
  explicit TransliterationSource(std::string folder) : folder_(std::move(folder)) {}

  void Read(const std::string& name) {
    if (!read_.insert(name).second) return;
    std::vector<std::string> includes;
    bool inside = false;
    std::string pending;
    ReadLines(folder_ + "/" + name, [&](const std::string& source_line) {
      std::string line = Trim(source_line);
      if (!pending.empty()) line = pending + line;
      if (!line.empty() && line.back() == '/') {  // continued on the next line
        pending = line.substr(0, line.size() - 1);
        return;
      }
      pending.clear();
      if (line == "translit_start") inside = true;
      if (line == "translit_end") inside = false;
      if (!inside || line.empty() || line[0] == '%') return;
      if (line.starts_with("include")) {
        const auto open = line.find('"');
        const auto close = open == std::string::npos ? open : line.find('"', open + 1);
        if (close == std::string::npos) throw MalformedLine("an include without a quoted name");
        includes.push_back(line.substr(open + 1, close - open - 1));
        return;
      }
      if (line[0] == '<') ReadEntry(line);
    });
    for (const std::string& include : includes) Read(include);
  }

  // A form of the program's own, ahead of the files' entries for c.
  void Prefer(char32_t c, const CodePoints& form) { entries_[c].insert(entries_[c].begin(), form); }

  const std::vector<CodePoints>* Alternatives(char32_t c) const {
    const auto it = entries_.find(c);
    return it == entries_.end() ? nullptr : &it->second;
  }

  std::vector<char32_t> Keys() const {
    std::vector<char32_t> keys;
    for (const auto& [key, alternatives] : entries_) keys.push_back(key);
    return keys;
  }

 private:
  // <Uxxxx> followed by alternatives separated by ';', each <Uxxxx> or a
  // string "<U..><U..>" (an empty string is an alternative too).
  void ReadEntry(const std::string& line) {
    const auto close = line.find('>');
    if (close == std::string::npos || line.compare(0, 2, "<U") != 0) return;
    const char32_t key = ParseHex(line.substr(2, close - 2));
    const std::string rest = Trim(line.substr(close + 1, line.find('%', close) - close - 1));
    if (rest.empty() || entries_.contains(key)) return;  // the first definition holds
    std::vector<CodePoints> alternatives;
    std::stringstream split(rest);
    for (std::string alternative; std::getline(split, alternative, ';');) {
      CodePoints code_points;
      for (auto at = alternative.find("<U"); at != std::string::npos; at = alternative.find("<U", at + 1)) {
        code_points.push_back(ParseHex(alternative.substr(at + 2, alternative.find('>', at) - at - 2)));
      }
      alternatives.push_back(code_points);
    }
    entries_[key] = alternatives;
  }

  std::string folder_;
  std::set<std::string> read_;
  std::map<char32_t, std::vector<CodePoints>> entries_;
};

class TableMaker {
 public:
  TableMaker(std::map<char32_t, UnicodeCharacter> unicode, std::set<char32_t> attached, TransliterationSource translit)
      : unicode_(std::move(unicode)), attached_(std::move(attached)), translit_(std::move(translit)) {}

  // A glyph of the code page that a field takes as typed: not one of the
  // control codes' glyphs, and a no-break space is a blank.
  static std::optional<std::uint8_t> Glyph(char32_t c) {
    if (c == kNoBreakSpace) return std::nullopt;
    const std::optional<std::uint8_t> code = jotbox::UnicodeToCp437(c);
    if (!code || *code < 32) return std::nullopt;
    return code;
  }

  // Marks, format characters and joiners, which have no cell of their own.
  bool Invisible(char32_t c) const {
    if (attached_.contains(c)) return true;
    const auto it = unicode_.find(c);
    if (it == unicode_.end()) return false;
    const std::string& category = it->second.category;
    return category == "Mn" || category == "Me" || category == "Mc" || category == "Cf" || category == "Cc";
  }

  // The codes that stand for c, empty for an invisible mark; none when only
  // '?' can stand for it.
  std::optional<Codes> Resolve(char32_t c, int depth = 0) const {
    if (const auto glyph = Glyph(c)) return Codes{*glyph};
    if (Invisible(c)) return Codes{};
    if (depth > kDeepestRecursion) return std::nullopt;
    if (const auto* alternatives = translit_.Alternatives(c)) {
      for (const CodePoints& alternative : *alternatives) {
        if (auto codes = ResolveAll(alternative, depth)) return codes;
      }
    }
    const auto it = unicode_.find(c);
    if (it != unicode_.end() && !it->second.decomposition.empty()) {
      if (auto codes = ResolveAll(it->second.decomposition, depth)) return codes;
    }
    return std::nullopt;
  }

  // What a field gets for c: its codes, or one '?'.
  Codes Result(char32_t c) const { return Resolve(c).value_or(Codes{'?'}); }

  // Every character whose result is neither its own glyph, nor '?', nor
  // nothing as an invisible mark.
  std::map<char32_t, Codes> Transliterations() const {
    std::set<char32_t> candidates;
    for (const auto& [c, character] : unicode_) candidates.insert(c);
    for (char32_t c : translit_.Keys()) candidates.insert(c);
    std::map<char32_t, Codes> table;
    for (char32_t c : candidates) {
      if (c < 0x80 || Glyph(c) || Invisible(c)) continue;
      if (auto codes = Resolve(c)) table[c] = *codes;
    }
    return table;
  }

  // Canonical pairs (base, mark) -> composed whose composing changes what the
  // field gets: é from e and U+0301, not ő from o and U+030B. A pair that
  // leads on to one that matters is kept as well.
  std::map<std::pair<char32_t, char32_t>, char32_t> Compositions() const {
    std::map<std::pair<char32_t, char32_t>, char32_t> all;
    for (const auto& [c, character] : unicode_) {
      if (character.compatibility || character.decomposition.size() != 2) continue;
      const auto first = unicode_.find(character.decomposition[0]);
      if (first != unicode_.end() && first->second.combining_class != 0) continue;  // never composed
      all[{character.decomposition[0], character.decomposition[1]}] = c;
    }
    std::map<std::pair<char32_t, char32_t>, char32_t> kept;
    std::set<char32_t> bases_kept;
    for (bool grew = true; grew;) {
      grew = false;
      for (const auto& [pair, composed] : all) {
        if (kept.contains(pair)) continue;
        if (Result(composed) != Result(pair.first) || bases_kept.contains(composed)) {
          kept[pair] = composed;
          bases_kept.insert(pair.first);
          grew = true;
        }
      }
    }
    return kept;
  }

  // The invisible code points as ranges.
  std::vector<std::pair<char32_t, char32_t>> InvisibleRanges() const {
    std::set<char32_t> invisible(attached_);
    for (const auto& [c, character] : unicode_) {
      if (Invisible(c)) invisible.insert(c);
    }
    // UnicodeData gives large blocks by their first and last entry only;
    // those that matter here (variation selectors supplement, tags) are in
    // the grapheme data, which lists every code point.
    std::vector<std::pair<char32_t, char32_t>> ranges;
    for (char32_t c : invisible) {
      if (!ranges.empty() && ranges.back().second + 1 == c) {
        ranges.back().second = c;
      } else {
        ranges.emplace_back(c, c);
      }
    }
    return ranges;
  }

 private:
  std::optional<Codes> ResolveAll(const CodePoints& code_points, int depth) const {
    Codes codes;
    for (char32_t part : code_points) {
      const auto resolved = Resolve(part, depth + 1);
      if (!resolved) return std::nullopt;
      codes.insert(codes.end(), resolved->begin(), resolved->end());
    }
    // A visible character never comes to nothing.
    if (codes.empty() || codes.size() > kLongestResult) return std::nullopt;
    return codes;
  }

  std::map<char32_t, UnicodeCharacter> unicode_;
  std::set<char32_t> attached_;
  TransliterationSource translit_;
};

std::string Hex(char32_t c) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(c));
  return text;
}

void Write(const std::string& path, const TableMaker& maker) {
  std::ostringstream out;
  out << "// Made by tools/make_transliteration_table.cpp from the C library's\n"
         "// transliteration data and Unicode's character data (the build's\n"
         "// transliteration_table target makes it again). Do not edit.\n\n";

  // The codes of every result, one after another; the first 256 are the codes
  // themselves, so that a result of one code needs no room of its own.
  Codes pool;
  for (int code = 0; code < 256; ++code) pool.push_back(static_cast<std::uint8_t>(code));
  // Entries: {code point, first code, length, run}. A run of code points whose
  // one-code results follow each other (A to Z in a mathematical alphabet)
  // is one entry; the rest have a run of 1.
  struct Entry {
    char32_t code_point;
    std::size_t first;
    std::size_t length;
    std::size_t run;
  };
  std::vector<Entry> entries;
  for (const auto& [c, codes] : maker.Transliterations()) {
    if (codes.size() == 1 && !entries.empty()) {
      Entry& last = entries.back();
      if (last.length == 1 && last.run < 255 && last.code_point + last.run == c && last.first + last.run == codes[0]) {
        ++last.run;
        continue;
      }
    }
    std::size_t first = codes[0];
    if (codes.size() > 1) {
      const auto found = std::search(pool.begin() + 256, pool.end(), codes.begin(), codes.end());
      first = static_cast<std::size_t>(found - pool.begin());
      if (found == pool.end()) pool.insert(pool.end(), codes.begin(), codes.end());
    }
    entries.push_back({c, first, codes.size(), 1});
  }
  if (pool.size() > 0xFFFF) Fail("the codes do not fit 16-bit offsets");

  out << "constexpr std::uint8_t kTransliterationCodes[] = {";
  for (std::size_t i = 0; i < pool.size(); ++i) out << (i % 24 == 0 ? "\n    " : " ") << int{pool[i]} << ',';
  out << "\n};\n\nconstexpr Transliteration kTransliterations[] = {";
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    out << (i % 5 == 0 ? "\n    " : " ") << "{" << Hex(e.code_point) << ", " << e.first << ", " << e.length << ", "
        << e.run << "},";
  }
  out << "\n};\n\nconstexpr CodePointRange kInvisible[] = {";
  const auto ranges = maker.InvisibleRanges();
  for (std::size_t i = 0; i < ranges.size(); ++i) {
    out << (i % 6 == 0 ? "\n    " : " ") << "{" << Hex(ranges[i].first) << ", " << Hex(ranges[i].second) << "},";
  }
  out << "\n};\n\nconstexpr Composition kCompositions[] = {";
  std::size_t i = 0;
  for (const auto& [pair, composed] : maker.Compositions()) {
    out << (i++ % 4 == 0 ? "\n    " : " ") << "{" << Hex(pair.first) << ", " << Hex(pair.second) << ", "
        << Hex(composed) << "},";
  }
  out << "\n};\n";

  // Written beside the table and renamed over it, so that a build stopped
  // half way never leaves a table cut short for the next one to compile.
  const std::string temporary = path + ".tmp";
  {
    std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
    file << out.str();
    file.close();
    if (!file) {
      std::remove(temporary.c_str());
      Fail("cannot write " + temporary);
    }
  }
  std::error_code error;
  std::filesystem::rename(temporary, path, error);
  if (error) {
    std::remove(temporary.c_str());
    Fail("cannot rename " + temporary + " to " + path + ": " + error.message());
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) Fail("usage: make_transliteration_table UNICODE_DATA GRAPHEME_BREAK TRANSLIT_DIR OUTPUT");
  TransliterationSource translit(argv[3]);
  // Accented letters first, as a locale's own list has them, then the
  // language-neutral forms and the files they include.
  // The low quotation marks open a quotation in German, Polish or Czech
  // („so“): they are quotes, where the C library's ,, reads as two commas.
  translit.Prefer(0x201E, {U'"'});
  translit.Prefer(0x201A, {U'\''});
  // The code page's row of Greek letters has beta and mu, on the codes that
  // also stand for sharp s and the micro sign, where the C library has
  // nothing for beta and u for mu.
  translit.Prefer(0x03B2, {0x00DF});
  translit.Prefer(0x03BC, {0x00B5});
  translit.Read("translit_combining");
  translit.Read("translit_neutral");
  const TableMaker maker(ReadUnicodeData(argv[1]), ReadAttachedCodePoints(argv[2]), std::move(translit));
  Write(argv[4], maker);
  return 0;
}
