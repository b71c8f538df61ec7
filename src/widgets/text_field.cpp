#include "widgets/text_field.h"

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

enum class ExtendedAction {
  ShiftTab,
  Clear,
  Home,
  Up,
  Left,
  Right,
  End,
  Down,
  Insert,
  Delete,
  WordLeft,
  WordRight,
  EraseToEnd,
  Restore,
};

// A key the field reacts to: its code (a scan code for an extended key, the
// character code for a control key) and what it does.
template <typename Action>
struct KeyAction {
  std::uint8_t code;
  Action action;
};

constexpr KeyAction<ExtendedAction> kExtendedKeys[] = {
    {scan::kShiftTab, ExtendedAction::ShiftTab},  {scan::kAltC, ExtendedAction::Clear},
    {scan::kHome, ExtendedAction::Home},          {scan::kUp, ExtendedAction::Up},
    {scan::kLeft, ExtendedAction::Left},          {scan::kRight, ExtendedAction::Right},
    {scan::kEnd, ExtendedAction::End},            {scan::kDown, ExtendedAction::Down},
    {scan::kInsert, ExtendedAction::Insert},      {scan::kDelete, ExtendedAction::Delete},
    {scan::kCtrlLeft, ExtendedAction::WordLeft},  {scan::kCtrlRight, ExtendedAction::WordRight},
    {scan::kCtrlEnd, ExtendedAction::EraseToEnd}, {scan::kAltR, ExtendedAction::Restore},
};

enum class ControlAction { Backspace, Tab, Enter, Escape };

constexpr KeyAction<ControlAction> kControlKeys[] = {
    {key::kBackspace, ControlAction::Backspace},
    {key::kTab, ControlAction::Tab},
    {key::kEnter, ControlAction::Enter},
    {key::kEscape, ControlAction::Escape},
};

template <typename Action, std::size_t kCount>
std::optional<Action> ActionOf(const KeyAction<Action> (&table)[kCount], std::uint8_t code) {
  for (const KeyAction<Action>& entry : table) {
    if (entry.code == code) return entry.action;
  }
  return std::nullopt;
}

enum class ExitHow : std::int16_t { Forwards = 0, Backwards = 1, Escaped = 2 };

struct CursorShape {
  std::uint8_t first_scan_line;
  std::uint8_t last_scan_line;
};

// Positions are 1-based like the cells of the field: P = 1 is its first cell,
// buffer character i is buffer_[i - 1].
class FieldEditor {
 public:
  FieldEditor(Console& console, std::string& FieldText, std::int16_t MaxLength, std::int16_t DigitsOnly,
              std::int16_t UpperCase, std::int16_t& ExitCode, std::int16_t FieldColor)
      : console_(console),
        FieldText_(FieldText),
        MaxLength_(MaxLength),
        DigitsOnly_(DigitsOnly),
        UpperCase_(UpperCase),
        ExitCode_(ExitCode),
        FieldColor_(FieldColor) {}

  void Run() {
    DetermineDisplayKind();
    if (!StartEdit(FieldText_)) return;
    while (true) {
      if (insert_mode_ && P_ > L_) SetInsertMode(false);
      if (P_ > MaxLength_) break;
      const std::string key = console_.InKey();
      if (key.empty()) {
        console_.WaitForKey();  // shows the screen and sleeps; the key stays waiting
        continue;
      }
      if (HandleKey(key) == Flow::Leave) break;
    }
    LeaveField();
  }

 private:
  enum class Flow { Stay, Leave };

  // --- Entry, clear and restore --------------------------------------------

  void DetermineDisplayKind() { monochrome_ = console_.IsMonochrome(); }

