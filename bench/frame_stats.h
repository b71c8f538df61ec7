// Byte accounting of frames: two references a step's bytes are set against,
// and two renderers without diffing to compare with. Where the frames are in
// what the program wrote is told by support/output_frames.h.
#pragma once

#include <cstddef>
#include <string>

#include "console/device/types.h"
#include "host/renderer.h"

namespace jotbox::bench {

// The UTF-8 bytes of the glyphs of the cells that changed, with no cursor
// move and no colour: the least a renderer that writes each changed cell
// must send. Terminal editing operations (inserting or deleting characters
// and lines) can move cells without writing them, and so go below it.
std::size_t ChangedCellBytes(const VideoMemory& before, const VideoMemory& after);

// The span reference: one cursor move (CUP) to the first cell that changed,
// then every cell from there to the last cell that changed, changed or not,
// with no colour. 0 when nothing changed.
std::size_t SpanReferenceBytes(const VideoMemory& before, const VideoMemory& after);

// Whether every cell that changed lies in one row: an ordinary marquee step,
// where the text moves on by one character.
bool ChangesOneRow(const VideoMemory& before, const VideoMemory& after);

// The worst case: every row placed, every cell sent with all its colours.
std::string EveryCellFrame(const VideoMemory& video, const TerminalCapabilities& terminal);

}  // namespace jotbox::bench
