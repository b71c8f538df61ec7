#include "widgets/field_editor.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

#include "console/device/boxes.h"
#include "console/device/key_codes.h"
#include "console/text/ascii.h"

namespace jotbox {

namespace {

constexpr std::string_view kRejectionTune = "L16O3EC";

constexpr char kBlank = ' ';

// How far a paste has come: taking its text, at the field's end (a line break
// or the last cell reached where the paste may not go on), or cut there.
enum class PasteState { kTaking, kAtEnd, kCut };

// The notice box: three rows over columns 20 to 60; the text centred inside.
constexpr int kNoticeLeft = 20;
constexpr int kNoticeRight = 60;
constexpr int kNoticeRows = 3;
constexpr int kNoticeWidth = kNoticeRight - kNoticeLeft + 1;

// Says, over what the screen held there, that part of a paste was not taken;
// taken away, the screen is as it was.
class PasteNotice {
 public:
  PasteNotice(Console& console, const FieldRules& rules) : console_(console), rules_(rules) {}

  void Show() {
    if (shown_) return;
    shown_ = true;
    for (int row = 0; row < kNoticeRows; ++row) {
      for (int column = 0; column < kNoticeWidth; ++column)
        under_[Index(row, column)] = console_.CellAt(Row(row), kNoticeLeft + column);
    }
    console_.DrawBox(Row(0), kNoticeLeft, Row(kNoticeRows - 1), kNoticeRight, kSingleLine, rules_.notice_box_color);
    std::string text(kNoticeWidth - 2, ' ');
    const std::string_view words = kPasteNotTaken;
    text.replace((text.size() - words.size()) / 2, words.size(), words);
    console_.PrintAt(text, Row(1), static_cast<std::int16_t>(kNoticeLeft + 1), rules_.notice_text_color);
  }

  void TakeAway() {
    if (!shown_) return;
    shown_ = false;
    for (int row = 0; row < kNoticeRows; ++row) {
      for (int column = 0; column < kNoticeWidth; ++column) {
        const Cell cell = under_[Index(row, column)];
        console_.PutCell(Row(row), kNoticeLeft + column, cell.character, cell.attribute);
      }
    }
  }

 private:
  std::int16_t Row(int offset) const { return static_cast<std::int16_t>(rules_.notice_top_row + offset); }
  static std::size_t Index(int row, int column) {
    const int index = row * kNoticeWidth + column;
    return static_cast<std::size_t>(index);
  }

  Console& console_;
  const FieldRules& rules_;
  bool shown_ = false;
  std::array<Cell, static_cast<std::size_t>(kNoticeRows) * kNoticeWidth> under_{};
};

struct CursorShape {
  std::uint8_t first_scan_line;
  std::uint8_t last_scan_line;
};

// Positions are 1-based like the cells of the field: position 1 is its first cell,
// buffer character i is buffer_[i - 1].
class FieldEditor {
 public:
  FieldEditor(Console& console, std::string& FieldText, std::int16_t MaxLength, std::int16_t DigitsOnly,
              std::int16_t UpperCase, std::int16_t& ExitCode, std::int16_t FieldColor, const FieldRules& rules)
      : console_(console),
        rules_(rules),
        notice_(console, rules),
        field_text_(FieldText),
        max_length_(MaxLength),
        digits_only_(DigitsOnly != 0),
        upper_case_(UpperCase != 0),
        exit_code_(ExitCode),
        field_color_(FieldColor),
        monochrome_(console.IsMonochrome()) {}

  void Run() {
    if (!StartEdit(field_text_)) return;
    while (true) {
      if (insert_mode_ && position_ > length_) SetInsertMode(false);
      if (position_ > max_length_) break;
      const std::optional<KeyEvent> event = console_.PeekKeyEvent();
      if (!event) {
        console_.WaitForKey();  // shows the screen and sleeps; the key stays waiting
        continue;
      }
      if (HandleEvent(*event) == Flow::kLeave) break;
    }
    notice_.TakeAway();
    LeaveField();
  }

 private:
  enum class Flow { kStay, kLeave };

  // --- Entry, clear and restore --------------------------------------------

  // Starts the edit of a text at the first cell; false when the text is
  // longer than the field, which is then left untouched on screen.
  bool StartEdit(const std::string& text) {
    buffer_ = text;
    exit_code_ = field_exit::kForwards;
    insert_mode_ = false;
    position_ = 1;
    length_ = static_cast<int>(buffer_.size());
    if (length_ > max_length_) return false;
    buffer_.resize(static_cast<std::size_t>(max_length_), kBlank);
    Show(buffer_);
    if (length_ != rules_.first_cell_length) MoveCursorTo(length_ + 1);
    console_.ShowCursor();
    ApplyCursorShape();
    return true;
  }

