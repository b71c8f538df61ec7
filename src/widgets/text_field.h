// TEXTIN: the one-line field editor that the title screen and the note
// composer edit their texts with.
#pragma once

#include <cstdint>
#include <string>

#include "console/console.h"

namespace jotbox {

// Edits one line at the cursor; see the module's rules.
//
// The field starts at the cursor and covers MaxLength cells of its row. The
// text is written back to FieldText only when the field is left; ExitCode then
// tells how: 0 forwards (Enter, Tab, Down, passing the last cell), 1 backwards
// (Up, Shift-Tab, Left on the first cell), 2 with ESC. A text longer than the
// field is not edited: the call returns at once with exit code 0, nothing drawn.
void EditField(Console& console, std::string& FieldText, std::int16_t MaxLength, std::int16_t DigitsOnly,
               std::int16_t UpperCase, std::int16_t& ExitCode, std::int16_t FieldColor);

}  // namespace jotbox
