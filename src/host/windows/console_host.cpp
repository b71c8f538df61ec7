#include "host/windows/console_host.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "host/too_small_message.h"
#include "host/windows/console_cells.h"
#include "host/windows/vt_capabilities.h"
#include "host/windows/windows_file_system.h"

namespace jotbox {

namespace {

using namespace std::chrono_literals;

// What the control handler saw, for the one host of the process.
std::atomic<int> control_reason{-1};
HANDLE control_arrived = nullptr;
HANDLE run_finished = nullptr;

// Windows ends a process 5 s after a close reaches it (longer on logoff and
// shutdown); the note must be saved and the console restored before that.
constexpr DWORD kCloseAllowanceMs = 4500;

// Wine's console takes ENABLE_VIRTUAL_TERMINAL_PROCESSING but, in a
// terminal, puts text drawn after a colour change in the wrong cells; its
// own cells it shows right.
bool RunsUnderWine() {
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// JOTBOX_CONSOLE_OUTPUT=cells or =vt chooses the way out for a try; either
// way, VT only where the console takes it.
ConsoleOutput ChooseOutput(bool takes_vt) {
  const char* asked = std::getenv("JOTBOX_CONSOLE_OUTPUT");
  const std::string_view choice = asked != nullptr ? asked : "";
  const bool vt_wanted = choice == "vt" || (choice != "cells" && !RunsUnderWine());
  return takes_vt && vt_wanted ? ConsoleOutput::kVirtualTerminal : ConsoleOutput::kCells;
}

[[noreturn]] void FailToSetUp(const std::string& what) {
  throw ProgramEnd{kExitNoTerminal, "JOT-BOX cannot use this console: " + what + "."};
}

}  // namespace

ControlEvents::ControlEvents() {
  control_arrived = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  run_finished = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  SetConsoleCtrlHandler(&ControlEvents::Handler, TRUE);
}

ControlEvents::~ControlEvents() {
  SetConsoleCtrlHandler(&ControlEvents::Handler, FALSE);
  RunFinished();
}

HANDLE ControlEvents::handle() const { return control_arrived; }

std::optional<EndReason> ControlEvents::Reason() const {
  const int reason = control_reason.load();
  if (reason < 0) return std::nullopt;
  return static_cast<EndReason>(reason);
}

void ControlEvents::RunFinished() {
  if (run_finished != nullptr) SetEvent(run_finished);
}

BOOL WINAPI ControlEvents::Handler(DWORD type) {
  switch (type) {
    // Where the console still turns Ctrl-C into an event (Wine's, in a
    // terminal whose line discipline sends it as a signal), it is the same
    // interrupt as the typed key.
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT: {
      int none = -1;
      control_reason.compare_exchange_strong(none, static_cast<int>(EndReason::kInterrupt));
      SetEvent(control_arrived);
      return TRUE;
    }
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      // The window is going as a terminal that hangs up: the note is saved,
      // and the process may end only once the program has unwound.
      control_reason.store(static_cast<int>(EndReason::kHangUp));
      SetEvent(control_arrived);
      WaitForSingleObject(run_finished, kCloseAllowanceMs);
      return TRUE;
    default: return FALSE;
  }
}

ConsoleHost::ConsoleHost(HANDLE input, HANDLE output, ControlEvents& control, DisplayKind kind, bool mouse)
    : input_(input),
      original_output_(output),
      control_(control),
      kind_(kind),
      mouse_(mouse),
      renderer_(WindowsConsoleCapabilities(), kind) {}

ConsoleHost::~ConsoleHost() {
  Restore();
  if (timer_ != nullptr) CloseHandle(timer_);
}

void ConsoleHost::SetUp() {
  SavedConsole saved;
  if (!GetConsoleMode(input_, &saved.input_mode) || !GetConsoleMode(original_output_, &saved.output_mode)) {
    FailToSetUp("its modes cannot be read");
  }
  saved.input_code_page = GetConsoleCP();
  saved.output_code_page = GetConsoleOutputCP();
  GetConsoleCursorInfo(original_output_, &saved.cursor);
  CONSOLE_SCREEN_BUFFER_INFO original{};
  GetConsoleScreenBufferInfo(original_output_, &original);
  saved_ = saved;

  if (timer_ == nullptr) timer_ = CreateWaitableTimerW(nullptr, FALSE, nullptr);
  // A buffer of the program's own is the console's alternate screen: the
  // user's screen and its scrollback come back untouched.
  screen_ = CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      CONSOLE_TEXTMODE_BUFFER, nullptr);
  if (screen_ == INVALID_HANDLE_VALUE || timer_ == nullptr) FailToSetUp("no screen buffer can be made");
  const SHORT width = static_cast<SHORT>(original.srWindow.Right - original.srWindow.Left + 1);
  const SHORT height = static_cast<SHORT>(original.srWindow.Bottom - original.srWindow.Top + 1);
  if (width > 0 && height > 0) SetConsoleScreenBufferSize(screen_, COORD{width, height});
  SetConsoleActiveScreenBuffer(screen_);

