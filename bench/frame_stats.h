// Byte accounting of frames: the least a frame could cost, and what a
// renderer without diffing would send for the same screen. Where the frames
// are in what the program wrote is told by reliability/output_frames.h.
#pragma once

#include <cstddef>
#include <string>

#include "console/types.h"
#include "host/renderer.h"

namespace jotbox::bench {

// The least a terminal must be sent to go from one screen to the next: one
// cursor move to the first cell that changed, then every cell from there to
// the last cell that changed. 0 when nothing changed.
std::size_t MinimumStepBytes(const VideoMemory& before, const VideoMemory& after);

// Whether every cell that changed lies in one row: an ordinary marquee step,
// where the text moves on by one character.
bool ChangesOneRow(const VideoMemory& before, const VideoMemory& after);

// A renderer that knows nothing of the terminal's contents: every row placed,
// every cell sent with its colours.
std::string NaiveFrame(const VideoMemory& video, const RenderOptions& options);

}  // namespace jotbox::bench
