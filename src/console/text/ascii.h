// The ASCII letters and digits as the console's rules know them: bytes of
// code page 437, whatever the locale, the accented letters above 127 never
// among them.
#pragma once

namespace jotbox {

constexpr bool IsAsciiDigit(char character) { return character >= '0' && character <= '9'; }
constexpr bool IsAsciiLower(char character) { return character >= 'a' && character <= 'z'; }
constexpr bool IsAsciiUpper(char character) { return character >= 'A' && character <= 'Z'; }

constexpr char AsciiUpper(char character) {
  return IsAsciiLower(character) ? static_cast<char>(character - 'a' + 'A') : character;
}
constexpr char AsciiLower(char character) {
  return IsAsciiUpper(character) ? static_cast<char>(character - 'A' + 'a') : character;
}

}  // namespace jotbox
