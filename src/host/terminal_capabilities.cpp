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
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '$' && i + 1 < text.size() && text[i + 1] == '<') {
      const std::size_t end = text.find('>', i);
      if (end != std::string_view::npos) {
        i = end;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

// A string capability of the loaded entry; null when absent or cancelled.
const char* RawString(const char* name) {
  const char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return nullptr;
  return value;
}

std::string StringCapability(const char* name) {
  const char* value = RawString(name);
  return value == nullptr ? std::string() : StripPadding(value);
}

// True when the capability's parameters are all numbers: one that formats a
// parameter as a string (%s, %l) would make tiparm read a number as a pointer.
bool TakesOnlyNumbers(std::string_view capability) {
  constexpr std::string_view kFlagsAndWidths = ":-+# .0123456789";
  for (std::size_t i = 0; i < capability.size(); ++i) {
    if (capability[i] != '%') continue;
    if (++i < capability.size() && capability[i] == '%') continue;
    while (i < capability.size() && kFlagsAndWidths.find(capability[i]) != std::string_view::npos) ++i;
    if (i < capability.size() && (capability[i] == 's' || capability[i] == 'l')) return false;
  }
  return true;
}

// A capability with its numbers filled in; empty when it cannot be formatted.
std::string WithNumbers(const char* capability, int first, int second = 0) {
  if (!TakesOnlyNumbers(capability)) return {};
  const char* formatted = tiparm(capability, first, second);
  return formatted == nullptr ? std::string() : StripPadding(formatted);
}

std::string WithNumber(const char* capability, int number) { return WithNumbers(capability, number); }

// For each count from 1 to most, the shorter of the one-step capability sent
// that many times and the counted one; [0] is left empty.
std::vector<std::string> Counted(const char* one_name, const char* counted_name, int most) {
  const char* one = RawString(one_name);
  const char* counted = RawString(counted_name);
  if (one == nullptr && counted == nullptr) return {};
  std::vector<std::string> strings(static_cast<std::size_t>(most) + 1);
  const std::string single = one == nullptr ? std::string() : StripPadding(one);
  for (int count = 1; count <= most; ++count) {
    std::string repeated;
    for (int i = 0; i < count && !single.empty(); ++i) repeated += single;
    const std::string numbered = counted == nullptr ? std::string() : WithNumber(counted, count);
    std::string& best = strings[static_cast<std::size_t>(count)];
    best = repeated.empty() || (!numbered.empty() && numbered.size() < repeated.size()) ? numbered : repeated;
  }
  return strings;
}

EditingOperations TerminalEditingOperations() {
  EditingOperations editing;
  editing.delete_characters = Counted("dch1", "dch", kColumns);
  editing.insert_characters = Counted("ich1", "ich", kColumns);
  editing.delete_lines = Counted("dl1", "dl", kRows);
  editing.insert_lines = Counted("il1", "il", kRows);
  editing.scroll_up = Counted("ind", "indn", kRows);
  editing.scroll_down = Counted("ri", "rin", kRows);
  if (const char* region = RawString("csr")) {
    editing.scroll_regions.resize((kRows + 1) * (kRows + 1));
    for (int top = 1; top <= kRows; ++top) {
      for (int bottom = top; bottom <= kRows; ++bottom) {
        editing.scroll_regions[static_cast<std::size_t>(top * (kRows + 1) + bottom)] =
            WithNumbers(region, top - 1, bottom - 1);
      }
    }
  }
  editing.background_erase = tigetflag("bce") > 0;
  return editing;
}

// True when the entry has the capability and it gives, for a count of 5,
// the ANSI sequence the renderer sends.
bool FormatsAs(const char* name, std::string_view five) {
  const char* capability = RawString(name);
  return capability != nullptr && WithNumber(capability, 5) == five;
}

CursorMoves TerminalCursorMoves() {
  CursorMoves moves;
  moves.column = FormatsAs("hpa", "\x1b[6G");  // hpa counts columns from 0
  moves.forward = FormatsAs("cuf", "\x1b[5C");
  moves.back = FormatsAs("cub", "\x1b[5D");
  moves.return_to_first_column = StringCapability("cr") == "\r";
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
    std::string bytes = StringCapability(key.name);
    if (!bytes.empty()) keys.push_back(KeyString{std::move(bytes), ExtendedKey(key.scan_code)});
  }
  return keys;
}

TerminalCapabilities ReadLoadedEntry() {
  TerminalCapabilities capabilities;
  const int colours = tigetnum("colors");
  capabilities.colour_count = colours > 0 ? colours : 0;
  capabilities.alternate_screen_on = StringCapability("smcup");
  capabilities.alternate_screen_off = StringCapability("rmcup");
  capabilities.keypad_transmit_on = StringCapability("smkx");
  capabilities.keypad_transmit_off = StringCapability("rmkx");
  capabilities.cursor_hide = StringCapability("civis");
  capabilities.cursor_show = StringCapability("cnorm");
  if (std::string ring = StringCapability("bel"); !ring.empty()) capabilities.bell_bytes = std::move(ring);
  if (std::string blank = StringCapability("clear"); !blank.empty()) capabilities.blank_screen = std::move(blank);
  CursorShapes shapes = ReadCursorShapes(RawString("Ss"), RawString("Se"));
  capabilities.cursor_underline = std::move(shapes.underline);
  capabilities.cursor_block = std::move(shapes.block);
  capabilities.cursor_default = std::move(shapes.reset);
  capabilities.key_strings = TerminalKeyStrings();
  capabilities.line_drawing = LineDrawingSet{StringCapability("acsc"), StringCapability("smacs"),
                                             StringCapability("rmacs"), StringCapability("enacs")};
  capabilities.cursor_moves = TerminalCursorMoves();
  capabilities.editing = TerminalEditingOperations();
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
  if (!TakesOnlyNumbers(move_form)) return false;
  const char* formatted = tiparm(move_form, 4, 9);
  if (formatted == nullptr) return false;
  const std::string move = StripPadding(formatted);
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

CursorShapes ReadCursorShapes(const char* set_shape, const char* reset_shape) {
  CursorShapes shapes;
  if (set_shape != nullptr) {
    // DECSCUSR: 3 a blinking underline, 1 a blinking block, 0 the terminal's default.
    shapes.underline = WithNumber(set_shape, 3);
    shapes.block = WithNumber(set_shape, 1);
    shapes.reset = WithNumber(set_shape, 0);
  }
  // The terminal's own default (0) is what was there before; Se of some
  // entries names a fixed shape instead, so it serves only without Ss.
  if (shapes.reset.empty() && reset_shape != nullptr) shapes.reset = WithNumber(reset_shape, 0);
  return shapes;
}

DisplayKind ChooseDisplayKind(const TerminalCapabilities& capabilities, const char* no_color) {
  if (capabilities.colour_count < 8) return DisplayKind::kMonochrome;
  if (no_color != nullptr && *no_color != '\0') return DisplayKind::kMonochrome;
  return DisplayKind::kColour;
}

RenderOptions RenderOptionsFor(const TerminalCapabilities& capabilities, DisplayKind kind) {
  RenderOptions options;
  options.monochrome = kind == DisplayKind::kMonochrome;
  options.bright_colours = capabilities.colour_count >= 16;
  options.synchronized_update = true;
  options.hide_cursor = capabilities.cursor_hide;
  options.show_cursor = capabilities.cursor_show;
  options.underline_cursor = capabilities.cursor_underline;
  options.block_cursor = capabilities.cursor_block;
  options.default_cursor = capabilities.cursor_default;
  if (!capabilities.utf8) options.line_drawing = capabilities.line_drawing;
  options.moves = capabilities.cursor_moves;
  options.editing = capabilities.editing;
  return options;
}

}  // namespace jotbox
