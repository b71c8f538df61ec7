// The statements that write and remove note files. Unlike the services they
// are not guarded: the caller ends the program with the message of a failure.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/files/error_numbers.h"
#include "console/files/file_system.h"

namespace jotbox {

// Creates the file (never replacing an existing one), writes the line
// followed by CR LF, syncs and closes it. Gives kNone, or the error number of
// the failure; on any failure after the create, the partial file is removed so
// no broken file is left behind. An existing name gives kFileAlreadyExists.
// left_behind, when given, says whether a partial file stays all the same
// (the drive failed before it could be removed).
ErrorNumber CreateFileWithLine(FileSystem& file_system, std::string_view name, std::string_view line,
                               bool* left_behind = nullptr);

// Deletes the file; gives kNone or the error number (kFileNotFound when it
// has gone, kPathFileAccessError for no permission, ...). Not reached: the
// browser deletes a note only as listed, with ListedFileDeleter.
ErrorNumber DeleteNamedFile(FileSystem& file_system, std::string_view name);

// The program's private names, all of one pattern: a listed name, "~", the
// process number, "-" and a count, then, for a file of the program's own
// making that never was a note, "-" and what it is for. No listing shows
// one: what follows the last dot is never the note's extension. A name a
// save claims is the note's name and "~claim", a folder.
enum class PrivateUse {
  kMovedAside,  // a note moved aside to be checked before it is deleted
  kNewNote,     // a note being written before it gets its name: "-new"
  kTrial,       // the empty file the folder's renaming is tried on: "-trial"
  kTrialMoved,  // the same, renamed: "-trial-moved"
};
std::string PrivateName(std::string_view name, std::int64_t process, int count, PrivateUse use);

struct PrivateNameParts {
  std::string name;
  std::int64_t process = 0;
  PrivateUse use = PrivateUse::kMovedAside;
};
// The parts of a private name; none for any other name.
std::optional<PrivateNameParts> ReadPrivateName(std::string_view private_name);

// How long a file of the program's own making on a shared drive must have
// been left alone before it counts as left by a run that ended: a save takes
// seconds, even on a slow network drive.
constexpr std::time_t kLeftoverAge = std::time_t{5} * 60;

// Removes the files of the program's own making (new notes not yet named,
// trial files) that runs which ended without finishing left in the folder:
// only those whose process no longer runs, and on a shared drive, where the
// process may be another machine's, only those older than kLeftoverAge;
// and claims older than that, whose process no name tells. A note moved
// aside is never removed. Failures are ignored: the files are
// listed by no one and are tried again by the next run.
void RemoveWhatEndedRunsLeft(FileSystem& file_system);

// The folder that claims a note's name while the note is created there,
// where a create alone may not refuse a name that another mount of the
// drive takes at the same moment (smbnetfs).
std::string ClaimFolderName(std::string_view name);

// Claims the name: kNone, kFileAlreadyExists when another save holds it, or
// the error of a drive that cannot make the folder (then nothing is claimed).
ErrorNumber ClaimName(FileSystem& file_system, std::string_view name);
// Removes the claim: true when it is gone (or never stood).
bool ReleaseName(FileSystem& file_system, std::string_view name);

// What trying the folder's renaming found, and the private files it could
// not remove again (a drive failing meanwhile).
struct RenamingTrial {
  bool can_rename_without_replacing = false;
  std::vector<std::string> left_behind;
};

// Whether a file in this folder can be given a name without ever replacing a
// file that has it: the folder's file system renames without replacing, or
// links (FAT and exFAT do neither). Tried on an empty file of this process's
// own, named after the given name, which is removed again.
RenamingTrial TryRenamingWithoutReplacing(FileSystem& file_system, std::string_view name);

// A line (followed by CR LF) written whole to a private name, as a new note
// is before it gets its name.
struct PrivateCopy {
  ErrorNumber error = ErrorNumber::kNone;
  std::string private_name;  // the name written under; empty when nothing was written
  bool left_behind = false;  // after a failure: a partial file that could not be removed stays
};
PrivateCopy WritePrivateCopy(FileSystem& file_system, std::string_view name, std::string_view line);

struct Naming {
  ErrorNumber error = ErrorNumber::kNone;  // kFileAlreadyExists: the name is taken
  // The private name still stands: the naming failed, or the file got its
  // name and the private one could not be removed after it.
  bool private_name_left = true;
};
// Gives the privately written file the name, never replacing a file that has
// it. After any failure but a taken name the private file is removed again.
Naming GiveName(FileSystem& file_system, const std::string& private_name, const std::string& name);

// Removes a private file: true when it is gone.
bool RemovePrivateFile(FileSystem& file_system, const std::string& private_name);

struct ListedDeletion {
  ErrorNumber error = ErrorNumber::kNone;  // as DeleteNamedFile gives it
  // The file under the name was not the listed one and was not deleted.
  bool kept = false;
  // Where the kept file, or the one that could not be deleted, is now: its
  // own name; a spare name, when another file took its own meanwhile; or, only
  // when the drive fails while it is moved, the private name it was moved to.
  // Empty when nothing was moved and nothing is kept.
  std::string kept_as;
  // Trial files that a drive failing meanwhile kept from being removed.
  std::vector<std::string> left_behind;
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
  bool CanPutBackWithoutReplacing(const std::string& name, std::vector<std::string>& left_behind);

  FileSystem& file_system_;
  bool can_put_back_ = false;
};

}  // namespace jotbox
