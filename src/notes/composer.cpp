#include "notes/composer.h"

#include <array>
#include <optional>
#include <string>

#include "console/device/boxes.h"
#include "console/device/program_end.h"
#include "notes/note_file.h"
#include "widgets/field_editor.h"

namespace jotbox {

namespace {

// The box that says part of a paste was not taken stands between the note box
// and the help box, below the rows a note file holds.
constexpr std::int16_t kNoticeTopRow = 15;

// A blank, the date, 19 blanks, the time, a blank: 39 characters.
std::string DateTimeLine(const DateTime& now) { return " " + now.date + std::string(19, ' ') + now.time + " "; }

class NoteComposer {
 public:
  NoteComposer(Console& console, FileServices& files, std::int16_t BoxColor, std::int16_t KeyColor)
      : console_(console), files_(files), box_color_(BoxColor), key_color_(KeyColor) {}

  void Run() {
    DrawScreen();
    DropTheKeyThatChoseTheCommand();
    line_number_ = 1;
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
    DrawTitleBox(console_, 2, 34, box_color_, key_color_);
    console_.DrawBox(6, 20, 14, 60, kSingleLine, box_color_);
    console_.PaintBox(8, 21, 13, 59, key_color_);
    console_.PrintAt(DateTimeLine(console_.ReadDateTime()), 7, 21, key_color_);
    console_.DrawBox(19, 27, 22, 51, kSingleLine, box_color_);
    console_.PrintAt(" - Post Your Note      ", 20, 28, key_color_);
    console_.PrintAt(" - Press ESC When Done ", 21, 28, key_color_);
  }

  // The main screen leaves the SPACE that chose the command waiting; keys
  // typed after it are the note's first characters and stay.
  void DropTheKeyThatChoseTheCommand() {
    const std::optional<KeyEvent> waiting = console_.PeekKeyEvent();
    if (waiting && waiting->kind == KeyKind::kTyped && waiting->character_code == ' ') console_.TakeKeyEvent();
  }

  // The lines form a ring: forwards from line 5 is line 1, backwards from
  // line 1 is line 5.
  //
  // A click on another line goes there as the cursor keys would; the click
  // stays waiting, so the line's editor then puts the cursor on its cell.
  void EditLinesUntilEscape() {
    for (;;) {
      EnterLine();
      clicked_line_.reset();
      EditField(console_, Line(line_number_), kNoteLineLength, 0, 0, exit_code_, key_color_, RulesFor(line_number_));
      // Only a forward exit wraps: the word it carries then lands on the line
      // entered next, the one on whose first cells it is drawn.
      if (exit_code_ == field_exit::kForwards && line_number_ < kNoteLineCount) WrapLine();
      if (exit_code_ == field_exit::kEscaped) return;
      if (clicked_line_) {
        SettleCarriedTextBefore(*clicked_line_);
        line_number_ = *clicked_line_;
      } else {
        line_number_ = exit_code_ == field_exit::kBackwards ? PreviousLine(line_number_) : NextLine(line_number_);
      }
    }
  }

  // A paste goes on from a line only into the next one, and only while that
  // holds no text: it never goes round from line 5, nor over what is written.
  FieldRules RulesFor(std::int16_t line) {
    FieldRules rules;
    rules.first_cell_length = kNoteLineLength;
    rules.line_break_is_blank = false;
    rules.paste_goes_on = line < kNoteLineCount && IsBlank(Line(static_cast<std::int16_t>(line + 1)));
    rules.notice_top_row = kNoticeTopRow;
    rules.notice_box_color = box_color_;
    rules.notice_text_color = key_color_;
    rules.click_elsewhere = [this, line](const KeyEvent& click) -> std::optional<std::int16_t> {
      const std::optional<std::int16_t> clicked = NoteLineAt(click.row, click.column);
      if (!clicked || *clicked == line) return std::nullopt;
      clicked_line_ = clicked;
      return *clicked > line ? field_exit::kForwards : field_exit::kBackwards;
    };
    return rules;
  }

  // The note line whose cells hold (row, column), the cells its editor draws.
  static std::optional<std::int16_t> NoteLineAt(int row, int column) {
    if (column < kNoteLineColumn || column >= kNoteLineColumn + kNoteLineLength) return std::nullopt;
    for (std::int16_t line = 1; line <= kNoteLineCount; ++line) {
      if (row == NoteLineRow(line)) return line;
    }
    return std::nullopt;
  }

  static bool IsBlank(std::string_view text) { return text.find_first_not_of(' ') == std::string_view::npos; }

