// Shared types of the whole system: screen cells, cursor, keys, tones, clock readings.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <string>

namespace jotbox {

constexpr int kRows = 25;
constexpr int kColumns = 80;
constexpr int kCellCount = kRows * kColumns;

// One character cell: a code page 437 character and a PC text attribute
// (bits 0-3 foreground, 4-6 background, 7 blink).
struct Cell {
  std::uint8_t character = 32;
  std::uint8_t attribute = 7;
  friend bool operator==(const Cell&, const Cell&) = default;
};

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

enum class DisplayKind { Colour, Monochrome };

// One key press as the keyboard buffer holds it.
struct KeyEvent {
  std::uint8_t character_code = 0;
  std::uint8_t scan_code = 0;
  friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
};

// Key code: 0 no key, 1..255 a character, minus the scan code for an extended key.
inline std::int16_t KeyCodeOf(KeyEvent event) {
  if (event.character_code != 0) return event.character_code;
  return static_cast<std::int16_t>(-static_cast<int>(event.scan_code));
}

// Scan codes of the extended keys that some screen reacts to.
namespace scan {
constexpr std::uint8_t kShiftTab = 15;
constexpr std::uint8_t kAltR = 19;
constexpr std::uint8_t kAltC = 46;
constexpr std::uint8_t kF1 = 59;
constexpr std::uint8_t kF2 = 60;
constexpr std::uint8_t kF3 = 61;
constexpr std::uint8_t kF4 = 62;
constexpr std::uint8_t kHome = 71;
constexpr std::uint8_t kUp = 72;
constexpr std::uint8_t kPageUp = 73;
constexpr std::uint8_t kLeft = 75;
constexpr std::uint8_t kRight = 77;
constexpr std::uint8_t kEnd = 79;
constexpr std::uint8_t kDown = 80;
constexpr std::uint8_t kPageDown = 81;
constexpr std::uint8_t kInsert = 82;
constexpr std::uint8_t kDelete = 83;
constexpr std::uint8_t kCtrlLeft = 115;
constexpr std::uint8_t kCtrlRight = 116;
constexpr std::uint8_t kCtrlEnd = 117;
}  // namespace scan

// Key codes as the screens dispatch on them.
namespace key {
constexpr std::int16_t kBackspace = 8;
constexpr std::int16_t kTab = 9;
constexpr std::int16_t kEnter = 13;
constexpr std::int16_t kEscape = 27;
constexpr std::int16_t kSpace = 32;
constexpr std::int16_t kShiftTab = -scan::kShiftTab;
constexpr std::int16_t kAltR = -scan::kAltR;
constexpr std::int16_t kAltC = -scan::kAltC;
constexpr std::int16_t kF1 = -scan::kF1;
constexpr std::int16_t kF2 = -scan::kF2;
constexpr std::int16_t kF3 = -scan::kF3;
constexpr std::int16_t kF4 = -scan::kF4;
constexpr std::int16_t kHome = -scan::kHome;
constexpr std::int16_t kUp = -scan::kUp;
constexpr std::int16_t kPageUp = -scan::kPageUp;
constexpr std::int16_t kLeft = -scan::kLeft;
constexpr std::int16_t kRight = -scan::kRight;
constexpr std::int16_t kEnd = -scan::kEnd;
constexpr std::int16_t kDown = -scan::kDown;
constexpr std::int16_t kPageDown = -scan::kPageDown;
constexpr std::int16_t kInsert = -scan::kInsert;
constexpr std::int16_t kDelete = -scan::kDelete;
constexpr std::int16_t kCtrlLeft = -scan::kCtrlLeft;
constexpr std::int16_t kCtrlRight = -scan::kCtrlRight;
constexpr std::int16_t kCtrlEnd = -scan::kCtrlEnd;
}  // namespace key

constexpr KeyEvent CharacterKey(std::uint8_t code) { return KeyEvent{code, 0}; }
constexpr KeyEvent ExtendedKey(std::uint8_t scan_code) { return KeyEvent{0, scan_code}; }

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
