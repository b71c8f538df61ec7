// The composer: the screen on which the user posts a note. Five lines of 39
// characters with word wrap; ESC saves the note as a new numbered note file.
#pragma once

#include <cstdint>

#include "console/device/console.h"
#include "console/files/file_services.h"

namespace jotbox {

// BoxColor: the attribute of the three frames. KeyColor: that of every text and
// of the note area. Returns once the note is saved and the screen cleared; a
// note that cannot be saved ends the program with the failure and the note's
// lines in the message. An end from outside while the note holds text keeps
// it: an interrupt, termination or quit puts its lines in the end's message,
// a hang-up saves it as a new note.
void ComposeNote(Console& console, FileServices& files, std::int16_t BoxColor, std::int16_t KeyColor);

}  // namespace jotbox
