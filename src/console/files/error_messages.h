// The fixed messages of the error numbers.
#pragma once

#include <cstdint>
#include <string>

#include "console/files/error_numbers.h"

namespace jotbox {

// The fixed message of an error number; "Unprintable error" for a number
// without one.
std::string ErrorMessage(ErrorNumber number);

// The same for a number as the error state holds it.
inline std::string ErrorMessage(std::int16_t number) { return ErrorMessage(static_cast<ErrorNumber>(number)); }

}  // namespace jotbox
