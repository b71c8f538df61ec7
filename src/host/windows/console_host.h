// The host of a Windows console: shows the console's cells through the
// renderer's VT sequences where the console takes them, or as the console's
// own cells where it does not; reads its input records in one wait with a
// timer; prints through the spooler; and puts the console back as it found
// it (modes, code pages, cursor, the screen buffer shown) on every way out.
#pragma once

#include <windows.h>

#include <deque>
#include <optional>
#include <string>

#include "console/device/host.h"
#include "console/device/program_end.h"
#include "host/renderer.h"
#include "host/windows/console_input.h"
#include "host/windows/windows_printer.h"

namespace jotbox {

// How the screen reaches the console.
enum class ConsoleOutput {
  kVirtualTerminal,  // the renderer's bytes (ENABLE_VIRTUAL_TERMINAL_PROCESSING stuck)
  kCells,            // WriteConsoleOutputW, changed cells only
};

// What the console was before the program touched it.
struct SavedConsole {
  DWORD input_mode = 0;
  DWORD output_mode = 0;
  UINT input_code_page = 0;
  UINT output_code_page = 0;
  CONSOLE_CURSOR_INFO cursor{};
};

// The signals of the console's control handler, which runs on a thread of
// its own: an interrupt (Ctrl-C, Ctrl-Break) or a close (the window closed,
// the user logging off, the system shutting down).
class ControlEvents {
 public:
  ControlEvents();
  ~ControlEvents();
  ControlEvents(const ControlEvents&) = delete;
  ControlEvents& operator=(const ControlEvents&) = delete;

  // Signalled once an event came.
  HANDLE handle() const;
  // The end the event asks for; none while none came.
  std::optional<EndReason> Reason() const;
  // The program is restored and its note kept: a close may go on.
  void RunFinished();

 private:
  static BOOL WINAPI Handler(DWORD type);
};

class ConsoleHost : public Host {
 public:
  // The console's input and the screen buffer it shows now.
  ConsoleHost(HANDLE input, HANDLE output, ControlEvents& control, DisplayKind kind, bool mouse);
  ~ConsoleHost() override;
  ConsoleHost(const ConsoleHost&) = delete;
  ConsoleHost& operator=(const ConsoleHost&) = delete;

  // A screen buffer of the program's own, shown in the console's window; its
  // input as key records (Ctrl-C a key), the mouse reported unless not wanted.
  // Throws ProgramEnd when the console cannot be set up.
  void SetUp();
  // Puts the console back as it was; does nothing when it is not set up.
  void Restore();
  ConsoleOutput output() const { return output_; }

  // Host
  DisplayKind GetDisplayKind() override { return kind_; }
  void Present(const VideoMemory& video, const CursorState& cursor) override;
  void CollectKeys(std::deque<KeyEvent>& queue) override;
  void DiscardPendingKeys() override;
  MonoTime Now() override;
  void SleepUntil(std::optional<MonoTime> deadline) override;
  WallTime GetWallTime() override;
  PrintResult Print(std::span<const std::string> lines, MonoTime deadline, const PrintKeyHandler& typed) override;
  void Sound(std::span<const Tone> tune) override;

 private:
  // Ends the program (throws ProgramEnd) when the control handler said so.
  void EndForControlEvent();
  // Takes every record that is there, without waiting.
  void ReadInput();
  // A typed Ctrl-C acts once every key typed before it is taken (the note
  // keeps them): ends the program (throws ProgramEnd) when none is left
  // here or in the queue.
  void EndForTypedInterrupt(const std::deque<KeyEvent>& queue);
  void UpdateSize();
  // Waits for input, a control event or the deadline, whichever is first.
  void WaitFor(std::optional<MonoTime> deadline, HANDLE also = nullptr);
  void Write(std::string_view utf8);
  void DrawCells(const VideoMemory& video);
  void DrawSizeNotice();
  void PlaceCursor(const CursorState& cursor);

  HANDLE input_;
  HANDLE original_output_;
  ControlEvents& control_;
  DisplayKind kind_;
  bool mouse_;
  HANDLE screen_ = INVALID_HANDLE_VALUE;  // the program's own screen buffer
  HANDLE timer_ = nullptr;
  std::optional<SavedConsole> saved_;
  ConsoleOutput output_ = ConsoleOutput::kCells;
  Renderer renderer_;
  ConsoleInputDecoder decoder_;
  WindowsPrinter printer_;
  std::deque<KeyEvent> arrived_;
  bool interrupt_typed_ = false;  // Ctrl-C was typed after the keys still to be taken
  // The window's size and the buffer row it starts at.
  int rows_ = kRows;
  int columns_ = kColumns;
  int window_top_ = 0;
  int window_left_ = 0;
  bool too_small_ = false;
  // What the cells path shows; none when not known (a repaint follows).
  std::optional<VideoMemory> shown_cells_;
  std::optional<CursorState> shown_cursor_;
  bool notice_shown_ = false;
};

}  // namespace jotbox
