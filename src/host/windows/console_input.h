// Turns the console's input records into the keyboard buffer's events: a
// key's virtual-key code and modifiers into the PC's extended key codes,
// UTF-16 characters into code page 437 by the same nearest forms as on
// POSIX, mouse records into clicks, double clicks and the wheel, and a
// window-size record into a resize. Pure: records and times in, events out.
#pragma once

#include <windows.h>

#include <optional>
#include <span>
#include <vector>

#include "console/device/types.h"
#include "host/double_click.h"

namespace jotbox {

// What one read of the console's input brought.
struct ConsoleInput {
  std::vector<KeyEvent> keys;
  bool resized = false;      // the window or its buffer changed size
  bool interrupted = false;  // Ctrl-C was typed; the keys after it are dropped
};

class ConsoleInputDecoder {
 public:
  // The records of one read, oldest first. The window's top left is the
  // buffer cell that shows as the screen's first. A read that brings more
  // than one character is a paste: the console hands a paste over as a run
  // of key records that are all there at once, where typing brings one key
  // a read. Its characters are text, and between them a line break is one
  // of the text and any other control character nothing; a key before or
  // after them (ESC, an arrow, an Enter at the end) is the key, as typing
  // that the program was too busy to read one key at a time gives.
  ConsoleInput Decode(std::span<const INPUT_RECORD> records, MonoTime now, COORD window_origin = {});

 private:
  // The left button was down in the last mouse record.
  bool left_down_ = false;
  // The same double click as on POSIX.
  DoubleClickDetector double_clicks_;
  // A high surrogate whose low half has not come yet.
  wchar_t pending_high_surrogate_ = 0;
};

// The key a key-down record stands for when it is no character: the PC's
// extended key code (F1 to F10, the arrows, Home, End, PgUp, PgDn, Insert,
// Delete, Ctrl-Left, Ctrl-Right, Ctrl-End, Alt-C, Alt-R, Shift-Tab); none
// for a key the program has no use for.
std::optional<KeyEvent> ExtendedKeyOf(WORD virtual_key, DWORD control_state);

}  // namespace jotbox