  // Key records only: no line editing, no echo, Ctrl-C a key; the window's
  // size changes as records; the mouse as records, without the console's
  // own selection, when it is wanted.
  DWORD input_mode = ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS;
  if (mouse_) {
    input_mode |= ENABLE_MOUSE_INPUT;
  } else {
    input_mode |= saved.input_mode & ENABLE_QUICK_EDIT_MODE;
  }
  SetConsoleMode(input_, input_mode);

  DWORD screen_mode = 0;
  GetConsoleMode(screen_, &screen_mode);
  const DWORD vt_mode =
      screen_mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING | DISABLE_NEWLINE_AUTO_RETURN;
  DWORD taken = 0;
  const bool vt = SetConsoleMode(screen_, vt_mode) && GetConsoleMode(screen_, &taken) &&
                  (taken & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
  output_ = ChooseOutput(vt);
  if (output_ == ConsoleOutput::kCells) SetConsoleMode(screen_, screen_mode & ~ENABLE_VIRTUAL_TERMINAL_PROCESSING);

  renderer_.Invalidate();
  shown_cells_.reset();
  shown_cursor_.reset();
  notice_shown_ = false;
  UpdateSize();
}

void ConsoleHost::Restore() {
  if (!saved_) return;
  const SavedConsole saved = *saved_;
  saved_.reset();
  if (screen_ != INVALID_HANDLE_VALUE) {
    if (output_ == ConsoleOutput::kVirtualTerminal) {
      // A console that is gone cannot be reset; there is nothing to report.
      try {
        Write(renderer_.ResetSequence());
      } catch (const ProgramEnd&) {
      }
    }
    SetConsoleActiveScreenBuffer(original_output_);
    CloseHandle(screen_);
    screen_ = INVALID_HANDLE_VALUE;
  }
  SetConsoleMode(input_, saved.input_mode);
  SetConsoleMode(original_output_, saved.output_mode);
  SetConsoleCP(saved.input_code_page);
  SetConsoleOutputCP(saved.output_code_page);
  SetConsoleCursorInfo(original_output_, &saved.cursor);
}

void ConsoleHost::EndForControlEvent() {
  if (const std::optional<EndReason> reason = control_.Reason()) throw EndFromOutside(*reason);
}

void ConsoleHost::ReadInput() {
  std::vector<INPUT_RECORD> records;
  for (;;) {
    DWORD count = 0;
    if (!GetNumberOfConsoleInputEvents(input_, &count)) throw EndFromOutside(EndReason::kHangUp);
    if (count == 0) break;
    const std::size_t had = records.size();
    records.resize(had + count);
    DWORD got = 0;
    if (!ReadConsoleInputW(input_, records.data() + had, count, &got)) throw EndFromOutside(EndReason::kHangUp);
    records.resize(had + got);
    if (got == 0) break;
  }
  // Nothing typed after a Ctrl-C counts.
  if (records.empty() || interrupt_typed_) return;
  const ConsoleInput input =
      decoder_.Decode(records, Now(), COORD{static_cast<SHORT>(window_left_), static_cast<SHORT>(window_top_)});
  if (input.resized) UpdateSize();
  // Keys typed behind the notice act on nothing.
  if (!too_small_) arrived_.insert(arrived_.end(), input.keys.begin(), input.keys.end());
  interrupt_typed_ = input.interrupted;
}

void ConsoleHost::EndForTypedInterrupt(const std::deque<KeyEvent>& queue) {
  if (interrupt_typed_ && arrived_.empty() && queue.empty()) throw EndFromOutside(EndReason::kInterrupt);
}

void ConsoleHost::UpdateSize() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(screen_, &info)) return;
  const int rows = info.srWindow.Bottom - info.srWindow.Top + 1;
  const int columns = info.srWindow.Right - info.srWindow.Left + 1;
  window_top_ = info.srWindow.Top;
  window_left_ = info.srWindow.Left;
  if (rows != rows_ || columns != columns_) {
    rows_ = rows;
    columns_ = columns;
    shown_cells_.reset();
    shown_cursor_.reset();
    notice_shown_ = false;
  }
  renderer_.SetTerminalSize(rows_, columns_);
  const bool was_too_small = too_small_;
  too_small_ = rows_ < kRows || columns_ < kColumns;
  if (too_small_ && !was_too_small) arrived_.clear();
}

