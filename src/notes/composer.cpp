#include "notes/composer.h"

#include <array>
#include <string>

#include "console/boxes.h"
#include "console/program_end.h"
#include "notes/note_file.h"
#include "widgets/text_field.h"

namespace jotbox {

namespace {

// The editor's exit codes.
constexpr std::int16_t kForwards = 0;
constexpr std::int16_t kBackwards = 1;
constexpr std::int16_t kEscape = 2;

// A blank, the date, 19 blanks, the time, a blank: 39 characters.
std::string DateTimeLine(const DateTime& now) {
  return " " + now.date + std::string(19, ' ') + now.time + " ";
}

class NoteComposer {
 public:
  NoteComposer(Console& console, FileServices& files, std::int16_t BoxColor, std::int16_t KeyColor)
      : console_(console), files_(files), BoxColor(BoxColor), KeyColor(KeyColor) {}

  void Run() {
    DrawScreen();
    console_.FlushKeyboard();  // the SPACE that chose the command, and keys typed ahead
    N = 1;
    try {
      EditLinesUntilEscape();
    } catch (ProgramEnd& end) {
      KeepTheNoteAsTheEndAllows(end);
      throw;
    }
    SaveNote();
    console_.ClearScreen();
  }

 private:
  void DrawScreen() {
    console_.ClearScreen();
    DrawTitleBox(console_, 2, 34, BoxColor, KeyColor);
    console_.DrawBox(6, 20, 14, 60, kSingleLine, BoxColor);
    console_.PaintBox(8, 21, 13, 59, KeyColor);
    console_.PrintAt(DateTimeLine(console_.ReadDateTime()), 7, 21, KeyColor);
    console_.DrawBox(19, 27, 22, 51, kSingleLine, BoxColor);
    console_.PrintAt(" - Post Your Note      ", 20, 28, KeyColor);
    console_.PrintAt(" - Press ESC When Done ", 21, 28, KeyColor);
  }

  // The lines form a ring: forwards from line 5 is line 1, backwards from
  // line 1 is line 5.
  void EditLinesUntilEscape() {
    for (;;) {
      EnterLine();
      EditField(console_, Line(N), kNoteLineLength, 0, 0, ExitCode, KeyColor);
      // Only a forward exit wraps: the word it carries then lands on the line
      // entered next, the one on whose first cells it is drawn.
      if (ExitCode == kForwards && N < kNoteLineCount) WrapLine();
      if (ExitCode == kEscape) return;
      N = ExitCode == kBackwards ? PreviousLine(N) : NextLine(N);
    }
  }

  void EnterLine() {
    console_.LocateCursor(NoteLineRow(N), kNoteLineColumn);
    if (!CarriedText.empty()) {
      Line(N) = CarriedText;
      CarriedText.clear();
    }
  }

  // A full line gives up the characters after its last blank to the next line.
  void WrapLine() {
    std::string& text = Line(N);
    if (text.size() != static_cast<std::size_t>(kNoteLineLength)) return;
    const std::size_t last_blank = text.rfind(' ');
    if (last_blank == std::string::npos) return;
    CarriedText = text.substr(last_blank + 1);
    text = text.substr(0, last_blank) + std::string(kNoteLineLength - last_blank, ' ');
    console_.PrintAt(text, NoteLineRow(N), kNoteLineColumn, KeyColor);
    console_.PrintAt(CarriedText, NoteLineRow(N + 1), kNoteLineColumn, KeyColor);
  }

  void SaveNote() {
    const std::string note = CopyNoteText(console_);
    const NoteSaveResult result = SaveAsNewNote(note);
    if (result.error != ErrorNumber::kNone) console_.EndProgram(kExitErrorStop, UnsavedNoteMessage(result, note));
  }

  NoteSaveResult SaveAsNewNote(std::string_view note) {
    return CreateNoteFile(files_.file_system(), FirstNoteNumber(files_), note);
  }

  // An end from outside loses nothing typed: after an interrupt the note goes
  // to standard error with the end's message; after a hang-up, whose terminal
  // and standard error may be gone, it is saved as ESC would save it.
  void KeepTheNoteAsTheEndAllows(ProgramEnd& end) {
    const std::string note = CopyNoteText(console_);
    if (!HoldsText(note)) return;
    switch (end.reason) {
      case EndReason::Interrupt:
      case EndReason::Termination:
      case EndReason::Quit:
        end.message = "The note was not saved: JOT-BOX was " + std::string(EndedHow(end.reason)) + ". Its text:\n" +
                      NoteLinesAsGlyphs(note);
        break;
      case EndReason::HangUp:
        if (const NoteSaveResult result = SaveAsNewNote(note); result.error != ErrorNumber::kNone) {
          end.message = UnsavedNoteMessage(result, note);
        }
        break;
      case EndReason::Program:
        break;
    }
  }

  static bool HoldsText(std::string_view note) {
    for (int line = 1; line <= kNoteLineCount; ++line) {
      if (NoteLineText(note, line).find_first_not_of(' ') != std::string_view::npos) return true;
    }
    return false;
  }

  static const char* EndedHow(EndReason reason) {
    return reason == EndReason::Interrupt ? "interrupted" : reason == EndReason::Quit ? "quit" : "terminated";
  }

  static std::int16_t NextLine(std::int16_t line) {
    return static_cast<std::int16_t>(line == kNoteLineCount ? 1 : line + 1);
  }
  static std::int16_t PreviousLine(std::int16_t line) {
    return static_cast<std::int16_t>(line == 1 ? kNoteLineCount : line - 1);
  }

  std::string& Line(std::int16_t line) { return Lines[static_cast<std::size_t>(line - 1)]; }

  Console& console_;
  FileServices& files_;
  const std::int16_t BoxColor;
  const std::int16_t KeyColor;
  std::array<std::string, kNoteLineCount> Lines;
  std::string CarriedText;
  std::int16_t N = 1;
  std::int16_t ExitCode = 0;
};

}  // namespace

void ComposeNote(Console& console, FileServices& files, std::int16_t& BoxColor, std::int16_t& KeyColor) {
  NoteComposer(console, files, BoxColor, KeyColor).Run();
}

}  // namespace jotbox
