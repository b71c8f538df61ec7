// The field editor: the one-line editor that the title screen and the note
// composer edit their texts with.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "console/device/console.h"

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
// turns typed letters into capitals. Neither is reached: the title screen
// and the composer pass 0 for both. One typed character is one keystroke:
// the nearest form of a character the code page lacks ("EUR") goes in whole
// or, where it does not fit, not at all, with that tune.
void EditField(Console& console, std::string& FieldText, std::int16_t MaxLength, std::int16_t DigitsOnly,
               std::int16_t UpperCase, std::int16_t& ExitCode, std::int16_t FieldColor);

// The exit codes, as the callers test them.
namespace field_exit {
constexpr std::int16_t kForwards = 0;
constexpr std::int16_t kBackwards = 1;
constexpr std::int16_t kEscaped = 2;
}  // namespace field_exit

// What a field does with a paste and the mouse; the keys keep the editor's
// own rules. A paste is text, never a command: its control codes are dropped,
// and it leaves the field only where paste_goes_on allows.
struct FieldRules {
  // A text of this length starts with the cursor on its first cell, not after
  // it: a full note line, into which the composer wraps the next line's word.
  // 0: none.
  std::int16_t first_cell_length = 0;
  // A pasted line break is one blank (a one-line text); otherwise it ends the
  // line as Enter does, where the paste may go on, and is cut where it may not.
  bool line_break_is_blank = true;
  // A paste may leave the field forwards as typing does (a line break, the
  // last cell typed into) and go on in the caller's next field. Otherwise, and
  // always in insert mode, what does not fit is not taken: the cursor stays
  // on the last cell and the notice box says so until the next key or click.
  bool paste_goes_on = false;
  // The notice box: top row (it takes three rows, columns 20 to 60) and colours.
  std::int16_t notice_top_row = 15;
  std::int16_t notice_box_color = 7;
  std::int16_t notice_text_color = 7;
  // A click outside the field: the exit code it leaves the field with, the
  // click then left waiting for the caller; none when the click does nothing.
  std::function<std::optional<std::int16_t>(const KeyEvent& click)> click_elsewhere;
};

// The notice box's text: the rest of a paste was refused.
inline constexpr const char* kPasteNotTaken = "THE REST OF THE PASTE WAS NOT TAKEN";

// EditField with the caller's rules for a paste and the mouse. A click on a
// cell of the field puts the cursor there.
void EditField(Console& console, std::string& FieldText, std::int16_t MaxLength, std::int16_t DigitsOnly,
               std::int16_t UpperCase, std::int16_t& ExitCode, std::int16_t FieldColor, const FieldRules& rules);

}  // namespace jotbox
