/*
 * Keeps a text screen, its cursor and a queue of key events in memory, and connects them to the
 * host. Drawing changes memory only; the host gets the screen at Present, which the waits call
 * before they sleep. Keys enter the queue through CollectKeys or CollectAllKeys and are read
 * through TakeFront, which remembers the last click so that a double click can be paired with it.
 * ClearScreen forgets that click. Waits are loops over SleepUntil that check their own condition
 * again after each return.
 */
#include "console/device/console.h"

#include <algorithm>

#include "console/device/boxes.h"
#include "console/device/program_end.h"
#include "console/device/splash_image.h"
#include "console/text/music_string.h"
#include "console/text/printed_lines.h"

namespace jotbox {

namespace {

// Only the low byte counts, so -1 keeps the attributes just as 255 does.
bool KeepsAttributes(std::int16_t attribute) { return LowByte(attribute) == kKeepAttributes; }

// Bits 0 to 2 are the foreground, bits 4 to 6 the background; intensity (bit 3) and blink (bit 7)
// survive every mode. For 0x1E, modes 1 and 3 give 0x0F, modes 2 and 4 give 0x78. Mode 3 reverses
// only cells with foreground 0 (0x10 becomes 0x70); mode 4 leaves only foreground 7 unreversed
// (0x17 becomes 0x07).
std::uint8_t SplashAttribute(std::uint8_t stored, std::int16_t mode) {
  const int attribute = stored;
  const int foreground = attribute & 7;
  switch (mode) {
    case 1: return static_cast<std::uint8_t>((attribute & 0x8F) | 0x07);
    case 2: return static_cast<std::uint8_t>((attribute | 0x70) & 0xF8);
    case 3: return static_cast<std::uint8_t>(foreground != 0 ? ((attribute & 0x8F) | 0x07) : (attribute | 0x70));
    case 4: return static_cast<std::uint8_t>(foreground == 7 ? (attribute & 0x8F) : ((attribute | 0x70) & 0xF8));
    default: return stored;
  }
}

}  // namespace

// --- Ticks -------------------------------------------------------------------

std::int64_t TickIndexAt(MonoTime time) {
  // The product needs 128 bits: in 64 bits, nanoseconds times kTimerHz would overflow after little
  // more than two hours.
  const __int128 ns = time.count();
  return static_cast<std::int64_t>(ns * kTimerHz / (static_cast<__int128>(kTimerPeriodsPerTick) * 1'000'000'000));
}

MonoTime TickBoundaryTime(std::int64_t tick_index) {
  const __int128 numerator = static_cast<__int128>(tick_index) * kTimerPeriodsPerTick * 1'000'000'000;
  // Rounding up makes TickIndexAt of the result give tick_index again. Tick 1 begins at
  // 54,925,401.15 ns, so the result is 54,925,402; one nanosecond less would still be tick 0.
  const __int128 ns = (numerator + kTimerHz - 1) / kTimerHz;  // first instant of the tick
  return MonoTime(static_cast<std::int64_t>(ns));
}

// --- Cell writer ---------------------------------------------------------------

void CellWriter::WriteCell(std::uint8_t character, std::uint8_t attribute) {
  // The position advances even when the cell is dropped, so clipped cells do not shift those that
  // follow.
  console_.StoreCell(position_++, character, attribute);
}

void CellWriter::WriteCharacter(std::uint8_t character) { console_.StoreCell(position_++, character, std::nullopt); }

void CellWriter::WriteRun(std::string_view text, int count, std::uint8_t attribute) {
  // Without this an empty text would make the remainder below divide by zero.
  if (text.empty()) return;
  for (int index = 0; index < count; ++index) {
    // The text repeats until count cells are written: "ab" with count 5 gives "ababa".
    const auto character = static_cast<std::uint8_t>(text[static_cast<std::size_t>(index) % text.size()]);
    WriteCell(character, attribute);
  }
}

void CellWriter::FillRun(std::uint8_t character, std::uint8_t attribute, int count) {
  for (int index = 0; index < count; ++index) WriteCell(character, attribute);
}

// --- Console -----------------------------------------------------------------------

Console::Console(Host& host) : host_(host), display_kind_(host.GetDisplayKind()) {}

Cell Console::CellAt(int row, int column) const {
  const int cell_number = CellNumber(row, column);
  if (cell_number < 0 || cell_number >= kCellCount) return Cell{};
  return video_[static_cast<std::size_t>(cell_number)];
}

CellWriter Console::WriterAt(int row, int column) { return CellWriter(*this, CellNumber(row, column)); }

void Console::PutCell(int row, int column, std::uint8_t character, std::optional<std::uint8_t> attribute) {
  if (row < 1 || row > kRows || column < 1 || column > kColumns) return;
  StoreCell(CellNumber(row, column), character, attribute);
}

void Console::StoreCell(int cell_number, std::uint8_t character, std::optional<std::uint8_t> attribute) {
  if (cell_number < 0 || cell_number >= kCellCount) return;  // off the screen: clipped
  Cell& cell = video_[static_cast<std::size_t>(cell_number)];
  cell.character = character;
  if (attribute) cell.attribute = *attribute;
}

void Console::PrintAt(std::string_view text, std::int16_t row, std::int16_t column, std::int16_t attribute) {
  // A start off the screen is dropped whole rather than wrapped onto it.
  if (text.empty() || row < 1 || row > kRows || column < 1 || column > kColumns) return;
  CellWriter writer = WriterAt(row, column);
  if (KeepsAttributes(attribute)) {
    for (char character : text) writer.WriteCharacter(static_cast<std::uint8_t>(character));
  } else {
    writer.WriteRun(text, static_cast<int>(text.size()), LowByte(attribute));
  }
}

// The cursor stays where it is; unlike PrintLine, this does not move it past the text.
void Console::PrintAtCursor(std::string_view text, std::int16_t attribute) {
  PrintAt(text, cursor_.row, cursor_.column, attribute);
}

void Console::DrawBox(std::int16_t top, std::int16_t left, std::int16_t bottom, std::int16_t right, std::int16_t style,
                      std::int16_t attribute) {
  const BoxCharacters box = BoxStyle(style);
  std::optional<std::uint8_t> attr;
  if (!KeepsAttributes(attribute)) attr = LowByte(attribute);
  // Each cell is clipped on its own, so a box partly off the screen still shows the part that is
  // on it.
  auto put_clipped = [&](int row, int column, std::uint8_t character) { PutCell(row, column, character, attr); };
  put_clipped(top, left, box.top_left);
  for (int column = left + 1; column <= right - 1; ++column) put_clipped(top, column, box.horizontal);
  put_clipped(top, right, box.top_right);
  for (int row = top + 1; row <= bottom - 1; ++row) {
    put_clipped(row, left, box.vertical);
    put_clipped(row, right, box.vertical);
  }
  put_clipped(bottom, left, box.bottom_left);
  for (int column = left + 1; column <= right - 1; ++column) put_clipped(bottom, column, box.horizontal);
  put_clipped(bottom, right, box.bottom_right);
}

void Console::PaintBox(std::int16_t top, std::int16_t left, std::int16_t bottom, std::int16_t right,
                       std::int16_t attribute) {
  // There is no keep value here: 255 is stored as an attribute like any other.
  const std::uint8_t attr = LowByte(attribute);
  // Clamping the bounds keeps every index on the screen; a box wholly outside leaves the loops
  // empty.
  for (int row = std::max<int>(top, 1); row <= std::min<int>(bottom, kRows); ++row) {
    for (int column = std::max<int>(left, 1); column <= std::min<int>(right, kColumns); ++column) {
      video_[static_cast<std::size_t>(CellNumber(row, column))].attribute = attr;
    }
  }
}

// The length of text on entry sets how many cells are read, so the caller sizes it first. Cells
// off the screen come back as spaces.
void Console::CopyScreenText(std::int16_t row, std::int16_t column, std::string& text) const {
  const int start = CellNumber(row, column);
  for (std::size_t index = 0; index < text.size(); ++index) {
    const int cell_number = start + static_cast<int>(index);
    text[index] = (cell_number >= 0 && cell_number < kCellCount)
                      ? static_cast<char>(video_[static_cast<std::size_t>(cell_number)].character)
                      : ' ';
  }
}

void Console::DrawSplashScreen(std::int16_t mode) { DrawScreenImage(SplashImage(), mode); }

void Console::DrawScreenImage(std::span<const std::uint8_t> image, std::int16_t mode) {
  if (image.size() < 4) return;
  // The image starts with its bounds, both ends included; cell records follow in row order.
  const int top = image[0], left = image[1], bottom = image[2], right = image[3];
  std::size_t next = 4;
  // Kept outside the row loop, so a run may go on from the end of one row into the next.
  int run_left = 0;  // cells still to come from the current run record
  Cell run_cell{};
  for (int row = top; row <= bottom; ++row) {
    CellWriter writer = WriterAt(row, left);
    for (int column = left; column <= right; ++column) {
      Cell cell{};
      if (run_left > 0) {
        cell = run_cell;
        --run_left;
      } else if (next + 1 < image.size() && image[next] == 7 && next + 3 < image.size()) {
        // A run record is 7, N, character, attribute: 7, 4, 65, 30 draws five cells of character
        // 65. A cell with character 7 therefore has to be stored as a run, as a plain pair
        // beginning with 7 would be read as one.
        run_cell = Cell{image[next + 2], image[next + 3]};
        run_left = image[next + 1];  // count N stands for N + 1 cells; this is the first
        cell = run_cell;
        next += 4;
      } else if (next + 1 < image.size()) {
        // A plain record is a character and its attribute. Once the data runs out, the remaining
        // cells are drawn from a default Cell.
        cell = Cell{image[next], image[next + 1]};
        next += 2;
      }
      writer.WriteCell(cell.character, SplashAttribute(cell.attribute, mode));
    }
  }
}

// --- Keyboard and timing -----------------------------------------------------------

void Console::CollectKeys() {
  // The host is asked only when nothing waits: what it adds goes behind
  // what waits, and asking once per event is what a paste of many costs.
  if (keys_.empty()) {
    CollectAllKeys();
  } else {
    // The screen may have been cleared since the last look, which leaves a waiting double click
    // without its pair.
    DropUnpairedDoubleClicks();
  }
}

void Console::CollectAllKeys() {
  host_.CollectKeys(keys_);
  DropUnpairedDoubleClicks();
}

void Console::DropUnpairedDoubleClicks() {
  auto pairs_with_a_taken_click = [this](const KeyEvent& event) {
    return click_taken_on_screen_ && click_taken_on_screen_->row == event.row &&
           click_taken_on_screen_->column == event.column;
  };
  // Only the front is judged. A double click behind its own first click must wait until TakeFront
  // has taken that click, or it would be dropped too early.
  while (!keys_.empty() && keys_.front().kind == KeyKind::kDoubleClick && !pairs_with_a_taken_click(keys_.front())) {
    keys_.pop_front();
  }
}

// The buffer must not be empty; callers check or wait first.
KeyEvent Console::TakeFront() {
  const KeyEvent event = keys_.front();
  keys_.pop_front();
  if (IsClick(event)) click_taken_on_screen_ = event;
  return event;
}

std::size_t Console::KeysWaiting() {
  CollectAllKeys();
  return keys_.size();
}

void Console::Present() { host_.Present(video_, cursor_); }

void Console::SleepUntil(std::optional<MonoTime> deadline) {
  // The loop of every wait: show the screen, then sleep in the host, which
  // reads what its wait found ready and decodes it; the caller collects the
  // keys and acts on them. What the host holds comes here first, so that it
  // sleeps for what is to come: a host may return at once while it holds keys.
  CollectAllKeys();
  Present();
  host_.SleepUntil(deadline);
}

std::int16_t Console::PeekKey() {
  CollectKeys();
  // A click has code 0 as well, so 0 does not prove the buffer empty; PeekKeyEvent tells the two
  // apart.
  if (keys_.empty()) return 0;
  return KeyCodeOf(keys_.front());
}

void Console::FlushKeyboard() {
  // What the host has taken in is dropped with what waits here.
  CollectAllKeys();
  keys_.clear();
  host_.DiscardPendingKeys();
}

void Console::WaitForKey() {
  CollectKeys();
  // The host may wake without a usable key, for instance with a double click that gets dropped, so
  // the buffer is checked after each sleep.
  while (keys_.empty()) {
    SleepUntil(std::nullopt);
    CollectKeys();
  }
}

bool Console::WaitForKeyFor(std::chrono::nanoseconds timeout) {
  // The deadline is fixed once, so early wake-ups do not lengthen the wait. A timeout of zero only
  // takes in what the host already holds.
  const MonoTime deadline = host_.Now() + timeout;
  CollectKeys();
  while (keys_.empty() && host_.Now() < deadline) {
    SleepUntil(deadline);
    CollectKeys();
  }
  return !keys_.empty();
}

KeyEvent Console::ReadKeyEvent() {
  WaitForKey();
  return TakeFront();
}

std::optional<KeyEvent> Console::PeekKeyEvent() {
  CollectKeys();
  if (keys_.empty()) return std::nullopt;
  return keys_.front();
}

std::optional<KeyEvent> Console::TakeKeyEvent() {
  CollectKeys();
  if (keys_.empty()) return std::nullopt;
  return TakeFront();
}

std::int16_t Console::AwaitKey() {
  // Keys the terminal has received but not handed over yet were pressed
  // before the call too.
  FlushKeyboard();
  for (;;) {
    const KeyEvent event = ReadKeyEvent();
    if (IsKeyPress(event)) return KeyCodeOf(event);
  }
}

void Console::WaitTicks(std::int16_t count) {
  if (count <= 0) return;
  // The wait ends on a tick boundary, not after count full ticks: one tick asked for 10 ms into
  // the current one lasts about 45 ms. Keys do not cut it short.
  const std::int64_t target = TickIndexAt(host_.Now()) + count;
  const MonoTime deadline = TickBoundaryTime(target);
  while (host_.Now() < deadline) SleepUntil(deadline);
  CollectKeys();
}

// --- Statements ----------------------------------------------------------------------

void Console::ClearScreen() {
  for (Cell& cell : video_) cell = kBlankCell;
  // Cursor visibility and shape are left as they were; only the position is reset below.
  click_taken_on_screen_.reset();  // a new screen: no double click pairs with a click of the old one
  cursor_.row = 1;
  cursor_.column = 1;
}

void Console::LocateCursor(std::int16_t row, std::int16_t column) {
  // A position off the screen moves to the nearest edge, row 0 to row 1, whereas PrintAt drops its
  // text.
  cursor_.row = static_cast<std::int16_t>(std::clamp<int>(row, 1, kRows));
  cursor_.column = static_cast<std::int16_t>(std::clamp<int>(column, 1, kColumns));
}

void Console::SetCursorShape(std::uint8_t first_scan_line, std::uint8_t last_scan_line) {
  cursor_.first_scan_line = first_scan_line;
  cursor_.last_scan_line = last_scan_line;
}

void Console::ScrollUpRows1To24() {
  const auto row_start = [this](int row) { return video_.begin() + CellNumber(row, 1); };
  // The ranges overlap, but a forward copy to an earlier place reads each cell before overwriting
  // it. Row 25 is only the end mark and keeps its content.
  std::copy(row_start(2), row_start(25), row_start(1));
  std::fill(row_start(24), row_start(25), kBlankCell);
}

void Console::PrintLine(std::string_view text) {
  int row = cursor_.row;
  int column = cursor_.column;
  auto new_line = [&] {
    column = 1;
    if (row >= 24) {
      ScrollUpRows1To24();
      row = 24;
    } else {
      ++row;
    }
  };
  for (char character : text) {
    // The wrap waits for the next character, so 80 characters from column 1 end with a single new
    // line and leave no empty row.
    if (column > kColumns) new_line();
    StoreCell(CellNumber(row, column), static_cast<std::uint8_t>(character), kNormalAttribute);
    ++column;
  }
  new_line();
  cursor_.row = static_cast<std::int16_t>(row);
  cursor_.column = static_cast<std::int16_t>(column);
}

std::string Console::InKey() {
  const std::optional<KeyEvent> event = TakeKeyEvent();
  if (!event) return {};
  if (event->character_code != 0) return std::string(1, static_cast<char>(event->character_code));
  // A key without a character gives two characters, the first of them 0, so callers must go by the
  // length and not treat the text as ending at 0.
  return std::string{'\0', static_cast<char>(event->scan_code)};
}

void Console::Play(std::string_view music) {
  const std::vector<Tone> tune = ParseMusicString(music);
  if (!tune.empty()) host_.Sound(tune);
}

DateTime Console::ReadDateTime() { return FormatDateTime(host_.GetWallTime()); }

bool Console::PrintOnPrinter(std::string_view line) {
  const std::vector<std::string> lines = PrintedLines(line);
  // The screen shows what was drawn for the wait, and keys that came before
  // the job stay ahead of those typed during it.
  Present();
  CollectKeys();
  const PrintKeyHandler typed = [this](const KeyEvent& event) {
    // An ESC of a paste is text, never the cancel.
    if (event.kind == KeyKind::kTyped && KeyCodeOf(event) == key::kEscape) return true;
    // Keys typed during the job go straight to the back of the buffer; returning false lets the
    // job go on.
    keys_.push_back(event);
    return false;
  };
  const PrintResult result = host_.Print(lines, host_.Now() + kPrintTimeLimit, typed);
  switch (result.outcome) {
    case PrintOutcome::kPrinted: return true;
    case PrintOutcome::kCancelled: return false;
    // EndProgram throws, so this case does not run on into the next.
    case PrintOutcome::kTimedOut: EndProgram(kExitErrorStop, "Printer failure: Device timeout");
    case PrintOutcome::kFailed: break;
  }
  EndProgram(kExitErrorStop, "Printer failure: " + result.failure);
}

// The exception unwinds through the callers, running their destructors; code in between must let
// ProgramEnd pass.
void Console::EndProgram(int exit_status, std::string message) { throw ProgramEnd{exit_status, std::move(message)}; }

}  // namespace jotbox