  // Starts the edit of a text at the first cell; false when the text is
  // longer than the field, which is then left untouched on screen.
  bool StartEdit(const std::string& text) {
    buffer_ = text;
    ExitCode_ = static_cast<std::int16_t>(ExitHow::Forwards);
    insert_mode_ = false;
    P_ = 1;
    L_ = static_cast<int>(buffer_.size());
    if (L_ > MaxLength_) return false;
    buffer_.resize(static_cast<std::size_t>(MaxLength_), kBlank);
    Show(buffer_);
    if (L_ != kComposerLineLength) MoveCursorTo(L_ + 1);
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
    DetermineDisplayKind();
    StartEdit(FieldText_);  // fitted at entry, so it fits again
  }

  void LeaveField() {
    SetInsertMode(false);
    FieldText_ = buffer_.substr(0, static_cast<std::size_t>(L_));
    console_.HideCursor();
  }

  Flow LeaveWith(ExitHow how) {
    ExitCode_ = static_cast<std::int16_t>(how);
    return Flow::Leave;
  }

  // --- Screen and cursor ------------------------------------------------------

  // Writes at the cursor in the field's colour; the cursor stays.
  void Show(std::string_view text) { console_.PrintAtCursor(text, FieldColor_, -1); }

  // Buffer characters first to last (1-based, inclusive).
  std::string_view BufferPart(int first, int last) const {
    if (last < first) return {};
    return std::string_view(buffer_).substr(static_cast<std::size_t>(first - 1),
                                            static_cast<std::size_t>(last - first + 1));
  }

  // Moves relative to the cursor's column, so the field works wherever it starts.
  void MoveCursorTo(int position) {
    const int column = console_.CursorColumn() + (position - P_);
    console_.LocateCursor(console_.CursorRow(), static_cast<std::int16_t>(column));
    P_ = position;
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
    if (key.size() != 1) return Flow::Stay;
    const auto code = static_cast<std::uint8_t>(key[0]);
    if (code < 32) return HandleControlKey(code);
    return TypeCharacter(code);
  }

  Flow HandleExtendedKey(std::uint8_t scan_code) {
    const std::optional<ExtendedAction> action = ActionOf(kExtendedKeys, scan_code);
    if (!action) return Flow::Stay;
    switch (*action) {
      case ExtendedAction::ShiftTab: return LeaveWith(ExitHow::Backwards);
      case ExtendedAction::Clear: Clear(); break;
      case ExtendedAction::Home: MoveCursorTo(1); break;
      case ExtendedAction::Up: return LeaveWith(ExitHow::Backwards);
      case ExtendedAction::Left:
        if (P_ == 1) return LeaveWith(ExitHow::Backwards);
        MoveCursorTo(P_ - 1);
        break;
      case ExtendedAction::Right: MoveCursorTo(P_ + 1); break;
      case ExtendedAction::End: MoveCursorTo(L_ + 1); break;
      case ExtendedAction::Down: return LeaveWith(ExitHow::Forwards);
      case ExtendedAction::Insert: ToggleInsertMode(); break;
      case ExtendedAction::Delete: DeleteUnderCursor(); break;
      case ExtendedAction::WordLeft: MoveWordLeft(); break;
      case ExtendedAction::WordRight: MoveWordRight(); break;
      case ExtendedAction::EraseToEnd: EraseToEnd(); break;
      case ExtendedAction::Restore: Restore(); break;
    }
    return Flow::Stay;
  }

  Flow HandleControlKey(std::uint8_t code) {
    const std::optional<ControlAction> action = ActionOf(kControlKeys, code);
    if (!action) return Flow::Stay;
    switch (*action) {
      case ControlAction::Backspace:
        if (P_ > 1) {
          MoveCursorTo(P_ - 1);
          DeleteUnderCursor();
        }
        return Flow::Stay;
      case ControlAction::Tab: return LeaveWith(ExitHow::Forwards);
      case ControlAction::Enter: return LeaveWith(ExitHow::Forwards);
      case ControlAction::Escape: return LeaveWith(ExitHow::Escaped);
    }
    return Flow::Stay;
  }

  // Insert mode only makes sense on a character of a text that can still grow.
  void ToggleInsertMode() {
    if (insert_mode_) {
      SetInsertMode(false);
    } else if (P_ <= L_ && L_ < MaxLength_) {
      SetInsertMode(true);
    }
  }

