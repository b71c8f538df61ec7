/*
 * Finds the strace program and turns one of its logs into counts of calls by name. Each log line
 * is split into a time stamp and the start of the call; a line that parses as a call and falls
 * within the span adds one under its name.
 */
#include "system_call_log.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <numeric>
#include <sstream>
#include <stdexcept>

namespace jotbox::bench {

std::string FindStrace() {
  const char* path = std::getenv("PATH");
  std::istringstream folders(path ? path : "/usr/bin:/bin");
  for (std::string folder; std::getline(folders, folder, ':');) {
    const std::string candidate = folder + "/strace";
    // An empty entry of PATH is passed over; joined with "/strace" it would name a file in the
    // root folder.
    if (!folder.empty() && access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

SystemCallCounts CountCallsIn(const std::string& log, std::chrono::system_clock::time_point from,
                              std::chrono::system_clock::time_point to) {
  const auto seconds = [](std::chrono::system_clock::time_point time) {
    return std::chrono::duration<double>(time.time_since_epoch()).count();
  };
  std::ifstream in(log);
  if (!in) throw std::runtime_error("no strace log at " + log);
  SystemCallCounts counts;
  for (std::string line; std::getline(in, line);) {
    // "1767312000.123456 ppoll([...], 2, ...) = 1"; signals ("---") and the
    // end ("+++") are no calls.
    std::istringstream fields(line);
    double entered = 0;
    std::string call;
    if (!(fields >> entered >> call) || call.starts_with("---") || call.starts_with("+++")) continue;
    // The span is half open: a call entered exactly at `to` is left out, so adjoining spans count
    // no call twice.
    if (entered < seconds(from) || entered >= seconds(to)) continue;
    ++counts[call.substr(0, call.find('('))];
  }
  return counts;
}

std::size_t TotalOf(const SystemCallCounts& counts) {
  return std::accumulate(counts.begin(), counts.end(), std::size_t{0},
                         [](std::size_t sum, const auto& entry) { return sum + entry.second; });
}

}  // namespace jotbox::bench
