#include "widgets/field_editor.h"

#include <cstddef>
#include <optional>
#include <string_view>

#include "console/key_codes.h"

namespace jotbox {

namespace {

// A full composer line starts with the cursor on its first cell, so that the
// composer can wrap the next line into it; any other full text starts past
// the end and leaves the field at once.
constexpr int kComposerLineLength = 39;

constexpr std::string_view kRejectionTune = "L16O3EC";

constexpr char kBlank = ' ';

struct CursorShape {
  std::uint8_t first_scan_line;
  std::uint8_t last_scan_line;
};

// Positions are 1-based like the cells of the field: position 1 is its first cell,
// buffer character i is buffer_[i - 1].
class FieldEditor {
 public:
  FieldEditor(Console& console, std::string& FieldText, std::int16_t MaxLength, std::int16_t DigitsOnly,
              std::int16_t UpperCase, std::int16_t& ExitCode, std::int16_t FieldColor)
      : console_(console),
        field_text_(FieldText),
        max_length_(MaxLength),
        digits_only_(DigitsOnly),
        upper_case_(UpperCase),
        exit_code_(ExitCode),
        field_color_(FieldColor),
        monochrome_(console.IsMonochrome()) {}

  void Run() {
    if (!StartEdit(field_text_)) return;
    while (true) {
      if (insert_mode_ && position_ > length_) SetInsertMode(false);
      if (position_ > max_length_) break;
      const std::string key = console_.InKey();
      if (key.empty()) {
        console_.WaitForKey();  // shows the screen and sleeps; the key stays waiting
        continue;
      }
      if (HandleKey(key) == Flow::kLeave) break;
    }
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
    if (length_ != kComposerLineLength) MoveCursorTo(length_ + 1);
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

  // --- Keys -----------------------------------------------------------------------

  Flow HandleKey(const std::string& key) {
    if (key.size() == 2) return HandleExtendedKey(static_cast<std::uint8_t>(key[1]));
    if (key.size() != 1) return Flow::kStay;
    const auto code = static_cast<std::uint8_t>(key[0]);
    if (code < 32) return HandleControlKey(code);
    return TypeCharacter(code);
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

  static bool IsLowerCaseLetter(std::uint8_t ch) { return ch >= 'a' && ch <= 'z'; }
  static bool IsDigit(std::uint8_t ch) { return ch >= '0' && ch <= '9'; }

  Flow TypeCharacter(std::uint8_t ch) {
    if (upper_case_ != 0 && IsLowerCaseLetter(ch)) ch = static_cast<std::uint8_t>(ch & 0x5F);
    if (digits_only_ != 0 && !IsDigit(ch)) {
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
    const auto count = static_cast<std::size_t>(length_ - position_ + 1);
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
  std::string& field_text_;
  const std::int16_t max_length_;
  const std::int16_t digits_only_;
  const std::int16_t upper_case_;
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
  FieldEditor(console, FieldText, MaxLength, DigitsOnly, UpperCase, ExitCode, FieldColor).Run();
}

}  // namespace jotbox
