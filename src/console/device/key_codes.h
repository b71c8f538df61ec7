// Scan codes and key codes of the keys the program reacts to.
#pragma once

#include <cstdint>

namespace jotbox {

// Scan codes of the extended keys that some screen reacts to.
namespace scan {
// An extended key arrives with character code 0, so KeyCodeOf falls through to its scan code. If
// the character code were nonzero, the scan code would be ignored and none of these would match.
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
// Ctrl with an arrow or End has a scan code of its own, 115 against 75 for plain Left, so a screen
// tells them apart without tracking the Ctrl key.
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
// Negation keeps extended keys clear of characters with the same number: F1 is -59, while 59 is a
// semicolon. The unsigned byte is promoted to int before the minus, so 15 becomes -15 and not 241.
// These values must stay equal to what KeyCodeOf returns, or a screen's dispatch misses the key.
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

}  // namespace jotbox
