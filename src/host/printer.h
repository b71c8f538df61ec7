// The printer: each job goes to one run of the print spooler command (lp),
// started with an argument vector, its standard input the job's lines in UTF-8.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "console/host.h"

namespace jotbox {

// What is watched while the spooler runs, so that the program never waits on
// it blindly: descriptors (the host's signal pipe, the terminal) and a check
// that takes what came on them and says whether the job must end.
struct JobWatch {
  std::vector<int> fds;
  // Called when a descriptor is readable and when the wake-up time has come.
  std::function<bool()> ends_job;
  // How long from now until the check must run even with nothing readable (a
  // lone ESC to be decided); none: only when something is readable.
  std::function<std::optional<std::chrono::milliseconds>()> next_wake;
  // How long the spooler may take over the job (monotonic); none: no limit.
  std::optional<std::chrono::milliseconds> time_limit;
};

class Printer {
 public:
  // The command and its arguments; it is looked up on PATH. At 12 characters
  // an inch a line of 80 fits the printable width of A4 and Letter paper; at
  // the spooler's default of 10 it wraps on A4.
  explicit Printer(std::vector<std::string> command = {"lp", "-s", "-o", "cpi=12"});

  // Prints the lines (code page 437), each followed by a line end, and waits
  // until the spooler has ended. When the watch ends the job or the time
  // limit passes, the spooler and all in its process group are ended, and
  // Print returns once the spooler is gone.
  PrintResult Print(std::span<const std::string> lines, const JobWatch& watch = {}) const;

 private:
  std::vector<std::string> command_;
};

// The text with every control character (C0, DEL, C1 as a code point or as a
// raw byte outside UTF-8) made a blank, fit to be shown in a message.
std::string WithoutControlCharacters(std::string_view text);

}  // namespace jotbox