  void EnterLine() {
    console_.LocateCursor(NoteLineRow(line_number_), kNoteLineColumn);
    if (!carried_text_.empty()) {
      Line(line_number_) = carried_text_;
      carried_text_.clear();
    } else if (IsBlank(Line(line_number_)) && NextIsPasted()) {
      Line(line_number_).clear();  // a paste goes on at the line's first cell
    }
  }

  bool NextIsPasted() {
    const std::optional<KeyEvent> event = console_.PeekKeyEvent();
    return event && event->kind == KeyKind::kPasted;
  }

  // A word wrapped from line N belongs to line N + 1, whichever line a click
  // goes to; that line then holds the word alone, as entering it would make it.
  void SettleCarriedTextBefore(std::int16_t clicked_line) {
    if (carried_text_.empty() || clicked_line == line_number_ + 1) return;
    const auto next = static_cast<std::int16_t>(line_number_ + 1);
    Line(next) = carried_text_;
    std::string shown = carried_text_;
    shown.resize(kNoteLineLength, ' ');
    console_.PrintAt(shown, NoteLineRow(next), kNoteLineColumn, key_color_);
    carried_text_.clear();
  }

  // A full line gives up the characters after its last blank to the next line.
  void WrapLine() {
    std::string& text = Line(line_number_);
    if (text.size() != static_cast<std::size_t>(kNoteLineLength)) return;
    const std::size_t last_blank = text.rfind(' ');
    if (last_blank == std::string::npos) return;
    carried_text_ = text.substr(last_blank + 1);
    text = text.substr(0, last_blank) + std::string(kNoteLineLength - last_blank, ' ');
    console_.PrintAt(text, NoteLineRow(line_number_), kNoteLineColumn, key_color_);
    console_.PrintAt(carried_text_, NoteLineRow(line_number_ + 1), kNoteLineColumn, key_color_);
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
  // to standard error with the end's message, or, when that cannot be written,
  // into a new note file; after a hang-up, whose terminal and standard error
  // may be gone, it is saved as ESC would save it.
  void KeepTheNoteAsTheEndAllows(ProgramEnd& end) {
    const std::string note = CopyNoteText(console_);
    if (!HoldsText(note)) return;
    switch (end.reason) {
      case EndReason::kInterrupt:
      case EndReason::kTermination:
      case EndReason::kQuit:
        end.message = "The note was not saved: JOT-BOX was " + std::string(EndedHow(end.reason)) + ". Its text:\n" +
                      NoteLinesAsGlyphs(note);
        // Run after the screens are gone: it holds on to nothing of theirs.
        end.keep_unwritten_message = [&file_system = files_.file_system(), first_number = FirstNoteNumber(files_),
                                      note] { CreateNoteFile(file_system, first_number, note); };
        break;
      case EndReason::kHangUp:
        if (const NoteSaveResult result = SaveAsNewNote(note); result.error != ErrorNumber::kNone) {
          end.message = UnsavedNoteMessage(result, note);
        }
        break;
      case EndReason::kProgram: break;
    }
  }

  static bool HoldsText(std::string_view note) {
    for (int line = 1; line <= kNoteLineCount; ++line) {
      if (NoteLineText(note, line).find_first_not_of(' ') != std::string_view::npos) return true;
    }
    return false;
  }

  static const char* EndedHow(EndReason reason) {
    return reason == EndReason::kInterrupt ? "interrupted" : reason == EndReason::kQuit ? "quit" : "terminated";
  }

  static std::int16_t NextLine(std::int16_t line) {
    return static_cast<std::int16_t>(line == kNoteLineCount ? 1 : line + 1);
  }
  static std::int16_t PreviousLine(std::int16_t line) {
    return static_cast<std::int16_t>(line == 1 ? kNoteLineCount : line - 1);
  }

  std::string& Line(std::int16_t line) { return lines_[static_cast<std::size_t>(line - 1)]; }

  Console& console_;
  FileServices& files_;
  const std::int16_t box_color_;
  const std::int16_t key_color_;
  std::array<std::string, kNoteLineCount> lines_;  // the texts of lines 1 to 5 as last edited
  std::string carried_text_;                       // the word a wrap moves to the next line
  std::int16_t line_number_ = 1;                   // the line being edited, 1 to 5
  std::int16_t exit_code_ = 0;                     // how the editor left the last line
  std::optional<std::int16_t> clicked_line_;       // the line a click left the last line for
};

}  // namespace

void ComposeNote(Console& console, FileServices& files, std::int16_t BoxColor, std::int16_t KeyColor) {
  NoteComposer(console, files, BoxColor, KeyColor).Run();
}

}  // namespace jotbox
