#include "console/text/music_string.h"

#include <cmath>

#include "console/text/ascii.h"

namespace jotbox {

namespace {

constexpr int kShortestNote = 64;  // lengths 1 (whole) to 64
constexpr int kHighestOctave = 6;
constexpr int kSlowestTempo = 32;
constexpr int kFastestTempo = 255;
constexpr int kHighestNumberedNote = 84;
constexpr int kLargestNumber = 100000;  // digits past it are read but not added

// Octave 3 holds C at 523 Hz and E at 659 Hz.
int Frequency(int octave, int semitone) {
  const double hertz = 523.2511 * std::pow(2.0, (octave - 3) + semitone / 12.0);
  return static_cast<int>(std::lround(hertz));
}

bool IsNoteLength(int length) { return length >= 1 && length <= kShortestNote; }

// Reads a music string from left to right, keeping the length, octave and
// tempo that the commands so far have set.
class MusicReader {
 public:
  explicit MusicReader(std::string_view music) : music_(music) {}

  std::vector<Tone> Tones() && {
    while (at_ < music_.size()) ReadCommand(AsciiUpper(music_[at_++]));
    return std::move(tones_);
  }

 private:
  void ReadCommand(char command) {
    switch (command) {
      case 'L': {
        const int length = ReadNumber(length_);
        if (IsNoteLength(length)) length_ = length;
        break;
      }
      case 'O': {
        const int octave = ReadNumber(octave_);
        if (octave >= 0 && octave <= kHighestOctave) octave_ = octave;
        break;
      }
      case 'T': {
        const int tempo = ReadNumber(tempo_);
        if (tempo >= kSlowestTempo && tempo <= kFastestTempo) tempo_ = tempo;
        break;
      }
      case '>':
        if (octave_ < kHighestOctave) ++octave_;
        break;
      case '<':
        if (octave_ > 0) --octave_;
        break;
      case 'P': ReadPause(); break;
      case 'N': ReadNumberedNote(); break;
      default:
        if (command >= 'A' && command <= 'G') ReadNote(command);
        break;  // blanks and anything else are skipped
    }
  }

  void ReadPause() {
    const int length = ReadNumber(length_);
    const int dots = ReadDots();
    if (IsNoteLength(length)) tones_.push_back(Tone{0, DurationMs(length, dots)});
  }

  void ReadNumberedNote() {
    const int note = ReadNumber(0);
    if (note == 0) {
      tones_.push_back(Tone{0, DurationMs(length_, 0)});
    } else if (note <= kHighestNumberedNote) {
      tones_.push_back(Tone{Frequency((note - 1) / 12, (note - 1) % 12), DurationMs(length_, 0)});
    }
  }

  void ReadNote(char letter) {
    // Semitones of A B C D E F G from C.
    static constexpr int kSemitone[7] = {9, 11, 0, 2, 4, 5, 7};
    int semitone = kSemitone[letter - 'A'];
    if (Take('#') || Take('+')) {
      ++semitone;
    } else if (Take('-')) {
      --semitone;
    }
    const int length = ReadNumber(length_);
    const int dots = ReadDots();
    tones_.push_back(Tone{Frequency(octave_, semitone), DurationMs(IsNoteLength(length) ? length : length_, dots)});
  }

  // The number that follows, or fallback when no digit does.
  int ReadNumber(int fallback) {
    if (at_ >= music_.size() || !IsAsciiDigit(music_[at_])) return fallback;
    int value = 0;
    while (at_ < music_.size() && IsAsciiDigit(music_[at_]) && value < kLargestNumber) {
      value = value * 10 + (music_[at_++] - '0');
    }
    return value;
  }

  int ReadDots() {
    int dots = 0;
    while (Take('.')) ++dots;
    return dots;
  }

  bool Take(char wanted) {
    if (at_ >= music_.size() || music_[at_] != wanted) return false;
    ++at_;
    return true;
  }

  // Each dot adds half of what the last one added.
  int DurationMs(int note_length, int dots) const {
    double duration = 4.0 * 60000.0 / tempo_ / note_length;
    double added = duration;
    for (int dot = 0; dot < dots; ++dot) {
      added /= 2;
      duration += added;
    }
    return static_cast<int>(std::lround(duration));
  }

  std::string_view music_;
  std::size_t at_ = 0;
  int length_ = 4;
  int octave_ = 4;
  int tempo_ = 120;
  std::vector<Tone> tones_;
};

}  // namespace

std::vector<Tone> ParseMusicString(std::string_view music) { return MusicReader(music).Tones(); }

}  // namespace jotbox
