// The text console: video memory, cursor, keyboard buffer and display kind, with
// the output primitives, the keyboard and tick operations and the statement-level
// operations the screens are written in. One instance per run, created by the shell.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "console/device/host.h"
#include "console/device/types.h"
#include "console/text/date_time.h"

namespace jotbox {

// An attribute whose low byte is 255 writes characters only.
constexpr std::int16_t kKeepAttributes = 255;

// The tick: 65536 periods of the 1,193,182 Hz timer, about 54.93 ms.
constexpr std::int64_t kTimerHz = 1193182;
constexpr std::int64_t kTimerPeriodsPerTick = 65536;
std::int64_t TickIndexAt(MonoTime time);
MonoTime TickBoundaryTime(std::int64_t tick_index);

// How long the spooler may take to take a job before it counts as a failure.
constexpr MonoTime kPrintTimeLimit = std::chrono::seconds(30);

class Console;

// A press of a key or of the mouse button: what a screen that says "Press any
// key" waits for. A paste and the wheel press nothing.
constexpr bool IsKeyPress(const KeyEvent& event) {
  return event.kind == KeyKind::kTyped || event.kind == KeyKind::kClick || event.kind == KeyKind::kDoubleClick;
}

// A press of the mouse button, single or double.
constexpr bool IsClick(const KeyEvent& event) {
  return event.kind == KeyKind::kClick || event.kind == KeyKind::kDoubleClick;
}

// Writes cells at a position in linear order that advances one cell per cell
// written. Cells outside the screen are dropped.
class CellWriter {
 public:
  CellWriter(Console& console, int cell_number) : console_(console), position_(cell_number) {}
  void WriteCell(std::uint8_t character, std::uint8_t attribute);
  void WriteCharacter(std::uint8_t character);
  void WriteRun(std::string_view text, int count, std::uint8_t attribute);
  void FillRun(std::uint8_t character, std::uint8_t attribute, int count);
  int position() const { return position_; }

 private:
  Console& console_;
  int position_;
};

class Console {
 public:
  explicit Console(Host& host);
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  const VideoMemory& video() const { return video_; }
  const CursorState& cursor() const { return cursor_; }
  Cell CellAt(int row, int column) const;

  // --- Output primitives -------------------------------------------------
  void PrintAt(std::string_view text, std::int16_t row, std::int16_t column, std::int16_t attribute);
  void PrintAtCursor(std::string_view text, std::int16_t attribute);
  void DrawBox(std::int16_t top, std::int16_t left, std::int16_t bottom, std::int16_t right, std::int16_t style,
               std::int16_t attribute);
  void PaintBox(std::int16_t top, std::int16_t left, std::int16_t bottom, std::int16_t right, std::int16_t attribute);
  void CopyScreenText(std::int16_t row, std::int16_t column, std::string& text) const;
  // Mode 0 draws the stored attributes; modes 1 to 4 turn the colours to grey
  // on black or black on grey. Not reached: the program draws mode 0.
  void DrawSplashScreen(std::int16_t mode);
  // Draws a run-length coded screen image on the screen, attributes by mode.
  void DrawScreenImage(std::span<const std::uint8_t> image, std::int16_t mode);

  // A writer from (row, column) on in linear order: it runs on into the next row.
  CellWriter WriterAt(int row, int column);
  // Writes one cell (no attribute: the character only). A cell off the screen
  // is dropped rather than wrapped into a neighbouring row.
  void PutCell(int row, int column, std::uint8_t character, std::optional<std::uint8_t> attribute);

  // --- Keyboard and timing -----------------------------------------------
  std::int16_t PeekKey();
  // Drops what waits, then waits for a key press (IsKeyPress) and takes it:
  // its key code, 0 for a click. Pasted text and the wheel are passed over.
  std::int16_t AwaitKey();
  void FlushKeyboard();
  KeyEvent ReadKeyEvent();
  // The oldest waiting event, left in the buffer; none when nothing waits.
  // Never waits. A double click is given only after its first click was
  // taken on the same screen: one whose first press chose the screen (the
  // screen cleared since) is dropped, so that it chooses nothing there.
  std::optional<KeyEvent> PeekKeyEvent();
  // Takes the oldest waiting event out; none when nothing waits. Never waits.
  std::optional<KeyEvent> TakeKeyEvent();
  void WaitTicks(std::int16_t count);
  // The display kind is the host's, fixed for the run.
  bool IsMonochrome() const { return display_kind_ == DisplayKind::kMonochrome; }

  // Sleep until a key waits in the buffer (it is not removed).
  void WaitForKey();
  // Sleep until a key waits or the timeout has passed; true when a key waits.
  bool WaitForKeyFor(std::chrono::nanoseconds timeout);
  std::size_t KeysWaiting();

  // --- Statements --------------------------------------------------------
  void ClearScreen();
  void LocateCursor(std::int16_t row, std::int16_t column);
  std::int16_t CursorRow() const { return cursor_.row; }
  std::int16_t CursorColumn() const { return cursor_.column; }
  void ShowCursor() { cursor_.visible = true; }
  void HideCursor() { cursor_.visible = false; }
  void SetCursorShape(std::uint8_t first_scan_line, std::uint8_t last_scan_line);
  // Prints a line at the cursor in attribute 7 and starts a new line: text
  // past column 80 goes on in the next row, and a new line below row 24
  // scrolls rows 1 to 24 up by one.
  void PrintLine(std::string_view text);
  // Takes the oldest waiting key as text: one character, or 0 and the scan
  // code; empty when no key waits. Never waits.
  std::string InKey();
  // Sounds a music string (see ParseMusicString). Not reached: see there.
  void Play(std::string_view music);
  // The date and time from one reading of the clock (see FormatDateTime).
  DateTime ReadDateTime();
  // Sends a line to the printer, 80 characters to a printed line, and waits
  // until the spooler has taken it, showing the screen first. Keys typed
  // meanwhile wait in the buffer in order; ESC cancels the job (false). A
  // failure, or a job not taken within kPrintTimeLimit, ends the program with
  // a message naming it.
  bool PrintOnPrinter(std::string_view line);
  // Ends the program; the message goes to standard error after the terminal
  // is restored.
  [[noreturn]] void EndProgram(int exit_status, std::string message = {});

  // Shows what is on screen now (the terminal host sends only what changed).
  void Present();

 private:
  friend class CellWriter;
  // A cell by its number in linear order; one past the screen is dropped.
  void StoreCell(int cell_number, std::uint8_t character, std::optional<std::uint8_t> attribute);
  // Takes in the keys the host holds when none waits here.
  void CollectKeys();
  // Takes in all the host holds, behind what waits here.
  void CollectAllKeys();
  // A double click whose first click was not taken on this screen.
  void DropUnpairedDoubleClicks();
  KeyEvent TakeFront();
  void SleepUntil(std::optional<MonoTime> deadline);
  void ScrollUpRows1To24();

  Host& host_;
  const DisplayKind display_kind_;
  VideoMemory video_{};
  CursorState cursor_{};
  std::deque<KeyEvent> keys_;
  std::optional<KeyEvent> click_taken_on_screen_;  // the last click taken since the screen was cleared
};

}  // namespace jotbox