  void Clear() {
    buffer_.clear();
    SetInsertMode(false);
    MoveCursorTo(1);
    StartEdit(std::string());
  }

  void Restore() {
    MoveCursorTo(1);
    StartEdit(field_text_);  // fitted at entry, so it fits again
  }

  void LeaveField() {
    SetInsertMode(false);
    field_text_ = buffer_.substr(0, static_cast<std::size_t>(length_));
    console_.HideCursor();
  }

  Flow LeaveWith(std::int16_t how) {
    exit_code_ = how;
    return Flow::kLeave;
  }

  // --- Screen and cursor ------------------------------------------------------

  // Writes at the cursor in the field's colour; the cursor stays.
  void Show(std::string_view text) { console_.PrintAtCursor(text, field_color_); }

  // Buffer characters first to last (1-based, inclusive).
  std::string_view BufferPart(int first, int last) const {
    if (last < first) return {};
    return std::string_view(buffer_).substr(static_cast<std::size_t>(first - 1),
                                            static_cast<std::size_t>(last - first + 1));
  }

  // Moves relative to the cursor's column, so the field works wherever it starts.
  void MoveCursorTo(int position) {
    const int column = console_.CursorColumn() + (position - position_);
    console_.LocateCursor(console_.CursorRow(), static_cast<std::int16_t>(column));
    position_ = position;
  }

  void SetInsertMode(bool on) {
    insert_mode_ = on;
    ApplyCursorShape();
  }

  void ApplyCursorShape() {
    const CursorShape shape = insert_mode_ ? (monochrome_ ? CursorShape{0, 13} : CursorShape{0, 7})
                                           : (monochrome_ ? CursorShape{12, 13} : CursorShape{6, 7});
    console_.SetCursorShape(shape.first_scan_line, shape.last_scan_line);
  }

  char& BufferAt(int position) { return buffer_[static_cast<std::size_t>(position - 1)]; }
  bool IsBlankAt(int position) const { return buffer_[static_cast<std::size_t>(position - 1)] == kBlank; }

  // --- Events ---------------------------------------------------------------------

  // Takes the waiting event out, except a click that leaves the field: that
  // one stays for the caller.
  Flow HandleEvent(const KeyEvent& event) {
    if (event.kind == KeyKind::kPasted) {
      // A character that does not fit whole goes on whole in the next field.
      if (paste_ == PasteState::kTaking && !Fits(event) && rules_.paste_goes_on && !insert_mode_) {
        return LeaveWith(field_exit::kForwards);
      }
      console_.TakeKeyEvent();
      return TakePasted(event);
    }
    // Whatever the person does next ends the paste and its notice.
    if (event.kind != KeyKind::kWheelUp && event.kind != KeyKind::kWheelDown) {
      paste_ = PasteState::kTaking;
      notice_.TakeAway();
    }
    if (IsClick(event)) return Click(event);
    console_.TakeKeyEvent();
    if (event.kind != KeyKind::kTyped) return Flow::kStay;  // the wheel
    if (event.rest_of_form > 0) return TypeForm(event);
    return HandleKey(event);
  }

  // --- One character, one keystroke --------------------------------------------

  // Whether a character's codes all fit from the cursor on.
  bool Fits(const KeyEvent& first) const {
    const int count = first.rest_of_form + 1;
    if (insert_mode_) return length_ + count <= max_length_;
    return position_ + count - 1 <= max_length_;
  }

  // The codes of a character's nearest form, its first taken already.
  std::string TakeRestOfForm(const KeyEvent& first) {
    std::string codes(1, static_cast<char>(first.character_code));
    for (int rest = first.rest_of_form; rest > 0; --rest) {
      const std::optional<KeyEvent> next = console_.PeekKeyEvent();
      if (!next || next->kind != first.kind || next->rest_of_form != rest - 1) break;
      console_.TakeKeyEvent();
      codes.push_back(static_cast<char>(next->character_code));
    }
    return codes;
  }

  // Typed whole, or refused whole as a full field refuses a key: never in
  // part, so it never runs on into the next field.
  Flow TypeForm(const KeyEvent& first) {
    const bool fits = Fits(first);
    const std::string codes = TakeRestOfForm(first);
    // A digits-only field refuses a form with anything but digits whole,
    // not its other characters one by one.
    const bool digits_refused =
        digits_only_ && std::any_of(codes.begin(), codes.end(), [](char code) { return !IsAsciiDigit(code); });
    if (!fits || digits_refused) {
      console_.Play(kRejectionTune);
      return Flow::kStay;
    }
    Flow flow = Flow::kStay;
    for (const char code : codes) flow = TypeCharacter(static_cast<std::uint8_t>(code));
    return flow;
  }

