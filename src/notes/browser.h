// The note browser: lists the note files of the current directory
// with a mark in front of each, shows, prints and marks them, and on leaving
// deletes the notes marked for deletion.
#pragma once

#include <cstdint>

#include "console/device/console.h"
#include "console/files/file_services.h"
#include "widgets/pick_list.h"

namespace jotbox {

// Returns with the browser's last screen still shown; a printer failure or a
// note that cannot be deleted ends the program (ProgramEnd).
void BrowseNotes(Console& console, FileServices& files, PickListState& pick_list, std::int16_t MarqueeColor,
                 std::int16_t BoxColor, std::int16_t KeyColor);

}  // namespace jotbox
