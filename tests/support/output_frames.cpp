/*
 * Cuts recorded output into frames by gathering offsets: the ends of finished synchronized updates
 * and the read boundaries where the output paused. Sorted, each neighbouring pair of cuts becomes
 * a span. The session overload feeds in the recorded reads and the clock, and OutputAfterLastFrame
 * starts from the last span it gets.
 */
#include "support/output_frames.h"

#include <algorithm>

namespace jotbox::testing {

namespace {

constexpr std::string_view kBeginUpdate = "\x1b[?2026h";
constexpr std::string_view kEndUpdate = "\x1b[?2026l";

}  // namespace

std::vector<FrameSpan> FramesIn(std::string_view output, const std::vector<OutputChunk>& chunks, Clock::time_point now,
                                std::size_t from) {
  std::vector<FrameSpan> frames;
  if (from >= output.size()) return frames;

  // The synchronized updates; an update not yet ended ends what is looked at.
  std::vector<FrameSpan> updates;
  std::size_t limit = output.size();
  for (std::size_t at = from;;) {
    const std::size_t begin = output.find(kBeginUpdate, at);
    if (begin == std::string_view::npos) break;
    const std::size_t end = output.find(kEndUpdate, begin);
    if (end == std::string_view::npos) {
      limit = begin;
      break;
    }
    updates.push_back(FrameSpan{begin, end + kEndUpdate.size()});
    at = updates.back().end;
  }

  // Cuts: both ends of every update, and every pause in the arrival outside
  // an update.
  std::vector<std::size_t> cuts{from};
  for (const FrameSpan& update : updates) {
    cuts.push_back(update.begin);
    cuts.push_back(update.end);
  }
  for (std::size_t i = 1; i < chunks.size(); ++i) {
    const std::size_t at = chunks[i].offset;
    // Strictly between, as from and limit are cuts already. Reads at 0 and 0.1 ms stay joined,
    // reads at 0 and 165 ms are parted.
    if (at <= from || at >= limit || chunks[i].arrived - chunks[i - 1].arrived < kFrameGap) continue;
    const bool inside = std::any_of(updates.begin(), updates.end(),
                                    [at](const FrameSpan& update) { return update.begin < at && at < update.end; });
    if (!inside) cuts.push_back(at);
  }
  cuts.push_back(limit);
  std::sort(cuts.begin(), cuts.end());
  // An update that begins at from puts that offset in twice, which would make an empty frame.
  cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
  for (std::size_t i = 0; i + 1 < cuts.size(); ++i) frames.push_back(FrameSpan{cuts[i], cuts[i + 1]});

  // The last bytes may be the start of a frame still arriving.
  if (!frames.empty() && frames.back().end == output.size()) {
    // Not reached behind an unfinished update, where the last frame ends at limit, before the end
    // of output.
    const bool ended_update = !updates.empty() && updates.back().end == output.size();
    const bool settled = !chunks.empty() && chunks.back().arrived + kFrameGap <= now;
    if (!ended_update && !settled) frames.pop_back();
  }
  return frames;
}

std::vector<FrameSpan> FramesIn(const PtySession& session, std::size_t from) {
  // The latest time there is makes the last read count as settled.
  const Clock::time_point now = session.exited() ? Clock::time_point::max() : Clock::now();
  return FramesIn(session.output(), session.chunks(), now, from);
}

std::string_view OutputAfterLastFrame(const PtySession& session) {
  const std::string_view output = session.output();
  const std::vector<FrameSpan> frames = FramesIn(session);
  return frames.empty() ? output : output.substr(frames.back().begin);
}

}  // namespace jotbox::testing
