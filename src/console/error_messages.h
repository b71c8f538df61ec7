// The fixed messages of the error numbers, and the error number of a failed
// create, write or delete on this host.
#pragma once

#include <cstdint>
#include <string>

namespace jotbox {

// The fixed message of an error number; "Unprintable error" for a number
// without one.
std::string ErrorMessage(std::int16_t number);

// Error number of a failed create/write/delete on this host, from errno.
std::int16_t WriteErrorNumber(int errno_value);

}  // namespace jotbox
