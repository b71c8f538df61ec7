// The printer: each job goes to one run of the print spooler command (lp),
// started with an argument vector, its standard input the job's lines in UTF-8.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <vector>

namespace jotbox {

// What may end a job before the spooler is done: a descriptor watched while
// the job runs (the host's signal pipe) and, when it is readable, the check
// whether the job must end. The check must take what made it readable.
struct JobInterruption {
  int fd = -1;
  std::function<bool()> ends_job;
};

class Printer {
 public:
  // The command and its arguments; it is looked up on PATH.
  explicit Printer(std::vector<std::string> command = {"lp", "-s"});

  // Prints the lines (code page 437), each followed by a line end. Returns
  // an empty string when the spooler took the job, else the failure in words.
  // An interruption ends the spooler (and what it started) and returns once
  // it is gone.
  std::string Print(std::span<const std::string> lines, const JobInterruption& interruption = {}) const;

 private:
  std::vector<std::string> command_;
};

}  // namespace jotbox
