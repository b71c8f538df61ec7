// How a failure of the operating system (an errno value) becomes an error of
// this system: for the guarded services a DOS code or a device error, for the
// unguarded statements an error number.
#pragma once

#include "console/files/dos_errors.h"
#include "console/files/error_numbers.h"

namespace jotbox {

// The services' view. Everything that is not an ordinary DOS condition is a
// device error.
ServiceFailure ClassifySystemError(int errno_value);

// Error number of a failed create/write/delete, from errno.
ErrorNumber WriteErrorNumber(int errno_value);

}  // namespace jotbox
