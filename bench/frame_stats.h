// Byte accounting of frames: where the frames are in what the program wrote,
// the least a frame could cost, and what a renderer without diffing would
// send for the same screen.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "console/types.h"
#include "host/renderer.h"

namespace jotbox::bench {

// One frame as the terminal host sends it: from the start of its
// synchronized update to the end, both included.
struct FrameSpan {
  std::size_t begin = 0;
  std::size_t end = 0;
  std::size_t size() const { return end - begin; }
};

std::vector<FrameSpan> FramesIn(std::string_view output);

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
