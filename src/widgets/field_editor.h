// The field editor: the one-line editor that the title screen and the note
// composer edit their texts with.
#pragma once

#include <cstdint>
#include <string>

#include "console/console.h"

namespace jotbox {

// Edits one line at the cursor.
//
// The field starts at the cursor and covers MaxLength cells of its row. The
// text is written back to FieldText only when the field is left; ExitCode then
// tells how: 0 forwards (Enter, Tab, Down, passing the last cell), 1 backwards
// (Up, Shift-Tab, Left on the first cell), 2 with ESC. A text longer than the
// field is not edited: the call returns at once with exit code 0, nothing drawn.
//
// Left, Right, Home, End, Ctrl-Left and Ctrl-Right move; Insert toggles insert
// mode (a block cursor); Delete and Backspace delete; Ctrl-End erases to the
// end; Alt-C clears the field and Alt-R restores the text it was entered with.
// DigitsOnly not 0 refuses anything but a digit with a tune; UpperCase not 0
// turns typed letters into capitals.
void EditField(Console& console, std::string& FieldText, std::int16_t MaxLength, std::int16_t DigitsOnly,
               std::int16_t UpperCase, std::int16_t& ExitCode, std::int16_t FieldColor);

// The exit codes, as the callers test them.
namespace field_exit {
constexpr std::int16_t kForwards = 0;
constexpr std::int16_t kBackwards = 1;
constexpr std::int16_t kEscaped = 2;
}  // namespace field_exit

}  // namespace jotbox
