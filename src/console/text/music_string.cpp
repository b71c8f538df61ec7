#include "console/text/music_string.h"

#include <cmath>

#include "console/text/ascii.h"

namespace jotbox {

std::vector<Tone> ParseMusicString(std::string_view music) {
  // Semitones of C D E F G A B from C.
  static constexpr int kSemitone[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
  std::vector<Tone> tones;
  int length = 4;
  int octave = 4;
  int tempo = 120;
  std::size_t i = 0;
  auto read_number = [&](int fallback) {
    if (i >= music.size() || !IsAsciiDigit(music[i])) return fallback;
    int value = 0;
    while (i < music.size() && IsAsciiDigit(music[i]) && value < 100000) value = value * 10 + (music[i++] - '0');
    return value;
  };
  auto duration_ms = [&](int note_length, int dots) {
    double ms = 4.0 * 60000.0 / tempo / note_length;
    double add = ms;
    for (int d = 0; d < dots; ++d) {
      add /= 2;
      ms += add;
    }
    return static_cast<int>(std::lround(ms));
  };
  auto frequency = [](int oct, int semitone) {
    // Octave 3 holds C at 523 Hz and E at 659 Hz.
    const double hz = 523.2511 * std::pow(2.0, (oct - 3) + semitone / 12.0);
    return static_cast<int>(std::lround(hz));
  };
  while (i < music.size()) {
    const char c = AsciiUpper(music[i++]);
    if (c == 'L') {
      const int v = read_number(length);
      if (v >= 1 && v <= 64) length = v;
    } else if (c == 'O') {
      const int v = read_number(octave);
      if (v >= 0 && v <= 6) octave = v;
    } else if (c == 'T') {
      const int v = read_number(tempo);
      if (v >= 32 && v <= 255) tempo = v;
    } else if (c == '>') {
      if (octave < 6) ++octave;
    } else if (c == '<') {
      if (octave > 0) --octave;
    } else if (c == 'P') {
      const int v = read_number(length);
      int dots = 0;
      while (i < music.size() && music[i] == '.') ++dots, ++i;
      if (v >= 1 && v <= 64) tones.push_back(Tone{0, duration_ms(v, dots)});
    } else if (c == 'N') {
      const int n = read_number(0);
      if (n == 0) {
        tones.push_back(Tone{0, duration_ms(length, 0)});
      } else if (n <= 84) {
        tones.push_back(Tone{frequency((n - 1) / 12, (n - 1) % 12), duration_ms(length, 0)});
      }
    } else if (c >= 'A' && c <= 'G') {
      int semitone = kSemitone[c - 'A'];
      if (i < music.size() && (music[i] == '#' || music[i] == '+')) {
        ++semitone;
        ++i;
      } else if (i < music.size() && music[i] == '-') {
        --semitone;
        ++i;
      }
      const int v = read_number(length);
      int dots = 0;
      while (i < music.size() && music[i] == '.') ++dots, ++i;
      tones.push_back(Tone{frequency(octave, semitone), duration_ms(v >= 1 && v <= 64 ? v : length, dots)});
    }
    // Blanks and anything else are skipped.
  }
  return tones;
}

}  // namespace jotbox
