// The in-memory host: scripted keys against a virtual clock that jumps forward
// whenever the program waits, steps of a test run at given virtual times, a
// captured printer and speaker, and screen dumps.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/device/console.h"
#include "console/device/host.h"
#include "console/device/program_end.h"

namespace jotbox::testing {

// Thrown when the program waits for a key that the script will never give.
struct ScriptExhausted : std::runtime_error {
  ScriptExhausted() : std::runtime_error("the key script is exhausted") {}
};

class TestHost : public Host {
 public:
  explicit TestHost(DisplayKind kind = DisplayKind::kColour) : kind_(kind) {}

  // Keys typed now (they arrive at the current virtual time).
  void Type(KeyEvent event) { AddKeyAt(now_, event); }
  void Type(std::string_view characters);                        // each byte a character key
  void TypeKeys(std::initializer_list<std::int16_t> key_codes);  // key codes, extended negative
  // A text pasted now: each byte a pasted character, a newline the line break.
  void Paste(std::string_view text) { PasteAt(now_, text); }
  void PasteAt(MonoTime when, std::string_view text);
  // A key that arrives at a given virtual time.
  void AddKeyAt(MonoTime when, KeyEvent event);

  // A step of the test (change the directory, look at or scribble on the
  // screen) run at the first wait after which the virtual clock has reached
  // the time, before the keys of that time are collected. Steps do not wake
  // the program: one due after the last key never runs.
  void At(MonoTime when, std::function<void()> step);

  // The program ends from outside (a signal, the terminal gone) once the
  // virtual clock reaches the time: the next host call throws the end.
  void EndAt(MonoTime when, EndReason reason) { end_ = ScheduledEnd{when, reason}; }

  void SetWallTime(WallTime time) { wall_time_ = time; }
  void FailPrinter(std::string reason) { printer_failure_ = std::move(reason); }
  // Each job takes the spooler this long of virtual time; scripted keys that
  // come meanwhile are typed during the job.
  void SetPrintDuration(MonoTime duration) { print_duration_ = duration; }

  // What the program did.
  const std::vector<std::vector<std::string>>& print_jobs() const { return print_jobs_; }
  // Jobs that were started but cancelled or timed out.
  int unfinished_jobs() const { return unfinished_jobs_; }
  // What was presented when the last job was started.
  const VideoMemory& presented_at_print() const { return presented_at_print_; }
  const std::vector<std::vector<Tone>>& tunes() const { return tunes_; }
  int present_count() const { return present_count_; }
  int sleep_count() const { return sleep_count_; }
  const VideoMemory& presented() const { return presented_; }
  std::size_t keys_pending() const { return scripted_.size(); }

  // Host
  DisplayKind GetDisplayKind() override { return kind_; }
  void Present(const VideoMemory& video, const CursorState& cursor) override;
  void CollectKeys(std::deque<KeyEvent>& queue) override;
  void DiscardPendingKeys() override;
  MonoTime Now() override { return now_; }
  void SleepUntil(std::optional<MonoTime> deadline) override;
  WallTime GetWallTime() override { return wall_time_; }
  PrintResult Print(std::span<const std::string> lines, MonoTime deadline, const PrintKeyHandler& typed) override;
  void Sound(std::span<const Tone> tune) override { tunes_.emplace_back(tune.begin(), tune.end()); }

 private:
  struct ScriptedKey {
    MonoTime when;
    KeyEvent event;
  };
  struct ScheduledEnd {
    MonoTime when;
    EndReason reason;
  };
  struct ScheduledStep {
    MonoTime when;
    std::function<void()> step;
  };
  void RunDueSteps();
  // Throws the scheduled end once its time has come; it comes only once.
  void EndIfDue();
  std::optional<ScheduledEnd> end_;
  DisplayKind kind_;
  MonoTime now_{std::chrono::seconds(1)};
  std::deque<ScriptedKey> scripted_;
  std::vector<ScheduledStep> steps_;
  WallTime wall_time_{2026, 12, 21, 16, 32, 5, 20};
  std::string printer_failure_;
  MonoTime print_duration_{};
  std::vector<std::vector<std::string>> print_jobs_;
  int unfinished_jobs_ = 0;
  VideoMemory presented_at_print_{};
  std::vector<std::vector<Tone>> tunes_;
  VideoMemory presented_{};
  CursorState presented_cursor_{};
  int present_count_ = 0;
  int sleep_count_ = 0;
};

// A test host that also keeps every presented screen and cursor, in order.
class RecordingHost : public TestHost {
 public:
  using TestHost::TestHost;
  void Present(const VideoMemory& video, const CursorState& cursor) override;

  std::vector<VideoMemory> frames;
  std::vector<CursorState> cursors;
};

// The key of a key code as the tests write them: a character code, or an
// extended key as the negative of its scan code.
KeyEvent KeyFromCode(std::int16_t code);

// The keys of one character that comes as its nearest form ("EUR" for €),
// typed or pasted, each saying how many of it follow.
std::vector<KeyEvent> NearestFormKeys(std::string_view codes, KeyKind kind = KeyKind::kTyped);

// One cell of a screen, row and column 1-based.
const Cell& CellAt(const VideoMemory& video, int row, int column);
Cell& CellAt(VideoMemory& video, int row, int column);

// The 25 rows as UTF-8 text, each code page 437 character as its glyph.
std::vector<std::string> ScreenText(const VideoMemory& video);
// One row as UTF-8 (1-based), or part of it.
std::string RowText(const VideoMemory& video, int row, int first_column = 1, int last_column = 80);
// The 25 rows of attributes, each cell as two hex digits.
std::vector<std::string> ScreenAttributes(const VideoMemory& video);
// Text rows, a blank line, then attribute rows: the golden dump format.
std::string ScreenDump(const VideoMemory& video);
// Whether JOTBOX_UPDATE_GOLDEN=1 asks for the golden files to be rewritten.
bool GoldenUpdateRequested();
// Compares a dump with tests/golden/<name>; writes it there instead when
// JOTBOX_UPDATE_GOLDEN=1. Returns an empty string when equal.
std::string CompareWithGolden(const std::string& dump, const std::string& name);

}  // namespace jotbox::testing
