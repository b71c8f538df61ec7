// Where the frames are in what a program wrote to its pseudo-terminal. The
// program sends each frame in one write and its frames come some milliseconds
// apart, while one write may come out of the master in several reads: the
// output is cut where nothing arrived for kFrameGap. A synchronized update
// (CSI ?2026h ... CSI ?2026l), which the renderer keeps for frames that change
// several rows and for full repaints, is one frame however its reads are
// spread out, and is kept apart from bytes that come just before or after it
// (the terminal set-up sent just before the first frame, a step drawn just
// before a repaint). Frames without the brackets, such as the steps that
// change one row, are found by their arrival alone.
#pragma once

#include <chrono>
#include <cstddef>
#include <string_view>
#include <vector>

#include "support/pty_session.h"

namespace jotbox::testing {

// Far shorter than the time between two frames, far longer than the time
// between two reads of one write.
inline constexpr std::chrono::milliseconds kFrameGap{5};

// output[begin, end).
struct FrameSpan {
  std::size_t begin = 0;
  std::size_t end = 0;
  std::size_t size() const { return end - begin; }
};

// The frames of output from `from` on, in order, as its bytes arrived in
// chunks. A synchronized update not yet ended is left out, with all that came
// after its start; the last bytes count as a frame once nothing more has come
// for kFrameGap before `now`.
std::vector<FrameSpan> FramesIn(std::string_view output, const std::vector<OutputChunk>& chunks, Clock::time_point now,
                                std::size_t from = 0);

// The frames of the session's output so far; once the program has ended, the
// last bytes are a frame too.
std::vector<FrameSpan> FramesIn(const PtySession& session, std::size_t from = 0);

// What the program sent on its way out, once it has ended: the last bytes of
// its output that came apart from the frame before. They take in that frame
// as well when it was a one-row step sent just before the end.
std::string_view OutputAfterLastFrame(const PtySession& session);

}  // namespace jotbox::testing