  // --- Mouse ------------------------------------------------------------------------

  Flow Click(const KeyEvent& click) {
    const int first_column = console_.CursorColumn() - (position_ - 1);
    const int position = click.column - first_column + 1;
    if (click.row == console_.CursorRow() && position >= 1 && position <= max_length_) {
      console_.TakeKeyEvent();
      MoveCursorTo(position);
      return Flow::kStay;
    }
    if (rules_.click_elsewhere) {
      if (const std::optional<std::int16_t> exit = rules_.click_elsewhere(click)) {
        exit_code_ = *exit;
        return Flow::kLeave;
      }
    }
    console_.TakeKeyEvent();
    return Flow::kStay;
  }

  // --- Paste ------------------------------------------------------------------------

  Flow TakePasted(const KeyEvent& event) {
    const std::uint8_t code = event.character_code;
    if (event.rest_of_form > 0) return TakePastedForm(event);
    if (paste_ == PasteState::kCut) return Flow::kStay;
    if (code == kLostPasteCode) {
      CutPaste();
      return Flow::kStay;
    }
    const bool line_break = code == key::kEnter;
    if (paste_ == PasteState::kAtEnd) {
      // A line break at the end loses nothing; text after it does not fit.
      if (!line_break) CutPaste();
      return Flow::kStay;
    }
    if (line_break) {
      if (rules_.line_break_is_blank) return TypePasted(static_cast<std::uint8_t>(kBlank));
      if (rules_.paste_goes_on) return LeaveWith(field_exit::kForwards);
      paste_ = PasteState::kAtEnd;
      return Flow::kStay;
    }
    if (code < 32) return Flow::kStay;  // no control code of a paste is a command
    return TypePasted(code);
  }

  // A character's nearest form, whole where it fits, else the paste is cut.
  Flow TakePastedForm(const KeyEvent& first) {
    const bool fits = Fits(first);
    const std::string codes = TakeRestOfForm(first);
    if (paste_ == PasteState::kCut) return Flow::kStay;
    if (paste_ == PasteState::kAtEnd || !fits) {
      CutPaste();
      return Flow::kStay;
    }
    Flow flow = Flow::kStay;
    for (const char code : codes) flow = TypePasted(static_cast<std::uint8_t>(code));
    return flow;
  }

  // Typed as a key would be, except that a paste that may not go on stays
  // in the field: the cursor on the last cell, what follows not taken.
  Flow TypePasted(std::uint8_t code) {
    const bool inserting = insert_mode_;
    if (TypeCharacter(code) == Flow::kStay) return Flow::kStay;
    if (rules_.paste_goes_on && !inserting) return Flow::kLeave;
    exit_code_ = field_exit::kForwards;
    SetInsertMode(false);  // the text is full: insert mode would push a character off
    if (position_ > max_length_) MoveCursorTo(max_length_);
    paste_ = PasteState::kAtEnd;
    return Flow::kStay;
  }

  void CutPaste() {
    paste_ = PasteState::kCut;
    notice_.Show();
  }

  // --- Keys -----------------------------------------------------------------------

  Flow HandleKey(const KeyEvent& key) {
    if (key.character_code == 0) return HandleExtendedKey(key.scan_code);
    if (key.character_code < 32) return HandleControlKey(key.character_code);
    return TypeCharacter(key.character_code);
  }

  Flow HandleExtendedKey(std::uint8_t scan_code) {
    switch (scan_code) {
      case scan::kShiftTab:
      case scan::kUp: return LeaveWith(field_exit::kBackwards);
      case scan::kDown: return LeaveWith(field_exit::kForwards);
      case scan::kLeft:
        if (position_ == 1) return LeaveWith(field_exit::kBackwards);
        MoveCursorTo(position_ - 1);
        break;
      case scan::kAltC: Clear(); break;
      case scan::kHome: MoveCursorTo(1); break;
      case scan::kRight: MoveCursorTo(position_ + 1); break;
      case scan::kEnd: MoveCursorTo(length_ + 1); break;
      case scan::kInsert: ToggleInsertMode(); break;
      case scan::kDelete: DeleteUnderCursor(); break;
      case scan::kCtrlLeft: MoveWordLeft(); break;
      case scan::kCtrlRight: MoveWordRight(); break;
      case scan::kCtrlEnd: EraseToEnd(); break;
      case scan::kAltR: Restore(); break;
      default: break;
    }
    return Flow::kStay;
  }

  Flow HandleControlKey(std::uint8_t code) {
    switch (code) {
      case key::kBackspace:
        if (position_ > 1) {
          MoveCursorTo(position_ - 1);
          DeleteUnderCursor();
        }
        return Flow::kStay;
      case key::kTab:
      case key::kEnter: return LeaveWith(field_exit::kForwards);
      case key::kEscape: return LeaveWith(field_exit::kEscaped);
      default: return Flow::kStay;
    }
  }

