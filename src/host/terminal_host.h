// The host of a real terminal: shows the console on it, feeds its keys, sleeps
// in its one Wait, rings its bell, prints through lp, and leaves the terminal as it
// found it on every way out. Its members are kept by concern: the screen and
// the wait here, the answers to signals with job control, resizes, input and
// the terminal's replies, and the printer's hand-over in files of their own.
//
// Its one loop: wait, read what the wait found ready (the signal pipe, the
// terminal), decode, answer the signals; the console acts on the keys and
// presents. Between two waits nothing is read: the keys handed over are
// those the last wait found.
#pragma once

#include <deque>
#include <optional>
#include <span>
#include <string>

#include "console/device/host.h"
#include "console/device/program_end.h"
#include "host/key_decoder.h"
#include "host/printer.h"
#include "host/program_modes.h"
#include "host/renderer.h"
#include "host/signal_inbox.h"
#include "host/terminal.h"
#include "host/terminal_capabilities.h"
#include "host/terminal_modes.h"
#include "host/wait.h"

namespace jotbox {

class TerminalHost : public Host {
 public:
  TerminalHost(Tty& tty, SignalPipe& signals, TerminalCapabilities capabilities, DisplayKind kind,
               TerminalModes modes = {});
  ~TerminalHost() override;
  TerminalHost(const TerminalHost&) = delete;
  TerminalHost& operator=(const TerminalHost&) = delete;

  // Raw modes, alternate screen, keypad keys, the program's own modes
  // (bracketed paste, mouse reports, keyboard protocol); the next frame
  // repaints all.
  void SetUp();
  // Puts the terminal back as it was; does nothing when it is not set up.
  void Restore();
  // Whom the signal of an end is for: the whole job after a typed interrupt
  // key, as the terminal would have signalled it.
  SignalTarget DeathTarget(EndReason reason) const { return signals_.DeathTarget(reason); }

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
  void Send(std::string_view bytes);
  // Sleeps until the terminal or the signal pipe is ready or the deadline
  // has come, takes in the signals that came and notes whether the terminal
  // has bytes to read; ends the program when the terminal has hung up.
  void WaitForSources(std::optional<MonoTime> deadline);
  // What has come by now, found by a wait of no time, unless the last wait
  // was just now: for what drops all that has come (a flush, a terminal too
  // small), which may follow the last wait by a long while.
  void CatchUp();

  // Signals and job control (terminal_host_signals.cpp).
  // Answers the signals that came: ends the program (throws ProgramEnd) on
  // an interrupt, termination or hang-up; suspends on Ctrl-Z; repaints after
  // a resize or a continue.
  void HandleSignals();
  void Suspend();
  void Resume();

  // Resizes (terminal_host_resize.cpp).
  void UpdateSize();

  // Input (terminal_host_input.cpp).
  void ReadInput();
  // What the terminal sent, when the last wait found it readable (else
  // nothing); none when it has hung up.
  std::optional<std::string> ReadIfReady();
  // Reads and decodes what the terminal sent, and decides a held key whose
  // pause is over; false when the terminal has hung up.
  bool TakeInput();
  // Keeps the keys that arrived. A typed signal character is kept back as
  // its signal, which acts once the program has taken every key typed
  // before it; the keys typed after it wait behind it (after a Ctrl-Z they
  // arrive once the program goes on).
  void Arrive(std::span<const KeyEvent> events);
  // The signal a typed key stands for (Ctrl-C SIGINT, Ctrl-Z SIGTSTP); 0 for none.
  int SignalTypedAs(const KeyEvent& event) const;
  // Gives the typed signal to the signals kept; the keys after it are let
  // through once it is answered.
  void TakeTypedSignal();
  void LetThroughKeysAfterTypedSignal();
  // Answers what the terminal replied to the program's questions.
  void TakeReplies();

  // The printer's hand-over (terminal_host_print.cpp).
  // Gives the keys that arrived to the handler until one cancels (true).
  bool HandOverKeys(const PrintKeyHandler& typed);

  Tty& tty_;
  SignalInbox signals_;
  // What every part sleeps in: the terminal, the signal pipe, the spooler.
  Wait wait_;
  TerminalCapabilities capabilities_;
  DisplayKind kind_;
  ProgramModes modes_;
  Tty::SignalCharacters signal_characters_;
  Renderer renderer_;
  KeyDecoder decoder_;
  Printer printer_;
  std::deque<KeyEvent> arrived_;
  // A typed signal character not answered yet, and the keys typed after it.
  std::optional<int> typed_signal_;
  std::deque<KeyEvent> after_typed_signal_;
  // The last wait found the terminal readable, and it has not been read since.
  bool input_ready_ = false;
  // When a wait last looked at the sources; none before the first.
  std::optional<MonoTime> last_look_;
  bool set_up_ = false;
  // Below 80x25 the screen is hidden behind a notice, and keys are dropped
  // as they are read: none may act on what cannot be seen.
  bool too_small_ = false;
  // A paste was dropped behind the notice: the field says so once the
  // screen is back.
  bool paste_lost_ = false;
};

}  // namespace jotbox
