// The printer: each job goes to one run of the print spooler command (lp),
// started with an argument vector, its standard input the job's lines in UTF-8.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "console/device/host.h"
#include "host/wait.h"

namespace jotbox {

// What the program looks at while the spooler runs, so that it never waits
// on it blindly. The caller watches its own descriptors (the signal pipe, the
// terminal) in the wait the job sleeps in; the check takes what came on them.
struct JobWatch {
  // Called when one of the caller's watches is ready and when the wake-up
  // time has come: true ends the job.
  std::function<bool()> ends_job;
  // When the check must run even with nothing ready (a lone ESC to be
  // decided); none: only when something is ready.
  std::function<std::optional<MonoTime>()> next_wake;
  // When the spooler must be done with the job (monotonic); none: no limit.
  std::optional<MonoTime> deadline;
};

class Printer {
 public:
  // The command and its arguments; it is looked up on PATH. At 12 characters
  // an inch a line of 80 fits the printable width of A4 and Letter paper; at
  // the spooler's default of 10 it wraps on A4.
  explicit Printer(std::vector<std::string> command = {"lp", "-s", "-o", "cpi=12"});

  // Prints the lines (code page 437), each followed by a line end, and sleeps
  // in the wait until the spooler has ended. When the watch ends the job or
  // its deadline passes, the spooler and all in its process group are ended,
  // and Print returns once the spooler is gone.
  PrintResult Print(std::span<const std::string> lines, Wait& wait, const JobWatch& watch) const;
  // The same with nothing else to watch and no limit.
  PrintResult Print(std::span<const std::string> lines) const;

 private:
  std::vector<std::string> command_;
};

// The text with every control character (C0, DEL, C1 as a code point or as a
// raw byte outside UTF-8) made a blank, fit to be shown in a message.
std::string WithoutControlCharacters(std::string_view text);

}  // namespace jotbox
