#include "notes/browser.h"

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "console/device/boxes.h"
#include "console/device/program_end.h"
#include "console/device/string_array.h"
#include "console/files/error_messages.h"
#include "console/files/file_statements.h"
#include "console/text/cp437.h"
#include "console/text/text_format.h"
#include "loader/fast_file.h"
#include "notes/note_file.h"
#include "widgets/drawn_texts.h"

namespace jotbox {

namespace {

// An entry: the mark, a blank, the listing text with its two blanks, blanks to 42.
constexpr std::size_t kListedWidth = 39;
constexpr std::size_t kEntryWidth = 42;
constexpr std::size_t kNameOffset = 2;  // columns 3-14 hold the name field
constexpr std::size_t kNameWidth = 12;

constexpr char kNoMark = ' ';
constexpr char kViewedMark = 'V';
constexpr char kPrintedMark = 'P';
constexpr char kDeletionMark = 'D';

// The pick list's place inside the list frame.
constexpr std::int16_t kListRows = 10;
constexpr std::int16_t kListColumns = 1;
constexpr std::int16_t kListGap = 0;
constexpr std::int16_t kListTopRow = 6;
constexpr std::int16_t kListLeftColumn = 21;

// The inside of the note view's key frame on row 20: columns 19-63.
constexpr std::int16_t kKeyFrameLeft = 19;
constexpr std::size_t kKeyFrameWidth = 45;

// The message boxes of a note that cannot be loaded or was kept: their inside, columns 14-65.
constexpr std::int16_t kMessageLeft = 14;
constexpr std::size_t kMessageWidth = 52;

struct Colours {
  std::int16_t marquee;
  std::int16_t box;
  std::int16_t key;
};

// The list screen's help, in the order it is drawn.
constexpr DrawnText kListHelp[] = {
    {" ESC", 20, 6, true, key::kEscape},
    {" - Done   ", 20, 10, false, key::kEscape},
    {" ENTER", 20, 20, true, key::kEnter},
    {" - View Highlighted File  ", 20, 26, false, key::kEnter},
    {"   SPACE", 20, 52, true, key::kSpace},
    {" - Unmark File ", 20, 60, false, key::kSpace},
    {"    The Following is the Meaning of Marks next to the Filenames:     ", 22, 6, false, 0},
    {"       P = Print(ed)           D = Delete          V = View(ed)      ", 23, 6, false, 0},
    {"                     Use Arrow keys to HighLight                     ", 21, 6, false, 0},
};

// The note view's keys, drawn over the note.
constexpr DrawnText kViewKeys[] = {
    {" D", 20, 19, true, 'D'},
    {" - Mark Note for Deletion  ", 20, 21, false, 'D'},
    {"P", 20, 48, true, 'P'},
    {" - Print Note  ", 20, 49, false, 'P'},
};

std::string Centred(const std::string& text, std::size_t width) {
  if (text.size() >= width) return text.substr(0, width);
  const std::size_t left = (width - text.size()) / 2;
  return std::string(left, ' ') + text + std::string(width - text.size() - left, ' ');
}

class NoteBrowser {
 public:
  NoteBrowser(Console& console, FileServices& files, PickListState& pick_list, Colours colours)
      : console_(console), files_(files), pick_list_(pick_list), colours_(colours) {}

  void Run() {
    if (!BuildList()) {
      ShowEmptyScreen();
      return;
    }
    TakeChoosingKey();
    while (true) {
      DrawListScreen();
      const std::int16_t item = PickEntry();
      if (exit_key_ == key::kEscape) {
        current_item_ = item;
        break;
      }
      if (exit_key_ == key::kEnter) {
        ViewEntry(item);
      } else {
        if (exit_key_ == key::kSpace) MarkOf(item) = kNoMark;
        current_item_ = item;
      }
    }
    LeaveList();
  }

