// Names for the cases of parameterised tests, built from what a case holds,
// so that a failure and the test list name the case and not its memory. A
// name may hold only letters, digits and underscores.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

namespace jotbox::testing {

// "Minus1" for -1, "255" for 255.
inline std::string NumberName(std::int64_t number) {
  return number < 0 ? "Minus" + std::to_string(-number) : std::to_string(number);
}

// Letters and digits as they are, the wildcards as words, anything else an
// underscore.
inline std::string IdentifierFrom(std::string_view text) {
  std::string name;
  for (const char c : text) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
      name += c;
    } else if (c == '*') {
      name += "Star";
    } else if (c == '?') {
      name += "Any";
    } else {
      name += '_';
    }
  }
  return name;
}

// The bytes of a text buffer one by one: letters as they are, CR, LF, Nul and
// CtrlZ, joined by underscores; "Empty" for none.
inline std::string BytesName(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return "Empty";
  std::string name;
  for (const std::uint8_t b : bytes) {
    if (!name.empty()) name += '_';
    if (b == 13) {
      name += "CR";
    } else if (b == 10) {
      name += "LF";
    } else if (b == 0) {
      name += "Nul";
    } else if (b == 26) {
      name += "CtrlZ";
    } else {
      name += IdentifierFrom(std::string_view(reinterpret_cast<const char*>(&b), 1));
    }
  }
  return name;
}

}  // namespace jotbox::testing
