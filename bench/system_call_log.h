// The system calls of a program as strace logs them (strace -ttt -o FILE):
// how many of each the program entered within a span of time.
#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <string>

namespace jotbox::bench {

// Calls by name.
using SystemCallCounts = std::map<std::string, std::size_t>;

// The strace program on PATH; empty when there is none.
std::string FindStrace();

// The calls of the log entered from `from` up to `to`; strace stamps each
// with the time it was entered.
SystemCallCounts CountCallsIn(const std::string& log, std::chrono::system_clock::time_point from,
                              std::chrono::system_clock::time_point to);

// All calls of the counts together.
std::size_t TotalOf(const SystemCallCounts& counts);

}  // namespace jotbox::bench