 private:
  // Fills note_list_ with one 42-character entry per note file; false when
  // there is none.
  bool BuildList() {
    note_count_ = files_.CountMatchingFiles(kNotePattern);
    // A folder that cannot be read (a drive pulled out, no right to read it)
    // is no folder without notes.
    if (files_.errors().FileError() != 0) {
      console_.EndProgram(kExitErrorStop, ErrorMessage(files_.errors().FileErrorNumber()) +
                                              ": the notes in this folder cannot be listed");
    }
    note_list_ = StringArray(0, note_count_);
    for (int item = 1; item <= note_count_; ++item) note_list_[item] = std::string(kListedWidth, ' ');
    note_list_[0] = std::string(kNotePattern);
    if (note_count_ == 0) return false;
    files_.ListMatchingFiles(note_list_, note_identities_);
    // An entry left blank (a file gone since the count) has no file.
    note_identities_.resize(static_cast<std::size_t>(note_count_));
    shown_bytes_.assign(static_cast<std::size_t>(note_count_), std::nullopt);
    for (int item = 1; item <= note_count_; ++item) {
      std::string& entry = note_list_[item];
      entry.insert(0, 2, ' ');
      if (entry.size() < kEntryWidth) entry.resize(kEntryWidth, ' ');
    }
    current_item_ = 1;
    return true;
  }

  // The F3 that chose the browser on the main screen may still wait. It is
  // no command for the list: read by the pick list, it would end the first
  // pass at once and the list would be drawn a second time, unchanged.
  void TakeChoosingKey() {
    const std::optional<KeyEvent> event = console_.PeekKeyEvent();
    if (event && event->kind == KeyKind::kTyped && KeyCodeOf(*event) == key::kF3) console_.TakeKeyEvent();
  }

  char& MarkOf(int item) { return note_list_[item][0]; }

  // The name field of the entry; the file services list a file by its exact
  // name, so it is opened and deleted as it stands, in the current directory.
  std::string NoteNameOf(int item) const {
    return std::string(WithoutTrailingBlanks(std::string_view(note_list_[item]).substr(kNameOffset, kNameWidth)));
  }

  void DrawTitleBox(std::int16_t top, std::int16_t left) {
    jotbox::DrawTitleBox(console_, top, left, colours_.box, colours_.key);
  }

  void DrawListScreen() {
    console_.ClearScreen();
    DrawTitleBox(1, 34);
    console_.DrawBox(5, 18, 16, 63, kSingleLine, colours_.box);
    console_.PaintBox(6, 19, 15, 21, colours_.marquee);
    console_.DrawBox(19, 5, 24, 75, kSingleLine, colours_.box);
    DrawTexts(console_, kListHelp, 0, colours_.key, colours_.marquee);
  }

  // Runs the pick list over the entries; returns the item it ended on and
  // leaves its key in exit_key_ for the next pass (kResumePickList, a typed
  // Ctrl-C, resumes the same list).
  std::int16_t PickEntry() {
    const std::span<const std::string> entries(&note_list_[1], static_cast<std::size_t>(note_count_));
    std::int16_t item_count = note_count_;
    PickList(console_, pick_list_, entries, current_item_, item_count, exit_key_, colours_.marquee, colours_.key,
             kListRows, kListColumns, kListGap, kListTopRow, kListLeftColumn,
             [](int row, int column) { return KeyOfTextAt(kListHelp, 0, row, column); });
    return item_count;
  }

  void ViewEntry(int item) {
    if (MarkOf(item) == kNoMark) MarkOf(item) = kViewedMark;
    const std::string name = NoteNameOf(item);
    if (ShowNote(name)) {
      // What is shown is what a D mark deletes, and nothing written over it since.
      shown_bytes_[static_cast<std::size_t>(item - 1)] =
          ReadListedFile(files_.file_system(), name, note_identities_[static_cast<std::size_t>(item - 1)]);
      ActOnViewKey(item, AwaitViewKey([](const KeyEvent& click) -> std::optional<std::int16_t> {
                     const std::int16_t key_code = KeyOfTextAt(kViewKeys, 0, click.row, click.column);
                     if (key_code == 0) return std::nullopt;
                     return key_code;
                   }));
    } else {
      ShowLoadFailure(name, files_.errors().FileErrorNumber());
    }
    MoveToFirstUnmarkedEntry();
  }

