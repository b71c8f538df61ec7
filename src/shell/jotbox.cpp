#include "shell/jotbox.h"

#include <chrono>
#include <optional>
#include <string>

#include "console/device/boxes.h"
#include "console/files/file_statements.h"
#include "notes/browser.h"
#include "notes/composer.h"
#include "widgets/color_chooser.h"
#include "widgets/drawn_texts.h"
#include "widgets/field_editor.h"

namespace jotbox {

namespace {

// The start pause: at most 32000 polls of the keyboard, 0.1 ms each.
constexpr auto kStartPause = std::chrono::milliseconds(3200);

constexpr const char* kCreditLine = " - It scrolls across the main screen.        ";
static_assert(std::char_traits<char>::length(kCreditLine) == 45);

// The menu as drawn, rows counted from the main screen's row: a click on a
// key's label or on its description is that key.
constexpr DrawnText kMenu[] = {
    {" ", 1, 15, false, 0},
    {"F1", 1, 16, true, key::kF1},
    {" - Change Marquee Color ", 1, 18, false, key::kF1},
    {"  ", 1, 42, false, 0},
    {"F2", 1, 44, true, key::kF2},
    {" - Change Box Color ", 1, 46, false, key::kF2},
    {" F3", 2, 15, true, key::kF3},
    {" - View/Print Notes ", 2, 18, false, key::kF3},
    {"       ", 2, 37, false, 0},
    {"F4", 2, 44, true, key::kF4},
    {" - New Message      ", 2, 46, false, key::kF4},
    {" ESC", 3, 15, true, key::kEscape},
    {" - Quit Program          ", 3, 19, false, key::kEscape},
    {"SPACE", 3, 44, true, key::kSpace},
    {" - Post Note     ", 3, 49, false, key::kSpace},
};

}  // namespace

std::int16_t DeriveKeyColor(std::int16_t MarqueeColor) {
  if (MarqueeColor < 0 || MarqueeColor > 127) return 15;
  if (MarqueeColor % 16 == 15) return static_cast<std::int16_t>(MarqueeColor - 1);
  return static_cast<std::int16_t>((MarqueeColor / 16) * 16 + 15);
}

// The text from the scroll position on, then its start. The marquee frame's
// inside is odd, one cell wider than an even text: such a text shows the
// character before the scroll position at both ends.
std::string MarqueeWindow(const std::string& Text, std::int16_t ScrollPos) {
  const int length = static_cast<int>(Text.size());
  const int adjustment = (length % 2 == 1) ? 1 : 2;
  const int tail_count = length - ScrollPos + adjustment;
  std::string marquee_string = tail_count > length ? Text : Text.substr(static_cast<std::size_t>(length - tail_count));
  marquee_string += Text.substr(0, static_cast<std::size_t>(ScrollPos - 1));
  return marquee_string;
}

JotBox::JotBox(Console& console, FileSystem& file_system) : console_(console), files_(file_errors_, file_system) {}

void JotBox::Run() {
  StartUp();
  for (;;) {
    TitleScreen();
    if (MainLoop()) return;
  }
}

void JotBox::StartUp() {
  if (console_.IsMonochrome()) {
    state_.MarqueeColor = kMonochromeMarqueeColor;
    state_.BoxColor = kMonochromeBoxColor;
    state_.KeyColor = kMonochromeKeyColor;
  } else {
    state_.MarqueeColor = kDefaultMarqueeColor;
    state_.BoxColor = kDefaultBoxColor;
    state_.KeyColor = kDefaultKeyColor;
  }
  console_.DrawSplashScreen(0);
  // While the splash shows: what saves of ended runs left half done.
  RemoveWhatEndedRunsLeft(files_.file_system());
  // One wait that a key ends at once; the key that ends it is consumed, but
  // a paste is text for the message that comes next.
  if (console_.WaitForKeyFor(kStartPause) && console_.PeekKeyEvent()->kind != KeyKind::kPasted) console_.InKey();
}

void JotBox::TitleScreen() {
  ShellState& state = state_;
  console_.ClearScreen();
  console_.DrawBox(8, 7, 10, 72, kSingleLine, state.BoxColor);
  DrawTitleBox(console_, 3, 34, state.BoxColor, state.KeyColor);
  console_.DrawBox(19, 17, 23, 63, kSingleLine, state.BoxColor);
  console_.PrintAt(" - Type in the Message you want to leave.    ", 20, 18, state.KeyColor);
  console_.PrintAt(" - Max of 64 characters                      ", 21, 18, state.KeyColor);
  console_.PrintAt(kCreditLine, 22, 18, state.KeyColor);
  console_.LocateCursor(9, 8);
  state.Message.clear();
  std::int16_t exit_code = 0;
  // Whichever way the editor is left, its text becomes the message. A paste
  // is one line here; what does not fit is said in a box between the frames.
  // The F4 that asked for a new message may still wait: the editor reads it
  // as a key that does nothing.
  FieldRules rules;
  rules.notice_top_row = 12;
  rules.notice_box_color = state.BoxColor;
  rules.notice_text_color = state.KeyColor;
  EditField(console_, state.Message, 64, 0, 0, exit_code, state.MarqueeColor, rules);
  console_.ClearScreen();
  state.MarqueeRow = 4;
}

bool JotBox::MainLoop() {
  ShellState& state = state_;
  for (;;) {
    state.MarqueeText = state.Message + ".... ";
    if (state.MarqueeRow > 19) state.MarqueeRow = 4;
    MainScreen(state.MarqueeText, state.MarqueeRow);
    if (state.Command == ShellCommand::kQuit) {
      console_.FlushKeyboard();
      return true;
    }
    if (state.Command == ShellCommand::kNewMessage) return false;
    ++state.StepCount;
    // Black on black would hide the screen: back to the colour defaults.
    if (state.MarqueeColor == 0) {
      state.MarqueeColor = kDefaultMarqueeColor;
      state.KeyColor = kDefaultKeyColor;
    }
    if (state.BoxColor == 0) state.BoxColor = kDefaultBoxColor;
    if (state.StepCount == 120) {
      state.StepCount = 0;
      console_.ClearScreen();
      state.MarqueeRow = static_cast<std::int16_t>(state.MarqueeRow + 4);
    }
  }
}

void JotBox::MainScreen(const std::string& Text, std::int16_t Row) {
  DrawMainScreen(Text, Row);
  state_.KeyColor = DeriveKeyColor(state_.MarqueeColor);
  console_.WaitTicks(3);
  DispatchKey(WaitingKeyCode(Row));
}

// The waiting key's code, left waiting: each screen it chooses takes it as
// its own contract says (the composer drops the SPACE, the chooser reads
// F1 or F2 as a move that does nothing, the browser takes its F3 before the
// list, the title screen's editor reads F4 as a key that does nothing). A
// click on the menu is its key and is taken; a paste, the wheel or a click
// elsewhere is no command (0).
std::int16_t JotBox::WaitingKeyCode(std::int16_t Row) {
  const std::optional<KeyEvent> event = console_.PeekKeyEvent();
  if (!event || event->kind == KeyKind::kTyped) return console_.PeekKey();
  console_.TakeKeyEvent();
  return IsClick(*event) ? KeyOfTextAt(kMenu, Row, event->row, event->column) : std::int16_t{0};
}

void JotBox::DrawMainScreen(const std::string& Text, std::int16_t Row) {
  ShellState& state = state_;
  const int length = static_cast<int>(Text.size());
  if (++state.ScrollPos > length) state.ScrollPos = 1;
  const int half_length = length / 2;  // the marquee frame is centred on column 40
  console_.LocateCursor(static_cast<std::int16_t>(Row + 7), static_cast<std::int16_t>(40 - half_length));

  auto row = [Row](int offset) { return static_cast<std::int16_t>(Row + offset); };
  auto col = [](int column) { return static_cast<std::int16_t>(column); };
  DrawTitleBox(console_, row(-3), 35, state.BoxColor, state.KeyColor);
  console_.DrawBox(row(6), col(39 - half_length), row(8), col(41 + half_length), kSingleLine, state.BoxColor);
  console_.DrawBox(Row, 14, row(4), 66, kSingleLine, state.BoxColor);

  console_.PrintAtCursor(MarqueeWindow(Text, state.ScrollPos), state.MarqueeColor);

  DrawTexts(console_, kMenu, Row, state.KeyColor, state.MarqueeColor);
}

void JotBox::DispatchKey(std::int16_t key_code) {
  ShellState& state = state_;
  switch (key_code) {
    case key::kEscape:
      state.Command = ShellCommand::kQuit;
      console_.ClearScreen();
      return;
    case key::kSpace: ComposeNote(console_, files_, state.BoxColor, state.KeyColor); break;
    case key::kF1: ColorChangeScreen(state.MarqueeColor); break;
    case key::kF2: ColorChangeScreen(state.BoxColor); break;
    case key::kF3:
      console_.HideCursor();
      BrowseNotes(console_, files_, pick_list_, state.MarqueeColor, state.BoxColor, state.KeyColor);
      break;
    case key::kF4:
      console_.ClearScreen();
      state.Command = ShellCommand::kNewMessage;
      return;
    default:
      state.Command = ShellCommand::kCarryOn;
      console_.FlushKeyboard();
      return;
  }
  console_.ClearScreen();
  state.Command = ShellCommand::kCarryOn;
}

void JotBox::ColorChangeScreen(std::int16_t& edited_color) {
  console_.ClearScreen();
  console_.LocateCursor(1, 24);
  console_.HideCursor();
  console_.DrawBox(20, 28, 24, 53, kDoubleLine, kChooserFrameColor);
  console_.PrintAt(" Use Arrow Keys to Move ", 21, 29, kChooserHelpColor);
  console_.PrintAt(" Press Enter When Done  ", 22, 29, kChooserHelpColor);
  console_.PrintAt(" ESC to Abort           ", 23, 29, kChooserHelpColor);
  ChooseColor(console_, edited_color, kChooserFrameColor, state_.ChooserMode);
}

}  // namespace jotbox
