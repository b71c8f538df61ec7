// Frames found in recorded output by the arrival of its reads and by the
// synchronized updates, on made-up reads at made-up times.
#include "support/output_frames.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace jotbox::testing {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view kBegin = "\x1b[?2026h";
constexpr std::string_view kEnd = "\x1b[?2026l";

// Output read in pieces, each at its time from a start.
class Recording {
 public:
  // The offset is the size before the bytes are added, so the chunks follow one another without
  // gaps, as those of a session do.
  Recording& Read(Clock::duration at, std::string_view bytes) {
    chunks_.push_back(OutputChunk{start_ + at, output_.size(), bytes.size()});
    output_ += bytes;
    return *this;
  }
  // The frames as seen at a time from the start, as text.
  std::vector<std::string> FramesAt(Clock::duration now, std::size_t from = 0) const {
    std::vector<std::string> texts;
    for (const FrameSpan& frame : FramesIn(output_, chunks_, start_ + now, from)) {
      texts.push_back(output_.substr(frame.begin, frame.size()));
    }
    return texts;
  }

 private:
  // A fixed start, so that the frames depend on the given times alone and not on the clock.
  Clock::time_point start_ = Clock::time_point() + 1h;
  std::string output_;
  std::vector<OutputChunk> chunks_;
};

std::string Update(std::string_view inside) { return std::string(kBegin) + std::string(inside) + std::string(kEnd); }

TEST(OutputFramesTest, OneRowFramesAreCutByThePausesBetweenThem) {
  Recording recording;
  recording.Read(0ms, "\x1b[6Gabc").Read(165ms, "\x1b[6Gbcd").Read(330ms, "\x1b[6Gcde");
  EXPECT_EQ(recording.FramesAt(1s), (std::vector<std::string>{"\x1b[6Gabc", "\x1b[6Gbcd", "\x1b[6Gcde"}));
}

TEST(OutputFramesTest, OneWriteReadInPiecesIsOneFrame) {
  Recording recording;
  // Gaps of 0.1 and 0.2 ms are under kFrameGap and join their reads; the 164.9 ms between bc and
  // the next read makes the cut.
  recording.Read(0ms, "\x1b[6Ga").Read(100us, "bc").Read(165ms, "\x1b[6Gb").Read(165ms + 200us, "cd");
  EXPECT_EQ(recording.FramesAt(1s), (std::vector<std::string>{"\x1b[6Gabc", "\x1b[6Gbcd"}));
}

TEST(OutputFramesTest, AnUpdateIsOneFrameThoughItsReadsPause) {
  Recording recording;
  const std::string update = Update("\x1b[H\x1b[2Jsplash");
  // The opening bracket is 8 bytes, so byte 12 falls inside the update and the 50 ms pause there
  // must not cut it.
  recording.Read(0ms, update.substr(0, 12)).Read(50ms, update.substr(12));
  EXPECT_EQ(recording.FramesAt(1s), std::vector<std::string>{update});
}

TEST(OutputFramesTest, AnUpdateIsKeptApartFromBytesReadWithIt) {
  Recording recording;
  const std::string update = Update("\x1b[H\x1b[2Jrepaint");
  recording.Read(0ms, "\x1b[?1049h" + update + "\x1b[6Gstep").Read(165ms, "\x1b[6Gnext");
  EXPECT_EQ(recording.FramesAt(1s), (std::vector<std::string>{"\x1b[?1049h", update, "\x1b[6Gstep", "\x1b[6Gnext"}));
  // The sequence before the update is 8 bytes, so from is the update's first byte: a cut put in
  // twice and kept once.
  EXPECT_EQ(recording.FramesAt(1s, 8), (std::vector<std::string>{update, "\x1b[6Gstep", "\x1b[6Gnext"}));
}

TEST(OutputFramesTest, AnUnfinishedUpdateAndWhatFollowsAreLeftOut) {
  Recording recording;
  recording.Read(0ms, "\x1b[6Gstep").Read(165ms, std::string(kBegin) + "\x1b[2;1Hhalf");
  // Even at 1 s, long after the last read, the half update does not count as settled.
  EXPECT_EQ(recording.FramesAt(1s), std::vector<std::string>{"\x1b[6Gstep"});
}

TEST(OutputFramesTest, TheLastBytesAreAFrameOnceNothingMoreHasComeForAWhile) {
  Recording recording;
  recording.Read(0ms, "\x1b[6Gstep").Read(165ms, "\x1b[6Gnext");
  EXPECT_EQ(recording.FramesAt(165ms), std::vector<std::string>{"\x1b[6Gstep"});
  // Exactly kFrameGap after the last read is enough; at 165 ms itself no time had passed and the
  // frame was held back.
  EXPECT_EQ(recording.FramesAt(165ms + kFrameGap), (std::vector<std::string>{"\x1b[6Gstep", "\x1b[6Gnext"}));
}

TEST(OutputFramesTest, AnEndedUpdateAtTheEndIsAFrameAtOnce) {
  Recording recording;
  const std::string update = Update("\x1b[2;1Hrow two\x1b[3;1Hrow three");
  recording.Read(0ms, update);
  // No time has passed since the read, but the closing bracket shows the frame is whole.
  EXPECT_EQ(recording.FramesAt(0ms), std::vector<std::string>{update});
}

}  // namespace
}  // namespace jotbox::testing