  // Prints the note's lines from the top of the cleared screen and draws the
  // frames over the places where a composer's note then stands. False when
  // the note cannot be loaded.
  bool ShowNote(const std::string& name) {
    FastFile loader(files_);
    const std::int16_t line_count = loader.LoadTextFile(name);
    if (line_count < 1) return false;
    StringArray note_lines(1, line_count);
    loader.FetchLines(console_, note_lines);
    for (int line = 1; line <= line_count; ++line) {
      console_.PrintLine(note_lines[line]);
      last_line_ = note_lines[line];
    }
    DrawTitleBox(1, 35);
    console_.DrawBox(5, 21, 13, 61, kSingleLine, colours_.box);
    console_.PaintBox(6, 22, 12, 60, colours_.key);
    console_.DrawBox(19, 18, 21, 64, kSingleLine, colours_.box);
    DrawTexts(console_, kViewKeys, 0, colours_.key, colours_.marquee);
    return true;
  }

  // Waits until a character key waits and gives its code, leaving it in the
  // buffer. Extended keys, pastes and the wheel are taken out and do not end
  // the wait; a click is taken out and ends it with the key clicked_key makes
  // of it, or does not when it makes none.
  using ClickedKey = std::function<std::optional<std::int16_t>(const KeyEvent& click)>;
  std::int16_t AwaitViewKey(const ClickedKey& clicked_key) {
    while (true) {
      const std::optional<KeyEvent> event = console_.PeekKeyEvent();
      if (!event) {
        console_.WaitForKey();
        continue;
      }
      if (event->kind == KeyKind::kTyped && KeyCodeOf(*event) > 0) return KeyCodeOf(*event);
      // A key event with neither code gives no key at all; left waiting it
      // would keep the wait from ever sleeping.
      console_.TakeKeyEvent();
      if (IsClick(*event)) {
        if (const std::optional<std::int16_t> code = clicked_key(*event)) return *code;
      }
    }
  }

  // Where the screen says "Press any key", a click is a key too.
  void AwaitAnyKey() {
    AwaitViewKey([](const KeyEvent&) -> std::optional<std::int16_t> { return 0; });
  }

  void ActOnViewKey(int item, std::int16_t code) {
    switch (code) {
      case 'P':
      case 'p':
        ShowPrinting(NoteNameOf(item));
        if (console_.PrintOnPrinter(last_line_)) MarkOf(item) = kPrintedMark;
        break;
      case 'D':
      case 'd': MarkOf(item) = kDeletionMark; break;
      default: console_.FlushKeyboard(); break;
    }
  }

  // While the job is handed over, the key frame says so and how to cancel.
  void ShowPrinting(const std::string& name) {
    const std::string before = "Printing " + name + " ... ";
    const std::string status = Centred(before + "ESC cancels", kKeyFrameWidth);
    console_.PrintAt(status, 20, kKeyFrameLeft, colours_.marquee);
    const auto esc_column = static_cast<std::int16_t>(kKeyFrameLeft + status.find(before) + before.size());
    console_.PrintAt("ESC", 20, esc_column, colours_.key);
  }

  // When every entry is marked the highlight stays where it was.
  void MoveToFirstUnmarkedEntry() {
    for (int item = 1; item <= note_count_; ++item) {
      if (MarkOf(item) == kNoMark) {
        current_item_ = static_cast<std::int16_t>(item);
        return;
      }
    }
  }

  // A note that cannot be loaded: its name and the failure over the cleared
  // screen until a key is pressed; the key itself is no command for the list.
  void ShowLoadFailure(const std::string& name, std::int16_t error_number) {
    console_.ClearScreen();
    DrawTitleBox(2, 34);
    console_.DrawBox(7, 13, 10, 66, kSingleLine, colours_.box);
    console_.PrintAt(Centred("THE NOTE " + name + " CANNOT BE SHOWN:", kMessageWidth), 8, kMessageLeft, colours_.key);
    console_.PrintAt(Centred(ErrorMessage(error_number) + ". Press any key...", kMessageWidth), 9, kMessageLeft,
                     colours_.key);
    AwaitAnyKey();
    console_.FlushKeyboard();
  }

