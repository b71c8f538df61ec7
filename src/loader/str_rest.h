// Module STRREST: turns a loaded text buffer into an array of lines.
#pragma once

#include <cstdint>
#include <span>

#include "console/device/console.h"
#include "console/device/string_array.h"
#include "console/files/file_error_state.h"

namespace jotbox {

// Clears the screen, then fills the elements of lines from its lower bound on
// with the lines of the buffer, each string created once at its length and
// filled in place. More lines than elements: error number 100 and no element
// changed.
void SplitBuffer(Console& console, FileErrorState& errors, StringArray& lines, std::span<const std::uint16_t> buffer);

}  // namespace jotbox
