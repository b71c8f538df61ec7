#include "host/windows/console_input.h"

#include <string>

#include "console/device/key_codes.h"
#include "console/text/cp437.h"
#include "console/text/transliteration.h"

namespace jotbox {

namespace {

constexpr DWORD kAnyAlt = LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED;
constexpr DWORD kAnyCtrl = LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED;
constexpr std::uint8_t kCtrlC = 3;

struct VirtualKeyForm {
  WORD virtual_key;
  std::uint8_t scan_code;
  std::uint8_t with_ctrl;  // the key Ctrl makes of it; 0: none
};

// clang-format off
constexpr VirtualKeyForm kVirtualKeyForms[] = {
    {VK_UP,    scan::kUp,     0},  {VK_DOWN, scan::kDown,     0},
    {VK_LEFT,  scan::kLeft,   scan::kCtrlLeft},  {VK_RIGHT, scan::kRight, scan::kCtrlRight},
    {VK_HOME,  scan::kHome,   0},  {VK_END,  scan::kEnd,      scan::kCtrlEnd},
    {VK_PRIOR, scan::kPageUp, 0},  {VK_NEXT, scan::kPageDown, 0},
    {VK_INSERT, scan::kInsert, 0}, {VK_DELETE, scan::kDelete, 0},
};
// clang-format on

bool IsModifierKey(WORD virtual_key) {
  return virtual_key == VK_SHIFT || virtual_key == VK_CONTROL || virtual_key == VK_MENU || virtual_key == VK_CAPITAL ||
         virtual_key == VK_NUMLOCK || virtual_key == VK_SCROLL || virtual_key == VK_LWIN || virtual_key == VK_RWIN;
}

// The character of a key that means a control code.
std::uint8_t ControlCodeOf(WORD virtual_key) {
  switch (virtual_key) {
    case VK_ESCAPE: return 27;
    case VK_RETURN: return 13;
    case VK_BACK: return 8;
    case VK_TAB: return 9;
    default: return 0;
  }
}

// Alt without Ctrl: AltGr comes as both, and types characters.
bool AltAlone(DWORD state) { return (state & kAnyAlt) != 0 && (state & kAnyCtrl) == 0; }

// The characters of a run of key records, as UTF-8 for the nearest forms;
// a lone surrogate is dropped.
void AppendUtf16(std::string& utf8, wchar_t unit, wchar_t& pending_high) {
  if (unit >= 0xD800 && unit <= 0xDBFF) {
    pending_high = unit;
    return;
  }
  if (unit >= 0xDC00 && unit <= 0xDFFF) {
    if (pending_high != 0) {
      AppendUtf8(utf8, 0x10000 + ((static_cast<char32_t>(pending_high) - 0xD800) << 10) + (unit - 0xDC00));
    }
    pending_high = 0;
    return;
  }
  pending_high = 0;
  AppendUtf8(utf8, unit);
}

// One key record's share of the read: an extended key, a control character
// that means itself, or a character for the text.
struct KeyPart {
  std::optional<KeyEvent> key;
  wchar_t character = 0;
  int count = 0;
};

KeyPart PartOf(const KEY_EVENT_RECORD& record) {
  const WORD repeat = record.wRepeatCount == 0 ? 1 : record.wRepeatCount;
  const wchar_t unit = record.uChar.UnicodeChar;
  // A character typed on the numeric keypad with Alt arrives as Alt goes up.
  if (!record.bKeyDown) {
    if (record.wVirtualKeyCode == VK_MENU && unit != 0) return KeyPart{std::nullopt, unit, 1};
    return {};
  }
  if (IsModifierKey(record.wVirtualKeyCode)) return {};
  if (const std::optional<KeyEvent> key = ExtendedKeyOf(record.wVirtualKeyCode, record.dwControlKeyState)) {
    return KeyPart{key, 0, repeat};
  }
  if (unit == 0) {
    // Some consoles (Wine's) give these keys no character.
    if (const std::uint8_t code = ControlCodeOf(record.wVirtualKeyCode); code != 0) {
      return KeyPart{CharacterKey(code), 0, repeat};
    }
    return {};
  }
  if (unit < 0x20 || unit == 0x7F) {
    // Enter, Tab, ESC, Backspace and the Ctrl letters are their codes, as a
    // PC's keyboard gives them.
    const auto code = static_cast<std::uint8_t>(unit == 0x7F ? 8 : unit);
    return KeyPart{CharacterKey(code), 0, repeat};
  }
  if (AltAlone(record.dwControlKeyState)) return {};  // Alt and a key the program has no use for
  return KeyPart{std::nullopt, unit, repeat};
}

// The codes of text, each a key of its own: the same nearest forms as on
// POSIX, a letter and its combining accent in one read composed.
void AppendText(std::string_view utf8, KeyKind kind, std::vector<KeyEvent>& out) {
  while (!utf8.empty()) {
    const TextStep step = TransliterateUtf8Front(utf8);
    if (step.used == 0) break;
    AppendKeysOf(step.text, kind, out);
    utf8.remove_prefix(step.used);
  }
}

}  // namespace

std::optional<KeyEvent> ExtendedKeyOf(WORD virtual_key, DWORD control_state) {
  const bool shift = (control_state & SHIFT_PRESSED) != 0;
  const bool ctrl = (control_state & kAnyCtrl) != 0;
  const bool alt = (control_state & kAnyAlt) != 0;
  if (virtual_key >= VK_F1 && virtual_key <= VK_F10) {
    if (shift || ctrl || alt) return std::nullopt;
    return ExtendedKey(static_cast<std::uint8_t>(scan::kF1 + (virtual_key - VK_F1)));
  }
  for (const VirtualKeyForm& form : kVirtualKeyForms) {
    if (form.virtual_key != virtual_key) continue;
    if (!shift && !ctrl && !alt) return ExtendedKey(form.scan_code);
    if (ctrl && !shift && !alt && form.with_ctrl != 0) return ExtendedKey(form.with_ctrl);
    return std::nullopt;
  }
  if (virtual_key == VK_TAB && shift && !ctrl && !alt) return ExtendedKey(scan::kShiftTab);
  // Alt and either case of the letter, as terminals send Alt-Shift-C.
  if (AltAlone(control_state)) {
    if (virtual_key == 'C') return ExtendedKey(scan::kAltC);
    if (virtual_key == 'R') return ExtendedKey(scan::kAltR);
  }
  return std::nullopt;
}

ConsoleInput ConsoleInputDecoder::Decode(std::span<const INPUT_RECORD> records, MonoTime now, COORD window_origin) {
  ConsoleInput input;
  // How many characters of the read come from each record on.
  std::vector<int> characters_after(records.size() + 1, 0);
  for (std::size_t i = records.size(); i-- > 0;) {
    int here = 0;
    if (records[i].EventType == KEY_EVENT) {
      const KeyPart part = PartOf(records[i].Event.KeyEvent);
      if (part.character != 0 && (part.character < 0xDC00 || part.character > 0xDFFF)) here = part.count;
    }
    characters_after[i] = characters_after[i + 1] + here;
  }
  const bool pasted = characters_after[0] > 1;
  const KeyKind text_kind = pasted ? KeyKind::kPasted : KeyKind::kTyped;

  std::string text;
  const auto flush_text = [&] {
    AppendText(text, text_kind, input.keys);
    text.clear();
  };
  for (std::size_t i = 0; i < records.size(); ++i) {
    const INPUT_RECORD& record = records[i];
    switch (record.EventType) {
      case KEY_EVENT: {
        const KeyPart part = PartOf(record.Event.KeyEvent);
        if (part.character != 0) {
          for (int n = 0; n < part.count; ++n) AppendUtf16(text, part.character, pending_high_surrogate_);
          break;
        }
        if (!part.key) break;
        flush_text();
        // Inside a paste, between its characters, Enter is a line break of
        // the text and the other control characters, Ctrl-C among them, are
        // nothing; a key
        // before or after the text (ESC, an arrow, the Enter that ends a
        // typed line) is the key it is.
        const bool inside_paste =
            pasted && characters_after[0] - characters_after[i] > 0 && characters_after[i + 1] > 0;
        if (inside_paste && part.key->scan_code == 0) {
          if (part.key->character_code == 13) input.keys.push_back(PastedCharacter(13));
          break;
        }
        if (part.key->character_code == kCtrlC) {
          input.interrupted = true;
          return input;
        }
        for (int n = 0; n < part.count; ++n) input.keys.push_back(*part.key);
        break;
      }
      case MOUSE_EVENT: {
        flush_text();
        const MOUSE_EVENT_RECORD& mouse = record.Event.MouseEvent;
        const auto row = static_cast<std::int16_t>(mouse.dwMousePosition.Y - window_origin.Y + 1);
        const auto column = static_cast<std::int16_t>(mouse.dwMousePosition.X - window_origin.X + 1);
        // The screen is drawn at the window's top left: a record beyond its
        // 80x25 cells (a larger window) is no click, as on a terminal.
        if (row < 1 || row > kRows || column < 1 || column > kColumns) {
          left_down_ = (mouse.dwButtonState & FROM_LEFT_1ST_BUTTON_PRESSED) != 0;
          break;
        }
        if (mouse.dwEventFlags & MOUSE_WHEELED) {
          const auto delta = static_cast<short>(HIWORD(mouse.dwButtonState));
          input.keys.push_back(MouseEvent(delta > 0 ? KeyKind::kWheelUp : KeyKind::kWheelDown, row, column));
          break;
        }
        if (mouse.dwEventFlags & (MOUSE_MOVED | MOUSE_HWHEELED)) break;
        const bool left = (mouse.dwButtonState & FROM_LEFT_1ST_BUTTON_PRESSED) != 0;
        if (left && !left_down_) {
          input.keys.push_back(double_clicks_.Press(MouseEvent(KeyKind::kClick, row, column), now));
        }
        left_down_ = left;
        break;
      }
      case WINDOW_BUFFER_SIZE_EVENT: input.resized = true; break;
      default: break;  // focus and menu records say nothing to the program
    }
  }
  flush_text();
  return input;
}

}  // namespace jotbox