  void ShowEmptyScreen() {
    console_.ClearScreen();
    DrawTitleBox(2, 34);
    console_.DrawBox(7, 13, 9, 66, kSingleLine, colours_.box);
    console_.PrintAt(" THERE ARE NO NOTES TO VIEW/PRINT. Press any key... ", 8, 14, colours_.key);
    console_.AwaitKey();
  }

  // A note marked for deletion that another hand changed or replaced after
  // the listing: kept, and said so until a key is pressed.
  void ShowKeptNote(const std::string& name, const std::string& kept_as) {
    console_.ClearScreen();
    DrawTitleBox(2, 34);
    console_.DrawBox(7, 13, 11, 66, kSingleLine, colours_.box);
    const std::string outcome =
        kept_as == name ? "it was not deleted." : "it was not deleted; it is now " + kept_as + ".";
    console_.PrintAt(Centred(name + " was changed after it was listed;", kMessageWidth), 8, kMessageLeft, colours_.key);
    console_.PrintAt(Centred(outcome, kMessageWidth), 9, kMessageLeft, colours_.key);
    console_.PrintAt(Centred("Press any key...", kMessageWidth), 10, kMessageLeft, colours_.key);
    AwaitAnyKey();
    console_.FlushKeyboard();
  }

  // The names a note that was not deleted is kept under when another file
  // took its own meanwhile: those a new note would get, numbered when first
  // asked for.
  SpareNames SpareNoteNames() {
    return [this, first_number = 0](int attempt) mutable {
      if (attempt >= kHighestNoteNumber) return std::string();
      if (first_number == 0) first_number = FirstNoteNumber(files_);
      return NoteFileName(NoteNumberToTry(first_number, attempt));
    };
  }

  // Deletes the notes marked for deletion in list order, each only if it is
  // still the file that was listed; the first that cannot be deleted ends the
  // program, and those after it stay.
  void LeaveList() {
    console_.FlushKeyboard();
    ListedFileDeleter deleter(files_.file_system());
    for (int item = 1; item <= note_count_; ++item) {
      if (MarkOf(item) != kDeletionMark) continue;
      const std::string name = NoteNameOf(item);
      const auto index = static_cast<std::size_t>(item - 1);
      const ListedDeletion deletion =
          deleter.Delete(name, ListedFile{note_identities_[index], shown_bytes_[index]}, SpareNoteNames());
      if (deletion.error != ErrorNumber::kNone) {
        // The names as glyphs: no byte of them reaches the terminal as a control code.
        std::string message = ErrorMessage(deletion.error) + ": cannot delete " + Cp437ToUtf8(name);
        if (!deletion.kept_as.empty() && deletion.kept_as != name)
          message += "; it is now " + Cp437ToUtf8(deletion.kept_as);
        message += NotRemovedFromTheDrive(deletion.left_behind);
        console_.EndProgram(kExitErrorStop, message);
      }
      if (deletion.kept) ShowKeptNote(name, deletion.kept_as);
    }
  }

  Console& console_;
  FileServices& files_;
  PickListState& pick_list_;
  const Colours colours_;

  std::int16_t note_count_ = 0;
  StringArray note_list_;  // [0] the search pattern, [1] to [note_count_] the entries
  // The file each entry was listed for: note_identities_[i - 1] for entry i.
  std::vector<FileIdentity> note_identities_;
  // The bytes each entry's note held when it was last shown, where they could be read as listed.
  std::vector<std::optional<std::string>> shown_bytes_;
  std::int16_t current_item_ = 1;  // where the pick list starts its next pass
  std::string last_line_;          // the last line of the note shown, the one a print sends
  std::int16_t exit_key_ = 0;      // the pick list's last key; kResumePickList on entry resumes the same list
};

}  // namespace

void BrowseNotes(Console& console, FileServices& files, PickListState& pick_list, std::int16_t MarqueeColor,
                 std::int16_t BoxColor, std::int16_t KeyColor) {
  // The list's items die with the browser: nothing may resume them later.
  struct ForgetItems {
    PickListState& state;
    ~ForgetItems() {
      state.items = {};
      state.has_run = false;
    }
  } forget_items{pick_list};
  NoteBrowser(console, files, pick_list, Colours{MarqueeColor, BoxColor, KeyColor}).Run();
}

}  // namespace jotbox
