// The name of an errno value, for the names of test cases: the GNU C
// library's own.
#pragma once

#include <cstring>
#include <string>

namespace jotbox::testing {

// "ENOENT"; "None" for 0.
inline std::string ErrnoName(int error) {
  if (error == 0) return "None";
  const char* name = ::strerrorname_np(error);
  return name != nullptr ? name : "Errno" + std::to_string(error);
}

}  // namespace jotbox::testing
