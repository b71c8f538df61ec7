#include "host/terminal_locale.h"

#include <cctype>
#include <clocale>
#include <cstdlib>
#include <cwchar>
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

// Every byte from 0x80 up as the locale reads it. glibc's wide characters
// are Unicode code points, whatever the locale. A byte the locale has no
// character for reads as a C1 control when it is one of 0x80 to 0x9F (a
// terminal set to 8-bit controls sends those) and as nothing otherwise.
EightBitInput SingleByteReading() {
  EightBitInput input;
  for (int code = 0x80; code < 0x100; ++code) {
    const auto index = static_cast<std::size_t>(code - 0x80);
    const char byte = static_cast<char>(code);
    std::mbstate_t state{};
    wchar_t wide = 0;
    const std::size_t used = std::mbrtowc(&wide, &byte, 1, &state);
    const bool character = used == 1;
    const auto code_point = static_cast<char32_t>(wide);
    if (code < 0xA0 && (!character || (code_point >= 0x80 && code_point < 0xA0))) {
      input.controls[index] = true;
    } else if (character) {
      input.codes[index] = UnicodeToCp437(code_point).value_or(0);
    }
  }
  return input;
}

// The locale's character set, as this process takes it: none for UTF-8,
// otherwise how typed bytes are read one by one.
std::optional<EightBitInput> ReadLocaleCharset() {
  std::setlocale(LC_CTYPE, "");
  if (NamesUtf8(nl_langinfo(CODESET))) return std::nullopt;
  // A multibyte set other than UTF-8 cannot be read a byte at a time: its
  // bytes from 0x80 up are dropped rather than misread.
  if (MB_CUR_MAX > 1) return EightBitInput{};
  return SingleByteReading();
}

}  // namespace

void ApplyLocaleAndEnvironment(TerminalCapabilities& capabilities) {
  capabilities.input.eight_bit_input = ReadLocaleCharset();
  capabilities.utf8 = !capabilities.input.eight_bit_input.has_value();
  capabilities.input.escape_wait =
      ChooseEscapeWait(std::getenv("ESCDELAY"), std::getenv("SSH_TTY"), std::getenv("SSH_CONNECTION"));
}

}  // namespace jotbox