void ConsoleHost::Write(std::string_view utf8) {
  if (utf8.empty() || screen_ == INVALID_HANDLE_VALUE) return;
  const std::wstring wide = WideFromUtf8(utf8);
  std::wstring_view rest = wide;
  while (!rest.empty()) {
    DWORD written = 0;
    if (!WriteConsoleW(screen_, rest.data(), static_cast<DWORD>(rest.size()), &written, nullptr) || written == 0) {
      throw EndFromOutside(EndReason::kHangUp);
    }
    rest.remove_prefix(written);
  }
}

void ConsoleHost::Present(const VideoMemory& video, const CursorState& cursor) {
  EndForControlEvent();
  ReadInput();
  if (output_ == ConsoleOutput::kVirtualTerminal) {
    Write(renderer_.Render(video, cursor));
    return;
  }
  if (too_small_) {
    DrawSizeNotice();
    return;
  }
  DrawCells(video);
  PlaceCursor(cursor);
}

void ConsoleHost::DrawCells(const VideoMemory& video) {
  if (notice_shown_) shown_cells_.reset();
  notice_shown_ = false;
  for (const ChangedSpan& span : ChangedSpans(shown_cells_, video)) {
    const int length = span.last_column - span.first_column + 1;
    std::vector<CHAR_INFO> cells(static_cast<std::size_t>(length));
    for (int column = 0; column < length; ++column) {
      cells[static_cast<std::size_t>(column)] =
          ConsoleCellOf(video[static_cast<std::size_t>(span.row * kColumns + span.first_column + column)], kind_);
    }
    SMALL_RECT region{static_cast<SHORT>(window_left_ + span.first_column), static_cast<SHORT>(window_top_ + span.row),
                      static_cast<SHORT>(window_left_ + span.last_column), static_cast<SHORT>(window_top_ + span.row)};
    if (!WriteConsoleOutputW(screen_, cells.data(), COORD{static_cast<SHORT>(length), 1}, COORD{0, 0}, &region)) {
      throw EndFromOutside(EndReason::kHangUp);
    }
  }
  shown_cells_ = video;
}

void ConsoleHost::DrawSizeNotice() {
  if (notice_shown_) return;
  // The whole window blank in the console's grey, the notice from its top left.
  const DWORD cells = static_cast<DWORD>(rows_) * static_cast<DWORD>(columns_);
  DWORD written = 0;
  const COORD origin{static_cast<SHORT>(window_left_), static_cast<SHORT>(window_top_)};
  FillConsoleOutputCharacterW(screen_, L' ', cells, origin, &written);
  FillConsoleOutputAttribute(screen_, kNormalAttribute, cells, origin, &written);
  const std::vector<std::string> lines = TooSmallMessage(columns_, rows_);
  for (std::size_t row = 0; row < lines.size() && static_cast<int>(row) < rows_; ++row) {
    const std::wstring wide = WideFromUtf8(lines[row]);
    WriteConsoleOutputCharacterW(screen_, wide.data(), static_cast<DWORD>(wide.size()),
                                 COORD{origin.X, static_cast<SHORT>(origin.Y + row)}, &written);
  }
  CONSOLE_CURSOR_INFO hidden{1, FALSE};
  SetConsoleCursorInfo(screen_, &hidden);
  shown_cursor_.reset();
  shown_cells_.reset();
  notice_shown_ = true;
}

