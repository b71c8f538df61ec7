#include "host/terminal_capabilities.h"

#include <cerrno>
#include <cstdlib>
#include <string_view>

#include <fcntl.h>
#include <unistd.h>

// The terminfo layer only: the database of what the terminal is. Its header
// defines a macro for every capability name, so it comes last.
#include <term.h>

namespace jotbox {

namespace {

// Padding ($<5>) is for hardware terminals that need delays; drop it.
std::string StripPadding(std::string_view text) {
  std::string out;
  for (std::size_t index = 0; index < text.size(); ++index) {
    if (text[index] == '$' && index + 1 < text.size() && text[index + 1] == '<') {
      const std::size_t end = text.find('>', index);
      if (end != std::string_view::npos) {
        index = end;
        continue;
      }
    }
    out += text[index];
  }
  return out;
}

// A string capability of the loaded entry; null when absent or cancelled.
const char* RawString(const char* name) {
  const char* value = tigetstr(name);
  // NOLINTNEXTLINE(performance-no-int-to-ptr): terminfo marks a cancelled capability so
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return nullptr;
  return value;
}

std::string ReadString(const char* name) {
  const char* value = RawString(name);
  return value == nullptr ? std::string() : StripPadding(value);
}

// True when the capability's parameters are all numbers: one that formats a
// parameter as a string (%s, %l) would make tiparm read a number as a pointer.
bool TakesOnlyNumbers(std::string_view capability) {
  constexpr std::string_view kFlagsAndWidths = ":-+# .0123456789";
  for (std::size_t index = 0; index < capability.size(); ++index) {
    if (capability[index] != '%') continue;
    if (++index < capability.size() && capability[index] == '%') continue;
    while (index < capability.size() && kFlagsAndWidths.find(capability[index]) != std::string_view::npos) ++index;
    if (index < capability.size() && (capability[index] == 's' || capability[index] == 'l')) return false;
  }
  return true;
}

// True when the entry's capability gives, for a count of 5, the ANSI
// sequence the renderer sends.
bool FormatsAs(const char* name, std::string_view five) { return Formatted(ReadString(name), 5) == five; }

CursorMoves TerminalCursorMoves() {
  CursorMoves moves;
  moves.column = FormatsAs("hpa", "\x1b[6G");  // hpa counts columns from 0
  moves.forward = FormatsAs("cuf", "\x1b[5C");
  moves.back = FormatsAs("cub", "\x1b[5D");
  moves.return_to_first_column = ReadString("cr") == "\r";
  return moves;
}

bool IsXterm(const char* type) {
  const char* name = type != nullptr ? type : std::getenv("TERM");
  return name != nullptr && std::string_view(name).starts_with("xterm");
}

struct KeyCapability {
  const char* name;
  std::uint8_t scan_code;
};

// The terminfo names of the keys the program knows; kLFT5, kRIT5 and kEND5
// are extended names that not every entry has.
constexpr KeyCapability kKeyCapabilities[] = {
    {"kf1", scan::kF1},          {"kf2", scan::kF2},        {"kf3", scan::kF3},        {"kf4", scan::kF4},
    {"kcuu1", scan::kUp},        {"kcud1", scan::kDown},    {"kcub1", scan::kLeft},    {"kcuf1", scan::kRight},
    {"khome", scan::kHome},      {"kend", scan::kEnd},      {"kpp", scan::kPageUp},    {"knp", scan::kPageDown},
    {"kich1", scan::kInsert},    {"kdch1", scan::kDelete},  {"kcbt", scan::kShiftTab}, {"kLFT5", scan::kCtrlLeft},
    {"kRIT5", scan::kCtrlRight}, {"kEND5", scan::kCtrlEnd},
};

std::vector<KeyString> TerminalKeyStrings() {
  std::vector<KeyString> keys;
  for (const KeyCapability& key : kKeyCapabilities) {
    std::string bytes = ReadString(key.name);
    if (!bytes.empty()) keys.push_back(KeyString{std::move(bytes), ExtendedKey(key.scan_code)});
  }
  return keys;
}

TerminalCapabilities ReadLoadedEntry() {
  TerminalCapabilities capabilities;
  for (std::size_t index = 0; index < capabilities.strings.size(); ++index) {
    std::string value = ReadString(kStringCapabilities[index].name);
    capabilities.strings[index] = value.empty() ? kStringCapabilities[index].fallback : std::move(value);
  }
  const int colours = tigetnum("colors");
  capabilities.colour_count = colours > 0 ? colours : 0;
  capabilities.background_erase = tigetflag("bce") > 0;
  capabilities.cursor_moves = TerminalCursorMoves();
  capabilities.key_strings = TerminalKeyStrings();
  return capabilities;
}

std::string TypeName(const char* type) {
  if (type != nullptr) return type;
  const char* term = std::getenv("TERM");
  return term != nullptr && *term != '\0' ? term : "(none)";
}

// True when the entry moves the cursor as an ANSI terminal does (CSI row ;
// column H, 7-bit or 8-bit CSI): the form every move the renderer sends has.
bool MovesCursorTheAnsiWay(const char* move_form) {
  const std::string move = Formatted(move_form, 4, 9);
  return move == "\x1b[5;10H" || move ==
                                     "\x9b"
                                     "5;10H";
}

// True when no descriptor is left: the terminal database could not be opened
// for that, not because the type is unknown.
bool OutOfDescriptors(int fd) {
  const int probe = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (probe >= 0) {
    close(probe);
    return false;
  }
  return errno == EMFILE || errno == ENFILE;
}

}  // namespace

std::string Formatted(const std::string& capability, int first, int second) {
  if (capability.empty() || !TakesOnlyNumbers(capability)) return {};
  const char* formatted = tiparm(capability.c_str(), first, second);
  return formatted == nullptr ? std::string() : StripPadding(formatted);
}

std::optional<TerminalCapabilities> LoadTerminalCapabilities(const char* type, int fd, std::string& problem) {
  if (type == nullptr && TypeName(nullptr) == "(none)") {
    problem = "TERM is not set; set it to the type of your terminal, for example TERM=xterm-256color";
    return std::nullopt;
  }
  int error = 0;
  if (setupterm(type, fd, &error) != 0) {
    if (OutOfDescriptors(fd)) {
      problem = "no file descriptor is left to read the terminal database";
    } else {
      problem =
          error == 0 ? "the terminal type " + TypeName(type) + " is unknown" : "the terminal database cannot be read";
    }
    return std::nullopt;
  }
  std::optional<TerminalCapabilities> capabilities;
  if (RawString("cup") == nullptr) {
    problem = "the terminal type " + TypeName(type) + " cannot move the cursor";
  } else if (!MovesCursorTheAnsiWay(RawString("cup"))) {
    problem =
        "the terminal type " + TypeName(type) + " is not an ANSI (VT100-compatible) terminal, which JOT-BOX needs";
  } else {
    capabilities = ReadLoadedEntry();
    if (IsXterm(type)) {
      // Save the user's setting, then turn it on; put the saved one back.
      capabilities->meta_sends_escape_on = "\x1b[?1036s\x1b[?1036h";
      capabilities->meta_sends_escape_off = "\x1b[?1036r";
    }
  }
  del_curterm(cur_term);
  return capabilities;
}

}  // namespace jotbox
