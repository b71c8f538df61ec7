// Shared types of the whole system: screen cells, cursor, keys, tones, clock readings.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <string>

#include "console/device/key_codes.h"

namespace jotbox {

constexpr int kRows = 25;
constexpr int kColumns = 80;
constexpr int kCellCount = kRows * kColumns;

// Light grey on black: a cleared screen and a printed line.
constexpr std::uint8_t kNormalAttribute = 7;

// One character cell: a code page 437 character and a PC text attribute
// (bits 0-3 foreground, 4-6 background, 7 blink).
struct Cell {
  std::uint8_t character = 32;
  std::uint8_t attribute = kNormalAttribute;
  friend bool operator==(const Cell&, const Cell&) = default;
};

// A cell of a cleared screen.
constexpr Cell kBlankCell{32, kNormalAttribute};

// The 2000 cells in linear order: cell (r, c) is number 80 * (r - 1) + (c - 1).
using VideoMemory = std::array<Cell, kCellCount>;

constexpr int CellNumber(int row, int column) { return kColumns * (row - 1) + (column - 1); }

// The one hardware cursor: position, visibility and shape by scan lines.
struct CursorState {
  std::int16_t row = 1;
  std::int16_t column = 1;
  bool visible = true;
  std::uint8_t first_scan_line = 6;
  std::uint8_t last_scan_line = 7;
  friend bool operator==(const CursorState&, const CursorState&) = default;
};

// The low byte of a 16-bit value, where a routine takes a byte in a 16-bit integer.
constexpr std::uint8_t LowByte(std::int16_t value) { return static_cast<std::uint8_t>(value & 0xFF); }

enum class DisplayKind { kColour, kMonochrome };

// How an event reached the keyboard buffer: typed on the keyboard, part of a
// text pasted into the terminal, or a report of the mouse.
enum class KeyKind : std::uint8_t {
  kTyped,
  kPasted,  // a character of a paste: printable code page 437, 13 for a line break, 0 lost
  kClick,   // the left button pressed at (row, column)
  // A second press on the same cell soon after the first. The platform's
  // input says which press is one (by the time and the cell, as only it
  // knows when each came); the console lets one through only where its
  // first press was taken on the same screen.
  kDoubleClick,
  kWheelUp,
  kWheelDown,
};

// One key press as the keyboard buffer holds it. A mouse event has no
// character and no scan code; row and column (1-based) say which cell.
struct KeyEvent {
  std::uint8_t character_code = 0;
  std::uint8_t scan_code = 0;
  KeyKind kind = KeyKind::kTyped;
  std::int16_t row = 0;
  std::int16_t column = 0;
  // How many codes of the same typed or pasted character follow this one: a
  // character the code page lacks comes as its nearest form ("EUR"), which
  // a field takes whole or not at all.
  std::uint8_t rest_of_form = 0;
  friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
};

constexpr bool IsMouseEvent(const KeyEvent& event) {
  return event.kind != KeyKind::kTyped && event.kind != KeyKind::kPasted;
}

// Key code: 0 no key, 1..255 a character, minus the scan code for an extended key.
inline std::int16_t KeyCodeOf(KeyEvent event) {
  if (event.character_code != 0) return event.character_code;
  return static_cast<std::int16_t>(-static_cast<int>(event.scan_code));
}

constexpr KeyEvent CharacterKey(std::uint8_t code) { return KeyEvent{code, 0}; }
constexpr KeyEvent ExtendedKey(std::uint8_t scan_code) { return KeyEvent{0, scan_code}; }
constexpr KeyEvent PastedCharacter(std::uint8_t code) { return KeyEvent{code, 0, KeyKind::kPasted}; }
// A pasted event without a character: part of a paste was lost before it
// could arrive (dropped while the terminal was too small).
constexpr std::uint8_t kLostPasteCode = 0;
constexpr KeyEvent LostPaste() { return PastedCharacter(kLostPasteCode); }
constexpr KeyEvent MouseEvent(KeyKind kind, std::int16_t row, std::int16_t column) {
  return KeyEvent{0, 0, kind, row, column};
}

// One note of a tune; a frequency of 0 is a rest.
struct Tone {
  int frequency_hz = 0;
  int duration_ms = 0;
  friend bool operator==(const Tone&, const Tone&) = default;
};

// A reading of the wall clock, local time.
struct WallTime {
  int year = 1980;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int hundredths = 0;
};

// Monotonic time since an arbitrary start.
using MonoTime = std::chrono::nanoseconds;

}  // namespace jotbox