void ConsoleHost::PlaceCursor(const CursorState& cursor) {
  if (shown_cursor_ == cursor) return;
  SetConsoleCursorPosition(screen_, COORD{static_cast<SHORT>(window_left_ + cursor.column - 1),
                                          static_cast<SHORT>(window_top_ + cursor.row - 1)});
  CONSOLE_CURSOR_INFO info{CursorSizeOf(cursor), cursor.visible ? TRUE : FALSE};
  SetConsoleCursorInfo(screen_, &info);
  shown_cursor_ = cursor;
}

void ConsoleHost::CollectKeys(std::deque<KeyEvent>& queue) {
  EndForControlEvent();
  ReadInput();
  EndForTypedInterrupt(queue);
  queue.insert(queue.end(), arrived_.begin(), arrived_.end());
  arrived_.clear();
}

void ConsoleHost::DiscardPendingKeys() {
  FlushConsoleInputBuffer(input_);
  arrived_.clear();
  // The keys before a typed Ctrl-C are gone: it acts now.
  EndForTypedInterrupt({});
}

MonoTime ConsoleHost::Now() {
  return std::chrono::duration_cast<MonoTime>(std::chrono::steady_clock::now().time_since_epoch());
}

void ConsoleHost::WaitFor(std::optional<MonoTime> deadline, HANDLE also) {
  std::vector<HANDLE> handles{input_, control_.handle()};
  if (also != nullptr) handles.push_back(also);
  if (deadline) {
    // A due time below zero is relative, in 100 ns steps.
    const auto remaining = std::max(MonoTime{0}, *deadline - Now());
    LARGE_INTEGER due{};
    due.QuadPart = -std::max<LONGLONG>(1, static_cast<LONGLONG>(remaining.count() / 100));
    SetWaitableTimer(timer_, &due, 0, nullptr, nullptr, FALSE);
    handles.push_back(timer_);
  }
  WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(), FALSE, INFINITE);
  if (deadline) CancelWaitableTimer(timer_);
}

void ConsoleHost::SleepUntil(std::optional<MonoTime> deadline) {
  EndForControlEvent();
  const bool interrupt_was_typed = interrupt_typed_;
  ReadInput();
  // Keys to take, or a Ctrl-C just typed: the caller acts on them first.
  if (!arrived_.empty() || interrupt_typed_ != interrupt_was_typed) return;
  if (deadline && Now() >= *deadline) return;
  WaitFor(deadline);
  EndForControlEvent();
  ReadInput();
}

WallTime ConsoleHost::GetWallTime() {
  SYSTEMTIME local{};
  GetLocalTime(&local);
  return WallTime{
      local.wYear, local.wMonth, local.wDay, local.wHour, local.wMinute, local.wSecond, local.wMilliseconds / 10};
}

PrintResult ConsoleHost::Print(std::span<const std::string> lines, MonoTime deadline, const PrintKeyHandler& typed) {
  const std::unique_ptr<PrintJob> job = printer_.Start(lines);
  const PrintWaitSteps steps{
      [this] {
        ReadInput();
        EndForTypedInterrupt({});
      },
      [this] { return control_.Reason().has_value(); },
      [this] { EndForControlEvent(); },
      [this] { return Now(); },
      [this](MonoTime until, HANDLE job_done) { WaitFor(until, job_done); },
  };
  return AwaitPrintJob(*job, deadline, typed, arrived_, steps);
}

void ConsoleHost::Sound(std::span<const Tone> tune) {
  // The tones cannot be played on a console: one bell per tune.
  if (!tune.empty()) Write("\a");
}

}  // namespace jotbox
