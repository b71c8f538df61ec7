// Printing to the default printer through the spooler (GetDefaultPrinterW,
// OpenPrinterW, StartDocPrinterW with the TEXT data type, or RAW UTF-8 lines
// where the printer's print processor lacks TEXT). The spooler's
// calls block, so a job runs on a thread of its own; the host waits for it
// beside the console's input, and a job given up is aborted in the spooler.
#pragma once

#include <windows.h>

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
