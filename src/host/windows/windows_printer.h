// Printing to the default printer through the spooler (GetDefaultPrinterW,
// OpenPrinterW, StartDocPrinterW with the TEXT data type, or RAW UTF-8 lines
// where the printer's print processor lacks TEXT). The spooler's
// calls block, so a job runs on a thread of its own; the host waits for it
// beside the console's input, and a job given up is aborted in the spooler.
#pragma once

#include <windows.h>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "console/device/host.h"

namespace jotbox {

// One job under way. It owns its thread's shared state; dropping the job
// does not wait for the thread.
class PrintJob {
 public:
  struct State;
  explicit PrintJob(std::shared_ptr<State> state) : state_(std::move(state)) {}
  // Hands a job over on a thread of its own: the work returns how it ended,
  // and gives the job up once it sees cancelled set.
  static std::unique_ptr<PrintJob> Run(std::function<PrintResult(const std::atomic<bool>& cancelled)> work);
  ~PrintJob();
  PrintJob(const PrintJob&) = delete;
  PrintJob& operator=(const PrintJob&) = delete;

  // Signalled once the spooler has taken the job or refused it.
  HANDLE done() const;
  bool finished() const;
  // How it ended; only once finished.
  PrintResult result() const;
  // Gives the job up: the spooler drops what it was given.
  void Cancel();

 private:
  std::shared_ptr<State> state_;
};

// The text of a job as the spooler takes it: each line in the system's ANSI
// code page (a character it lacks as '?'), CR LF after each.
std::string SpooledText(std::span<const std::string> lines);

// What waiting for a job needs of the console.
struct PrintWaitSteps {
  std::function<void()> read_input;  // adds the keys typed to the arrived ones; throws on Ctrl-C
  std::function<bool()> control_event_came;
  std::function<void()> end_for_control_event;  // throws for the control event that came
  std::function<MonoTime()> now;
  std::function<void(MonoTime deadline, HANDLE job_done)> wait;  // for any of them, or a key
};

// Waits for a job until the spooler has taken it or the deadline has come.
// Keys that arrive meanwhile go to the handler in order; the one it says
// cancels ends the job there, and later keys stay in arrived. A job that is
// timed out, cancelled or left for Ctrl-C or a control event is given up.
PrintResult AwaitPrintJob(PrintJob& job, MonoTime deadline, const PrintKeyHandler& typed, std::deque<KeyEvent>& arrived,
                          const PrintWaitSteps& steps);

class WindowsPrinter {
 public:
  // A printer name to print to instead of the default one; empty for the
  // default.
  explicit WindowsPrinter(std::wstring printer = {}) : printer_(std::move(printer)) {}

  std::unique_ptr<PrintJob> Start(std::span<const std::string> lines) const;

 private:
  std::wstring printer_;
};

}  // namespace jotbox