  // --- Typing ---------------------------------------------------------------------

  static bool IsLowerCaseLetter(std::uint8_t ch) { return ch >= 'a' && ch <= 'z'; }
  static bool IsDigit(std::uint8_t ch) { return ch >= '0' && ch <= '9'; }

  Flow TypeCharacter(std::uint8_t ch) {
    if (UpperCase_ != 0 && IsLowerCaseLetter(ch)) ch = static_cast<std::uint8_t>(ch & 0x5F);
    if (DigitsOnly_ != 0 && !IsDigit(ch)) {
      console_.Play(kRejectionTune);
      return Flow::Stay;
    }
    const char typed = static_cast<char>(ch);
    Show(std::string_view(&typed, 1));
    MoveCursorTo(P_ + 1);
    const int q = P_ - 1;
    return insert_mode_ ? InsertTyped(typed, q) : OvertypeTyped(typed, q);
  }

  // Typing past the end makes the blanks in between part of the text; the
  // last cell typed into ends the edit.
  Flow OvertypeTyped(char typed, int q) {
    BufferAt(q) = typed;
    if (q > L_) L_ = q;
    if (L_ == MaxLength_ && P_ > L_) return LeaveWith(ExitHow::Forwards);
    return Flow::Stay;
  }

  // Insert mode is on only while the text is shorter than the field, so the
  // character pushed off the end is always a blank.
  Flow InsertTyped(char typed, int q) {
    ++L_;
    buffer_.insert(static_cast<std::size_t>(q - 1), 1, typed);
    buffer_.pop_back();
    Show(BufferPart(P_, L_));
    if (L_ == MaxLength_) return LeaveWith(ExitHow::Forwards);
    return Flow::Stay;
  }

  // --- Deleting -------------------------------------------------------------------

  void DeleteUnderCursor() {
    if (P_ > L_) return;
    buffer_.erase(static_cast<std::size_t>(P_ - 1), 1);
    buffer_.push_back(kBlank);
    Show(BufferPart(P_, MaxLength_));
    --L_;
  }

  void EraseToEnd() {
    if (P_ > L_) return;
    const auto count = static_cast<std::size_t>(L_ - P_ + 1);
    Show(std::string(count, kBlank));
    buffer_.replace(static_cast<std::size_t>(P_ - 1), count, count, kBlank);
    L_ = P_ - 1;
  }

  // --- Word movement --------------------------------------------------------------

  void MoveWordLeft() {
    if (P_ == 1) return;
    int position = P_;
    while (position > 1 && IsBlankAt(position - 1)) --position;
    while (position > 1 && !IsBlankAt(position - 1)) --position;
    MoveCursorTo(position);
  }

  // The blanks after the text never count: there is no move onto or past its end.
  void MoveWordRight() {
    int q = P_;
    while (q <= L_ && !IsBlankAt(q)) ++q;
    while (q <= L_ && IsBlankAt(q)) ++q;
    if (q > L_) return;
    MoveCursorTo(q);
  }

  Console& console_;
  std::string& FieldText_;
  const std::int16_t MaxLength_;
  const std::int16_t DigitsOnly_;
  const std::int16_t UpperCase_;
  std::int16_t& ExitCode_;
  const std::int16_t FieldColor_;

  std::string buffer_;       // the text followed by blanks, always MaxLength characters while editing
  int L_ = 0;                // the text length
  int P_ = 1;                // the cell the cursor stands on
  bool insert_mode_ = false;
  bool monochrome_ = false;
};

}  // namespace

void EditField(Console& console, std::string& FieldText, std::int16_t MaxLength, std::int16_t DigitsOnly,
               std::int16_t UpperCase, std::int16_t& ExitCode, std::int16_t FieldColor) {
  FieldEditor(console, FieldText, MaxLength, DigitsOnly, UpperCase, ExitCode, FieldColor).Run();
}

}  // namespace jotbox
