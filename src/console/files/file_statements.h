// The statements that write and remove note files. Unlike the services they
// are not guarded: the caller ends the program with the message of a failure.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "console/files/error_numbers.h"
#include "console/files/file_system.h"

namespace jotbox {

// Creates the file (never replacing an existing one), writes the line
// followed by CR LF, syncs and closes it. Gives kNone, or the error number of
// the failure; on any failure after the create, the partial file is removed so
// no broken file is left behind. An existing name gives kFileAlreadyExists.
ErrorNumber CreateFileWithLine(FileSystem& file_system, std::string_view name, std::string_view line);

// Deletes the file; gives kNone or the error number (kFileNotFound when it
// has gone, kPathFileAccessError for no permission, ...). Not reached: the
// browser deletes a note only as listed, with ListedFileDeleter.
ErrorNumber DeleteNamedFile(FileSystem& file_system, std::string_view name);

struct ListedDeletion {
  ErrorNumber error = ErrorNumber::kNone;  // as DeleteNamedFile gives it
  // The file under the name was not the listed one and was not deleted.
  bool kept = false;
  // Where the kept file, or the one that could not be deleted, is now: its
  // own name; a spare name, when another file took its own meanwhile; or, only
  // when the drive fails while it is moved, the private name it was moved to.
  // Empty when nothing was moved and nothing is kept.
  std::string kept_as;
};

// The i-th name (from 0) under which a file that cannot go back under its own
// name is kept instead; empty when there is none left to try.
using SpareNames = std::function<std::string(int)>;

// The bytes of the file under the name while it still has the listed
// identity; none when it has not, is larger than any note that can be shown,
// or cannot be read.
std::optional<std::string> ReadListedFile(FileSystem& file_system, std::string_view name, const FileIdentity& listed);

// What was listed of a file marked for deletion: its identity, and the bytes
// it held when it was shown, where they are known.
struct ListedFile {
  FileIdentity identity;
  std::optional<std::string> shown_bytes;
};

// Deletes the file only if it is still the listed one. The check rests on
// what every file system keeps: before anything is moved, the file must have
// the listed identity (file, size and modification time) and hold the bytes
// that were shown, for a file system that keeps a note's time when it is
// written over (fusefat); after a move, it must still hold those bytes,
// whatever time stamp or file number the move gave it. Where the folder's
// file system can rename without replacing (or link), the file is moved to a
// private name in the same folder, checked there and removed, so that a file
// that takes the name meanwhile is never removed instead; one that is not the
// listed file goes back under its name, or under a spare name when another
// file took it, never over that file. Where it cannot (FAT, exFAT), nothing
// is moved: the file is checked and removed under its own name.
ListedDeletion DeleteListedFile(FileSystem& file_system, std::string_view name, const ListedFile& listed_file,
                                const SpareNames& spare_names = {});

// Deletes listed files of one folder in turn as DeleteListedFile does. Whether
// the folder can take a file back without replacing is tried once; only a
// "no", which may come of a full or briefly failing drive, is tried again.
class ListedFileDeleter {
 public:
  explicit ListedFileDeleter(FileSystem& file_system) : file_system_(file_system) {}
  ListedDeletion Delete(std::string_view name, const ListedFile& listed_file, const SpareNames& spare_names = {});

 private:
  bool CanPutBackWithoutReplacing(const std::string& name);

  FileSystem& file_system_;
  bool can_put_back_ = false;
};

}  // namespace jotbox