  // Insert mode only makes sense on a character of a text that can still grow.
  void ToggleInsertMode() {
    if (insert_mode_) {
      SetInsertMode(false);
    } else if (position_ <= length_ && length_ < max_length_) {
      SetInsertMode(true);
    }
  }

  // --- Typing ---------------------------------------------------------------------

  Flow TypeCharacter(std::uint8_t ch) {
    if (upper_case_) ch = static_cast<std::uint8_t>(AsciiUpper(static_cast<char>(ch)));
    if (digits_only_ && !IsAsciiDigit(static_cast<char>(ch))) {
      console_.Play(kRejectionTune);
      return Flow::kStay;
    }
    const char typed = static_cast<char>(ch);
    Show(std::string_view(&typed, 1));
    MoveCursorTo(position_ + 1);
    const int typed_position = position_ - 1;
    return insert_mode_ ? InsertTyped(typed, typed_position) : OvertypeTyped(typed, typed_position);
  }

  // Typing past the end makes the blanks in between part of the text; the
  // last cell typed into ends the edit.
  Flow OvertypeTyped(char typed, int typed_position) {
    BufferAt(typed_position) = typed;
    if (typed_position > length_) length_ = typed_position;
    if (length_ == max_length_ && position_ > length_) return LeaveWith(field_exit::kForwards);
    return Flow::kStay;
  }

  // Insert mode is on only while the text is shorter than the field, so the
  // character pushed off the end is always a blank.
  Flow InsertTyped(char typed, int typed_position) {
    ++length_;
    buffer_.insert(static_cast<std::size_t>(typed_position - 1), 1, typed);
    buffer_.pop_back();
    Show(BufferPart(position_, length_));
    if (length_ == max_length_) return LeaveWith(field_exit::kForwards);
    return Flow::kStay;
  }

  // --- Deleting -------------------------------------------------------------------

  void DeleteUnderCursor() {
    if (position_ > length_) return;
    buffer_.erase(static_cast<std::size_t>(position_ - 1), 1);
    buffer_.push_back(kBlank);
    Show(BufferPart(position_, max_length_));
    --length_;
  }

  void EraseToEnd() {
    if (position_ > length_) return;
    const int erased = length_ - position_ + 1;
    const auto count = static_cast<std::size_t>(erased);
    Show(std::string(count, kBlank));
    buffer_.replace(static_cast<std::size_t>(position_ - 1), count, count, kBlank);
    length_ = position_ - 1;
  }

  // --- Word movement --------------------------------------------------------------

  void MoveWordLeft() {
    if (position_ == 1) return;
    int position = position_;
    while (position > 1 && IsBlankAt(position - 1)) --position;
    while (position > 1 && !IsBlankAt(position - 1)) --position;
    MoveCursorTo(position);
  }

  // The blanks after the text never count: there is no move onto or past its end.
  void MoveWordRight() {
    int position = position_;
    while (position <= length_ && !IsBlankAt(position)) ++position;
    while (position <= length_ && IsBlankAt(position)) ++position;
    if (position > length_) return;
    MoveCursorTo(position);
  }

  Console& console_;
  const FieldRules& rules_;
  PasteNotice notice_;
  PasteState paste_ = PasteState::kTaking;
  std::string& field_text_;
  const std::int16_t max_length_;
  const bool digits_only_;  // DigitsOnly not 0
  const bool upper_case_;   // UpperCase not 0
  std::int16_t& exit_code_;
  const std::int16_t field_color_;

  std::string buffer_;  // the text followed by blanks, always max_length_ characters while editing
  int length_ = 0;      // the text length
  int position_ = 1;    // the cell the cursor stands on
  const bool monochrome_;
  bool insert_mode_ = false;
};

}  // namespace

void EditField(Console& console, std::string& FieldText, std::int16_t MaxLength, std::int16_t DigitsOnly,
               std::int16_t UpperCase, std::int16_t& ExitCode, std::int16_t FieldColor) {
  EditField(console, FieldText, MaxLength, DigitsOnly, UpperCase, ExitCode, FieldColor, FieldRules{});
}

void EditField(Console& console, std::string& FieldText, std::int16_t MaxLength, std::int16_t DigitsOnly,
               std::int16_t UpperCase, std::int16_t& ExitCode, std::int16_t FieldColor, const FieldRules& rules) {
  FieldEditor(console, FieldText, MaxLength, DigitsOnly, UpperCase, ExitCode, FieldColor, rules).Run();
}

}  // namespace jotbox
