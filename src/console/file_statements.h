// The statements that write and remove note files. Unlike the services they
// are not guarded: the caller ends the program with the message of a failure.
#pragma once

#include <string>
#include <string_view>

#include "console/error_numbers.h"
#include "console/file_system.h"

namespace jotbox {

// Creates the file (never replacing an existing one), writes the line
// followed by CR LF, syncs and closes it. Gives kNone, or the error number of
// the failure; on any failure after the create, the partial file is removed so
// no broken file is left behind. An existing name gives kFileAlreadyExists.
ErrorNumber CreateFileWithLine(FileSystem& file_system, std::string_view name, std::string_view line);

// Deletes the file; gives kNone or the error number (kFileNotFound when it
// has gone, kPathFileAccessError for no permission, ...).
ErrorNumber DeleteNamedFile(FileSystem& file_system, std::string_view name);

struct ListedDeletion {
  ErrorNumber error = ErrorNumber::kNone;  // as DeleteNamedFile gives it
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
ListedDeletion DeleteListedFile(FileSystem& file_system, std::string_view name, const FileIdentity& listed);

}  // namespace jotbox
