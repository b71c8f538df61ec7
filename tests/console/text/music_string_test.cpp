#include <gtest/gtest.h>

#include "console/text/music_string.h"

namespace jotbox {
namespace {

TEST(MusicTest, TheRejectionTuneIsEThenCAnEighthOfASecondEach) {
  EXPECT_EQ(ParseMusicString("L16O3EC"), (std::vector<Tone>{{659, 125}, {523, 125}}));
  EXPECT_EQ(ParseMusicString("T240L4O2A"), (std::vector<Tone>{{440, 250}}));
  EXPECT_EQ(ParseMusicString("O3C#8P8"), (std::vector<Tone>{{554, 250}, {0, 250}}));
  EXPECT_TRUE(ParseMusicString("").empty());
}

TEST(MusicTest, NumberedNotesOctaveStepsDotsAndIgnoredValues) {
  struct Case {
    const char* music;
    std::vector<Tone> tones;
  };
  const Case cases[] = {
      {"N0", {{0, 500}}},          // a numbered rest at the current length
      {"N37", {{523, 500}}},       // note 37 is C of octave 3
      {"N85", {}},                 // past the highest note: nothing
      {"O3>C", {{1047, 500}}},     // one octave up
      {"O3<C", {{262, 500}}},      // one octave down
      {"O4C.", {{1047, 750}}},     // a dot adds half the length
      {"O4C4..", {{1047, 875}}},   // a second dot half of that again
      {"L99O4C", {{1047, 500}}},   // a length out of range is ignored
      {"O4T300C", {{1047, 500}}},  // so is a tempo
      {"o3 e-", {{622, 500}}},     // lower case, blanks, a flat
  };
  for (const Case& c : cases) EXPECT_EQ(ParseMusicString(c.music), c.tones) << c.music;
}

}  // namespace
}  // namespace jotbox
