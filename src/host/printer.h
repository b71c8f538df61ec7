// The printer: each job goes to one run of the print spooler command (lp),
// started with an argument vector, its standard input the job's lines in UTF-8.
#pragma once

#include <span>
#include <string>
#include <vector>

namespace jotbox {

class Printer {
 public:
  // The command and its arguments; it is looked up on PATH.
  explicit Printer(std::vector<std::string> command = {"lp", "-s"});

  // Prints the lines (code page 437), each followed by a line end. Returns
  // an empty string when the spooler took the job, else the failure in words.
  std::string Print(std::span<const std::string> lines) const;

 private:
  std::vector<std::string> command_;
};

}  // namespace jotbox
