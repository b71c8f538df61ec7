#include "console/file_statements.h"

#include <cerrno>
#include <string>

#include "console/errno_mappings.h"
#include "console/file_services.h"

namespace jotbox {

namespace {

bool IsUsableName(std::string_view name) { return !name.empty() && !HasZeroByte(name); }

// kNone, or the error number that refuses the deletion of the file at once.
// The status looked at is left in found.
ErrorNumber RefusalToDelete(FileSystem& file_system, std::string_view name, FileStatusResult& found) {
  if (!IsUsableName(name)) return ErrorNumber::kBadFileName;
  found = file_system.StatusOf(std::string(name));
  if (found.error != 0) return WriteErrorNumber(found.error);
  // A read-only file is kept: the directory's permissions alone would let it go.
  if (IsReadOnlyFile(found.status)) return WriteErrorNumber(EACCES);
  return ErrorNumber::kNone;
}

// A name in the same folder that no note and no other instance uses: the
// note's name, the process and a count, too long to be listed as a note.
std::string PrivateNameFor(FileSystem& file_system, const std::string& name, int attempt) {
  return name + "~" + std::to_string(file_system.ProcessNumber()) + "-" + std::to_string(attempt);
}

// Moves the file to a private name; 0 or the errno. Whatever stands under the
// name at that moment moves in one step, so that it is what is looked at
// afterwards.
int MoveToPrivateName(FileSystem& file_system, const std::string& name, std::string& private_name) {
  for (int attempt = 1;; ++attempt) {
    private_name = PrivateNameFor(file_system, name, attempt);
    const int error = file_system.MoveToUnusedName(name, private_name);
    if (error != EEXIST) return error;
  }
}

// Puts the kept file back under its name; where another file took the name
// meanwhile, the kept one stays under its private name.
ListedDeletion KeepUnderOwnName(FileSystem& file_system, const std::string& name, const std::string& private_name,
                                ErrorNumber error) {
  const bool put_back = file_system.RenameWithoutReplacing(private_name, name) == 0;
  return ListedDeletion{error, error == ErrorNumber::kNone, put_back ? name : private_name};
}

}  // namespace

ErrorNumber CreateFileWithLine(FileSystem& file_system, std::string_view name, std::string_view line) {
  if (!IsUsableName(name)) return ErrorNumber::kBadFileName;
  std::string content(line);
  content += "\r\n";
  if (const int error = file_system.CreateWithContent(std::string(name), content); error != 0) {
    return WriteErrorNumber(error);
  }
  return ErrorNumber::kNone;
}

ErrorNumber DeleteNamedFile(FileSystem& file_system, std::string_view name) {
  FileStatusResult found;
  if (const ErrorNumber refusal = RefusalToDelete(file_system, name, found); refusal != ErrorNumber::kNone)
    return refusal;
  if (const int error = file_system.Remove(std::string(name)); error != 0) return WriteErrorNumber(error);
  return ErrorNumber::kNone;
}

ListedDeletion DeleteListedFile(FileSystem& file_system, std::string_view name, const FileIdentity& listed) {
  FileStatusResult found;
  if (const ErrorNumber refusal = RefusalToDelete(file_system, name, found); refusal != ErrorNumber::kNone) {
    return ListedDeletion{refusal, false, {}};
  }
  const std::string file_name(name);
  // Already another file: kept where it is, with nothing moved.
  if (found.status.identity != listed) return ListedDeletion{ErrorNumber::kNone, true, file_name};
  std::string private_name;
  if (const int error = MoveToPrivateName(file_system, file_name, private_name); error != 0) {
    return ListedDeletion{WriteErrorNumber(error), false, {}};
  }
  const FileStatusResult moved = file_system.StatusOf(private_name);
  if (moved.error != 0) {
    return KeepUnderOwnName(file_system, file_name, private_name, WriteErrorNumber(moved.error));
  }
  // A file made read-only since the check above is no longer the listed one either.
  if (moved.status.identity != listed || IsReadOnlyFile(moved.status)) {
    return KeepUnderOwnName(file_system, file_name, private_name, ErrorNumber::kNone);
  }
  if (const int error = file_system.Remove(private_name); error != 0) {
    return KeepUnderOwnName(file_system, file_name, private_name, WriteErrorNumber(error));
  }
  return ListedDeletion{};
}

}  // namespace jotbox
