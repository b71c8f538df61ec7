// The host of a real terminal: shows the console on it, feeds its keys, sleeps
// in its one Wait, rings its bell, prints through lp, and leaves the terminal as it
// found it on every way out.
#pragma once

#include <deque>
#include <functional>
#include <span>
#include <vector>

#include "console/device/host.h"
#include "console/device/program_end.h"
#include "host/key_decoder.h"
#include "host/printer.h"
#include "host/renderer.h"
#include "host/terminal.h"
#include "host/terminal_capabilities.h"
#include "host/terminal_modes.h"
#include "host/wait.h"

namespace jotbox {

// Sets the terminal up, runs the program with the terminal host, restores the
// terminal on every way out and returns the exit status: 0 when the program
// returns, ProgramEnd::exit_status (its message printed on stderr after the
// restore), 1 (with what and why) when the terminal or the signal pipe
// cannot be set up, 131 on SIGQUIT, 2 (with the message) for an uncaught
// std::exception. On SIGINT, SIGTERM and SIGHUP it does not return: once the
// terminal is restored the process dies by the same signal (its whole job, as
// the terminal would have signalled it, after a typed interrupt key).
// The modes say whether the mouse is reported.
int RunInTerminal(const std::function<void(Host&)>& program, TerminalModes modes = {});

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
  SignalTarget DeathTarget(EndReason reason) const {
    return reason == EndReason::kInterrupt && interrupt_typed_ ? SignalTarget::kWholeJob : SignalTarget::kThisProcess;
  }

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
  // Answers the signals that came: ends the program (throws ProgramEnd) on
  // an interrupt, termination or hang-up; suspends on Ctrl-Z; repaints after
  // a resize or a continue.
  void HandleSignals();
  // Takes the signals that came and keeps them for HandleSignals; true when
  // one of them ends the program.
  bool DeferSignals();
  // Throws the end that a kept-back signal asks for, if any.
  void EndForDeferredSignal();
  // Returns once the process is in the foreground of its terminal, without
  // touching the terminal; ends the program when a signal asks for it.
  void WaitForForeground();
  // The signals kept back and those that came since, in order.
  std::vector<int> TakeSignals();
  void Suspend();
  void Resume();
  void UpdateSize();
  void ReadInput();
  // Reads and decodes what the terminal sent; false when it has hung up.
  bool TakeInput();
  // Keeps the keys that arrived; a typed signal character is kept back as
  // its signal instead, and what came after it is dropped, as the
  // terminal's line discipline would have flushed it.
  void Arrive(std::span<const KeyEvent> events);
  // Turns the keyboard protocol on once the terminal has said it speaks it:
  // its flags came before its device attributes.
  void TakeReplies();
  // The signal a typed key stands for (Ctrl-C SIGINT, Ctrl-Z SIGTSTP); 0 for none.
  int SignalTypedAs(const KeyEvent& event) const;
  // Gives the keys that arrived to the handler until one cancels (true).
  bool HandOverKeys(const PrintKeyHandler& typed);
  void Send(std::string_view bytes);

  Tty& tty_;
  SignalPipe& signals_;
  // What every part sleeps in: the terminal, the signal pipe, the spooler.
  Wait wait_;
  TerminalCapabilities capabilities_;
  DisplayKind kind_;
  TerminalModes modes_;
  Tty::SignalCharacters signal_characters_;
  Renderer renderer_;
  KeyDecoder decoder_;
  Printer printer_;
  std::deque<KeyEvent> arrived_;
  std::vector<int> deferred_signals_;
  bool set_up_ = false;
  // Where the question whether the terminal speaks the keyboard protocol
  // stands: asked at the first set-up, answered by its replies.
  enum class KeyboardQuestion { kNotAsked, kAsked, kAnswered } keyboard_question_ = KeyboardQuestion::kNotAsked;
  // The terminal holds the keyboard mode the program pushed.
  bool keyboard_pushed_ = false;
  // Below 80x25 the screen is hidden behind a notice, and keys are dropped
  // as they are read: none may act on what cannot be seen.
  bool too_small_ = false;
  // The terminal's interrupt or suspend key was typed: its signal is for
  // the whole job, which the terminal no longer signals itself.
  bool interrupt_typed_ = false;
  bool suspend_typed_ = false;
};

}  // namespace jotbox
