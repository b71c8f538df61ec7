// The statements that write and remove note files. Unlike the services they
// are not guarded: the caller ends the program with the message of a failure.
#pragma once

#include <cstdint>
#include <string_view>

namespace jotbox {

// Creates the file (never replacing an existing one: O_CREAT|O_EXCL, mode 0666 minus umask), writes the line
// followed by CR LF, syncs and closes it. Returns 0, or the error number of the failure; on any failure after
// the create, the partial file is removed so no broken file is left behind. An existing name gives 58.
std::int16_t CreateFileWithLine(std::string_view name, std::string_view line);

// Deletes the file; returns 0 or the error number (53 when it has gone, 75 for no permission, ...).
std::int16_t DeleteNamedFile(std::string_view name);

}  // namespace jotbox
