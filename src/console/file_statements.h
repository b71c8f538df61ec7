// The statements that write and remove note files. Unlike the services they
// are not guarded: the caller ends the program with the message of a failure.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "console/file_services.h"

namespace jotbox {

// Creates the file (never replacing an existing one: O_CREAT|O_EXCL, mode 0666 minus umask), writes the line
// followed by CR LF, syncs and closes it. Returns 0, or the error number of the failure; on any failure after
// the create, the partial file is removed so no broken file is left behind. An existing name gives 58.
std::int16_t CreateFileWithLine(std::string_view name, std::string_view line);

// Deletes the file; returns 0 or the error number (53 when it has gone, 75 for no permission, ...).
std::int16_t DeleteNamedFile(std::string_view name);

struct ListedDeletion {
  std::int16_t error = 0;  // as DeleteNamedFile gives it
  // The file under the name was not the listed one and was not deleted.
  bool kept = false;
  // Where the kept file is: its own name, or, when another file took that
  // name meanwhile, the private name it was moved to.
  std::string kept_as;
};

// Deletes the file only if it is still the listed one (same device and inode,
// the listed size and modification time). The file is first moved to a
// private name in the same folder, looked at there and removed, so that no
// file that takes the name meanwhile can be removed instead; a file that is
// not the listed one is put back, never over a file that took its name.
ListedDeletion DeleteListedFile(std::string_view name, const FileIdentity& listed);

// Renames a file without ever replacing one under the new name: 0, or the
// errno of the failure (EEXIST when the new name is taken).
int RenameWithoutReplacing(const std::string& from, const std::string& to);

// The same by a hard link and the removal of the old name, for a file system
// whose rename cannot refuse to replace.
int RenameByLinking(const std::string& from, const std::string& to);

}  // namespace jotbox
