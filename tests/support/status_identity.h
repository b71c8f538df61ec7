// The identity of a file as the tests read it themselves, straight from the
// system, to hold against what the services and statements report.
#pragma once

#include <sys/stat.h>

#include <stdexcept>
#include <string>

#include "console/files/file_system.h"
#include "host/posix_calls.h"

namespace jotbox::testing {

inline FileIdentity IdentityOfStatus(const struct stat& status) {
  return FileIdentity{static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino),
                      static_cast<std::int64_t>(status.st_size), ModifiedTime(status).tv_sec,
                      static_cast<std::int64_t>(ModifiedTime(status).tv_nsec)};
}

// The identity of the entry under the name, never of what a link leads to.
inline FileIdentity IdentityNow(const std::string& name) {
  struct stat status {};
  if (::lstat(name.c_str(), &status) != 0) throw std::runtime_error("lstat failed");
  return IdentityOfStatus(status);
}

}  // namespace jotbox::testing
