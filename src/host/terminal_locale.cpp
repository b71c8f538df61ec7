#include "host/terminal_locale.h"

#include <cctype>
#include <clocale>
#include <cstdlib>
#include <cwchar>
#include <optional>
#include <string>

#include <langinfo.h>

#include "console/text/cp437.h"

namespace jotbox {

namespace {

bool NamesUtf8(const char* codeset) {
  std::string name;
  for (const char* at = codeset; at != nullptr && *at != '\0'; ++at) {
    if (*at != '-' && *at != '_') name += static_cast<char>(std::tolower(static_cast<unsigned char>(*at)));
  }
  return name == "utf8";
}

// The character a byte is in the locale; glibc's wide characters are Unicode
// code points, whatever the locale.
std::optional<char32_t> LocaleCharacter(int byte_value) {
  const char byte = static_cast<char>(byte_value);
  std::mbstate_t state{};
  wchar_t wide = 0;
  if (std::mbrtowc(&wide, &byte, 1, &state) != 1) return std::nullopt;
  return static_cast<char32_t>(wide);
}

// Every byte from 0x80 up as the locale reads it. A byte the locale has no
// character for, or a C1 control, reads as nothing: the program never asks
// for 8-bit controls, so none of them begins a sequence.
EightBitInput SingleByteReading() {
  EightBitInput input;
  for (int code = 0x80; code < 0x100; ++code) {
    if (const std::optional<char32_t> character = LocaleCharacter(code)) {
      input.codes[static_cast<std::size_t>(code - 0x80)] = UnicodeToCp437(*character).value_or(0);
    }
  }
  return input;
}

bool ReadsAnyByteFrom0x80() {
  for (int code = 0x80; code < 0x100; ++code) {
    if (LocaleCharacter(code)) return true;
  }
  return false;
}

// The locale's character set, as this process takes it: none for UTF-8,
// otherwise how typed bytes are read one by one. A locale whose set is
// ASCII (C, POSIX: common over SSH, which often does not pass the locale
// on) says nothing of the bytes from 0x80 up; the terminal sending them is
// then taken to send UTF-8, so that a typed ß is ß and nothing after it is
// lost.
std::optional<EightBitInput> ReadLocaleInput() {
  std::setlocale(LC_CTYPE, "");
  if (NamesUtf8(nl_langinfo(CODESET))) return std::nullopt;
  // A multibyte set other than UTF-8 cannot be read a byte at a time: its
  // bytes from 0x80 up are dropped rather than misread.
  if (MB_CUR_MAX > 1) return EightBitInput{};
  if (!ReadsAnyByteFrom0x80()) return std::nullopt;
  return SingleByteReading();
}

}  // namespace

void ApplyLocaleAndEnvironment(TerminalCapabilities& capabilities) {
  capabilities.input.eight_bit_input = ReadLocaleInput();
  capabilities.utf8 = NamesUtf8(nl_langinfo(CODESET));
  capabilities.input.escape_wait =
      ChooseEscapeWait(std::getenv("ESCDELAY"), std::getenv("SSH_TTY"), std::getenv("SSH_CONNECTION"));
}

}  // namespace jotbox
