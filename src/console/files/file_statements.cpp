#include "console/files/file_statements.h"

#include <cerrno>
#include <optional>
#include <string>

#include "console/files/errno_mappings.h"
#include "console/files/file_services.h"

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

// The largest file the program can show, and so the largest one that can be
// marked for deletion; its bytes are what the check holds on to.
constexpr std::int64_t kLargestCheckedFile = 65535;

// A name in the same folder that no note and no other instance uses: the
// note's name, the process and a count, too long to be listed as a note.
std::string PrivateNameFor(FileSystem& file_system, const std::string& name, int attempt) {
  return name + "~" + std::to_string(file_system.ProcessNumber()) + "-" + std::to_string(attempt);
}

// The file under the name as it was listed, before anything was moved.
bool IsAsListed(const FileStatus& status, const FileIdentity& listed) {
  return status.kind == EntryKind::kRegularFile && status.identity == listed;
}

// What a check reads of a file: its bytes, none when it is not the file
// expected, or the errno of a failure.
struct FileBytes {
  std::optional<std::string> bytes;
  int error = 0;
};

// Reads the whole regular file under the name, as long as it passes the check
// both before and after the read (a write meanwhile shows in its status).
FileBytes ReadCheckedFile(FileSystem& file_system, const std::string& name, std::int64_t size,
                          const std::function<bool(const FileStatus&)>& is_expected) {
  const FileSystemResult open = file_system.Open(name);
  // A link put in its place is another file.
  if (open.error == ELOOP) return FileBytes{};
  if (open.error != 0) return FileBytes{std::nullopt, open.error};
  const int fd = static_cast<int>(open.value);
  FileBytes result;
  const auto passes = [&] {
    const FileStatusResult found = file_system.StatusOfOpen(fd);
    if (found.error != 0) result.error = found.error;
    return found.error == 0 && found.status.kind == EntryKind::kRegularFile && found.status.identity.size == size &&
           is_expected(found.status);
  };
  if (passes()) {
    // One byte more than the size, so that a file grown meanwhile shows.
    std::string bytes(static_cast<std::size_t>(size) + 1, '\0');
    std::size_t delivered = 0;
    while (delivered < bytes.size()) {
      const FileSystemResult read =
          file_system.Read(fd, reinterpret_cast<std::uint8_t*>(bytes.data()) + delivered, bytes.size() - delivered);
      if (read.error != 0) result.error = read.error;
      if (read.error != 0 || read.value == 0) break;
      delivered += static_cast<std::size_t>(read.value);
    }
    bytes.resize(delivered);
    if (result.error == 0 && delivered == static_cast<std::size_t>(size) && passes()) result.bytes = std::move(bytes);
  }
  file_system.Close(fd);
  return result;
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

// Whether a file moved aside in this folder can always go back without
// replacing one that took its name meanwhile: the folder's file system renames
// without replacing, or links (FAT and exFAT do neither). Tried on an empty
// file of this process's own, which is removed again.
bool TryPuttingBackWithoutReplacing(FileSystem& file_system, const std::string& name) {
  std::string trial;
  int created = EEXIST;
  for (int attempt = 1; created == EEXIST; ++attempt) {
    trial = PrivateNameFor(file_system, name, attempt) + "-trial";
    created = file_system.CreateWithContent(trial, {});
  }
  if (created != 0) return false;
  // A refusal because the second name is taken proves nothing: the system
  // may look the name up before it finds that it cannot refuse.
  const std::string moved = trial + "-moved";
  const bool renamed = file_system.RenameWithoutReplacing(trial, moved) == 0;
  file_system.Remove(renamed ? moved : trial);
  return renamed;
}

// Puts the kept file back under its name; where another file took the name
// meanwhile, under the first spare name that is free. Only when the drive
// fails does it stay under its private name.
ListedDeletion KeepUnderOwnName(FileSystem& file_system, const std::string& name, const std::string& private_name,
                                ErrorNumber error, const SpareNames& spare_names) {
  const bool kept = error == ErrorNumber::kNone;
  int renamed = file_system.RenameWithoutReplacing(private_name, name);
  if (renamed == 0) return ListedDeletion{error, kept, name};
  for (int i = 0; renamed == EEXIST && spare_names; ++i) {
    const std::string spare = spare_names(i);
    if (spare.empty()) break;
    renamed = file_system.RenameWithoutReplacing(private_name, spare);
    if (renamed == 0) return ListedDeletion{error, kept, spare};
  }
  return ListedDeletion{error, kept, private_name};
}

// Where nothing may be moved: the file is looked at once more and removed
// under its own name.
ListedDeletion DeleteInPlace(FileSystem& file_system, const std::string& name, const FileIdentity& listed) {
  const FileStatusResult found = file_system.StatusOf(name);
  if (found.error != 0) return ListedDeletion{WriteErrorNumber(found.error), false, {}};
  if (!IsAsListed(found.status, listed)) return ListedDeletion{ErrorNumber::kNone, true, name};
  if (const int error = file_system.Remove(name); error != 0) {
    return ListedDeletion{WriteErrorNumber(error), false, name};
  }
  return ListedDeletion{};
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

std::optional<std::string> ReadListedFile(FileSystem& file_system, std::string_view name, const FileIdentity& listed) {
  if (!IsUsableName(name) || listed.size > kLargestCheckedFile) return std::nullopt;
  return ReadCheckedFile(file_system, std::string(name), listed.size,
                         [&](const FileStatus& status) { return status.identity == listed; })
      .bytes;
}

ListedDeletion DeleteListedFile(FileSystem& file_system, std::string_view name, const ListedFile& listed_file,
                                const SpareNames& spare_names) {
  return ListedFileDeleter(file_system).Delete(name, listed_file, spare_names);
}

bool ListedFileDeleter::CanPutBackWithoutReplacing(const std::string& name) {
  if (!can_put_back_) can_put_back_ = TryPuttingBackWithoutReplacing(file_system_, name);
  return can_put_back_;
}

ListedDeletion ListedFileDeleter::Delete(std::string_view name, const ListedFile& listed_file,
                                         const SpareNames& spare_names) {
  const FileIdentity& listed = listed_file.identity;
  FileStatusResult found;
  if (const ErrorNumber refusal = RefusalToDelete(file_system_, name, found); refusal != ErrorNumber::kNone) {
    return ListedDeletion{refusal, false, {}};
  }
  const std::string file_name(name);
  const ListedDeletion kept_where_it_is{ErrorNumber::kNone, true, file_name};
  // Already another file, or one larger than any the list lets be marked:
  // kept where it is, with nothing moved.
  if (!IsAsListed(found.status, listed) || listed.size > kLargestCheckedFile) return kept_where_it_is;
  const FileBytes before = ReadCheckedFile(file_system_, file_name, listed.size,
                                           [&](const FileStatus& status) { return status.identity == listed; });
  if (before.error != 0) return ListedDeletion{WriteErrorNumber(before.error), false, {}};
  // Written over in place since it was shown, on a file system that kept its time.
  if (!before.bytes || (listed_file.shown_bytes && before.bytes != listed_file.shown_bytes)) return kept_where_it_is;
  if (!CanPutBackWithoutReplacing(file_name)) return DeleteInPlace(file_system_, file_name, listed);

  std::string private_name;
  if (const int error = MoveToPrivateName(file_system_, file_name, private_name); error != 0) {
    return ListedDeletion{WriteErrorNumber(error), false, {}};
  }
  // The move may have given the file a new time stamp or number; a file made
  // read-only meanwhile is no longer the listed one either.
  const FileBytes moved = ReadCheckedFile(file_system_, private_name, listed.size,
                                          [](const FileStatus& status) { return !IsReadOnlyFile(status); });
  if (moved.error != 0) {
    return KeepUnderOwnName(file_system_, file_name, private_name, WriteErrorNumber(moved.error), spare_names);
  }
  if (moved.bytes != before.bytes) {
    return KeepUnderOwnName(file_system_, file_name, private_name, ErrorNumber::kNone, spare_names);
  }
  if (const int error = file_system_.Remove(private_name); error != 0) {
    return KeepUnderOwnName(file_system_, file_name, private_name, WriteErrorNumber(error), spare_names);
  }
  return ListedDeletion{};
}

}  // namespace jotbox
