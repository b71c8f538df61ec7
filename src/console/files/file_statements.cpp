#include "console/files/file_statements.h"

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>

#include "console/files/dir_search.h"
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

constexpr std::string_view kNewNoteEnding = "-new";
constexpr std::string_view kClaimEnding = "~claim";

bool IsClaimFolderName(std::string_view name) {
  return name.ends_with(kClaimEnding) &&
         MatchesSpecification("*.jbx", name.substr(0, name.size() - kClaimEnding.size()));
}
constexpr std::string_view kTrialEnding = "-trial";
constexpr std::string_view kTrialMovedEnding = "-trial-moved";

std::string_view EndingOf(PrivateUse use) {
  switch (use) {
    case PrivateUse::kMovedAside: return {};
    case PrivateUse::kNewNote: return kNewNoteEnding;
    case PrivateUse::kTrial: return kTrialEnding;
    case PrivateUse::kTrialMoved: return kTrialMovedEnding;
  }
  return {};
}

// Private names tried before giving up: each taken one is another run's of
// the same process number, or a drive that calls every name taken.
constexpr int kPrivateNameAttempts = 1000;

// A name in the same folder that no note and no other instance uses.
std::string PrivateNameFor(FileSystem& file_system, const std::string& name, int attempt,
                           PrivateUse use = PrivateUse::kMovedAside) {
  return PrivateName(name, file_system.ProcessNumber(), attempt, use);
}

// The digits at the start of text as a number, none when there are none or
// too many.
std::optional<std::int64_t> LeadingNumber(std::string_view& text) {
  std::size_t digits = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
  if (digits == 0 || digits > 18) return std::nullopt;
  std::int64_t number = 0;
  for (const char digit : text.substr(0, digits)) number = number * 10 + (digit - '0');
  text.remove_prefix(digits);
  return number;
}

// A file of the program's own making that a run which ended left: its
// process is gone and, on a shared drive, it has been left alone long enough.
bool IsLeftByAnEndedRun(FileSystem& file_system, const PrivateNameParts& parts, const FileStatus& status, bool shared) {
  if (parts.use == PrivateUse::kMovedAside || status.kind != EntryKind::kRegularFile) return false;
  if (parts.process == file_system.ProcessNumber() || file_system.IsProcessRunning(parts.process)) return false;
  return !shared || file_system.CurrentTime() - status.identity.modified >= kLeftoverAge;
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
  int error = EEXIST;
  for (int attempt = 1; error == EEXIST && attempt <= kPrivateNameAttempts; ++attempt) {
    private_name = PrivateNameFor(file_system, name, attempt);
    error = file_system.MoveToUnusedName(name, private_name);
  }
  return error;
}

// Puts the kept file back under its name; where another file took the name
// meanwhile, under the first spare name that is free. Only when the drive
// fails does it stay under its private name.
ListedDeletion KeepUnderOwnName(FileSystem& file_system, const std::string& name, const std::string& private_name,
                                ErrorNumber error, const SpareNames& spare_names) {
  const bool kept = error == ErrorNumber::kNone;
  int renamed = file_system.RenameWithoutReplacing(private_name, name);
  if (renamed == 0) return ListedDeletion{error, kept, name, {}};
  for (int attempt = 0; renamed == EEXIST && spare_names; ++attempt) {
    const std::string spare = spare_names(attempt);
    if (spare.empty()) break;
    renamed = file_system.RenameWithoutReplacing(private_name, spare);
    if (renamed == 0) return ListedDeletion{error, kept, spare, {}};
  }
  return ListedDeletion{error, kept, private_name, {}};
}

// Where nothing may be moved: the file is looked at once more and removed
// under its own name.
ListedDeletion DeleteInPlace(FileSystem& file_system, const std::string& name, const FileIdentity& listed) {
  const FileStatusResult found = file_system.StatusOf(name);
  if (found.error != 0) return ListedDeletion{WriteErrorNumber(found.error), false, {}, {}};
  if (!IsAsListed(found.status, listed)) return ListedDeletion{ErrorNumber::kNone, true, name, {}};
  if (const int error = file_system.Remove(name); error != 0) {
    return ListedDeletion{WriteErrorNumber(error), false, name, {}};
  }
  return ListedDeletion{};
}

}  // namespace

ErrorNumber CreateFileWithLine(FileSystem& file_system, std::string_view name, std::string_view line,
                               bool* left_behind) {
  if (left_behind != nullptr) *left_behind = false;
  if (!IsUsableName(name)) return ErrorNumber::kBadFileName;
  std::string content(line);
  content += "\r\n";
  const CreateOutcome created = file_system.CreateWithContent(std::string(name), content);
  if (left_behind != nullptr) *left_behind = created.left_behind;
  return created.error == 0 ? ErrorNumber::kNone : WriteErrorNumber(created.error);
}

std::string PrivateName(std::string_view name, std::int64_t process, int count, PrivateUse use) {
  return std::string(name) + "~" + std::to_string(process) + "-" + std::to_string(count) + std::string(EndingOf(use));
}

std::optional<PrivateNameParts> ReadPrivateName(std::string_view private_name) {
  const std::size_t tilde = private_name.rfind('~');
  if (tilde == std::string_view::npos || tilde == 0) return std::nullopt;
  PrivateNameParts parts;
  parts.name = std::string(private_name.substr(0, tilde));
  // Only note files are given private names.
  if (!MatchesSpecification("*.jbx", parts.name)) return std::nullopt;
  std::string_view rest = private_name.substr(tilde + 1);
  const std::optional<std::int64_t> process = LeadingNumber(rest);
  if (!process || !rest.starts_with('-')) return std::nullopt;
  rest.remove_prefix(1);
  if (!LeadingNumber(rest)) return std::nullopt;
  parts.process = *process;
  for (const PrivateUse use :
       {PrivateUse::kMovedAside, PrivateUse::kNewNote, PrivateUse::kTrial, PrivateUse::kTrialMoved}) {
    if (rest == EndingOf(use)) {
      parts.use = use;
      return parts;
    }
  }
  return std::nullopt;
}

void RemoveWhatEndedRunsLeft(FileSystem& file_system) {
  const FolderListing listing = file_system.ListFolder(".", [](std::string_view name) {
    return ReadPrivateName(name).has_value() || IsClaimFolderName(name);
  });
  if (listing.entries.empty()) return;
  const bool shared = file_system.IsSharedFolder(".");
  for (const FolderEntry& entry : listing.entries) {
    if (IsClaimFolderName(entry.name)) {
      // A claim lasts as long as one create: only a run that ended leaves
      // one standing, and only an empty folder goes.
      if (entry.status.kind == EntryKind::kDirectory &&
          file_system.CurrentTime() - entry.status.identity.modified >= kLeftoverAge) {
        file_system.RemoveFolder(entry.name);
      }
    } else if (IsLeftByAnEndedRun(file_system, *ReadPrivateName(entry.name), entry.status, shared)) {
      file_system.Remove(entry.name);
    }
  }
}

std::string ClaimFolderName(std::string_view name) { return std::string(name) + std::string(kClaimEnding); }

ErrorNumber ClaimName(FileSystem& file_system, std::string_view name) {
  if (!IsUsableName(name)) return ErrorNumber::kBadFileName;
  const int error = file_system.CreateFolder(ClaimFolderName(name));
  return error == 0 ? ErrorNumber::kNone : WriteErrorNumber(error);
}

bool ReleaseName(FileSystem& file_system, std::string_view name) {
  const int error = file_system.RemoveFolder(ClaimFolderName(name));
  return error == 0 || error == ENOENT;
}

RenamingTrial TryRenamingWithoutReplacing(FileSystem& file_system, std::string_view name) {
  RenamingTrial result;
  std::string trial;
  CreateOutcome created{EEXIST, false};
  for (int attempt = 1; created.error == EEXIST && attempt <= kPrivateNameAttempts; ++attempt) {
    trial = PrivateNameFor(file_system, std::string(name), attempt, PrivateUse::kTrial);
    created = file_system.CreateWithContent(trial, {});
  }
  if (created.left_behind) result.left_behind.push_back(trial);
  if (created.error != 0) return result;
  // A refusal because the second name is taken proves nothing: the system
  // may look the name up before it finds that it cannot refuse.
  const std::string moved = trial.substr(0, trial.size() - kTrialEnding.size()) + std::string(kTrialMovedEnding);
  const int renamed = file_system.RenameWithoutReplacing(trial, moved);
  result.can_rename_without_replacing = renamed == 0;
  // A rename done by linking may have got as far as the second name.
  if (renamed != 0 && !RemovePrivateFile(file_system, moved)) result.left_behind.push_back(moved);
  const std::string& last = renamed == 0 ? moved : trial;
  if (!RemovePrivateFile(file_system, last)) result.left_behind.push_back(last);
  std::sort(result.left_behind.begin(), result.left_behind.end());
  return result;
}

PrivateCopy WritePrivateCopy(FileSystem& file_system, std::string_view name, std::string_view line) {
  PrivateCopy copy;
  ErrorNumber error = ErrorNumber::kFileAlreadyExists;
  for (int attempt = 1; error == ErrorNumber::kFileAlreadyExists && attempt <= kPrivateNameAttempts; ++attempt) {
    copy.private_name = PrivateNameFor(file_system, std::string(name), attempt, PrivateUse::kNewNote);
    error = CreateFileWithLine(file_system, copy.private_name, line, &copy.left_behind);
  }
  copy.error = error;
  if (error != ErrorNumber::kNone && !copy.left_behind) copy.private_name.clear();
  return copy;
}

Naming GiveName(FileSystem& file_system, const std::string& private_name, const std::string& name) {
  if (!IsUsableName(name)) return Naming{ErrorNumber::kBadFileName, true};
  const int renamed = file_system.RenameWithoutReplacing(private_name, name);
  if (renamed == 0) return Naming{ErrorNumber::kNone, false};
  if (renamed == EEXIST) return Naming{ErrorNumber::kFileAlreadyExists, true};
  // A rename done by linking that could not remove the old name: the file
  // has its name all the same.
  const FileStatusResult named = file_system.StatusOf(name);
  const FileStatusResult written = file_system.StatusOf(private_name);
  if (named.error == 0 && written.error == 0 && named.status.identity == written.status.identity) {
    return Naming{ErrorNumber::kNone, !RemovePrivateFile(file_system, private_name)};
  }
  return Naming{WriteErrorNumber(renamed), !RemovePrivateFile(file_system, private_name)};
}

bool RemovePrivateFile(FileSystem& file_system, const std::string& private_name) {
  const int error = file_system.Remove(private_name);
  return error == 0 || error == ENOENT;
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

bool ListedFileDeleter::CanPutBackWithoutReplacing(const std::string& name, std::vector<std::string>& left_behind) {
  if (!can_put_back_) {
    RenamingTrial trial = TryRenamingWithoutReplacing(file_system_, name);
    can_put_back_ = trial.can_rename_without_replacing;
    left_behind = std::move(trial.left_behind);
  }
  return can_put_back_;
}

ListedDeletion ListedFileDeleter::Delete(std::string_view name, const ListedFile& listed_file,
                                         const SpareNames& spare_names) {
  const FileIdentity& listed = listed_file.identity;
  FileStatusResult found;
  if (const ErrorNumber refusal = RefusalToDelete(file_system_, name, found); refusal != ErrorNumber::kNone) {
    return ListedDeletion{refusal, false, {}, {}};
  }
  const std::string file_name(name);
  ListedDeletion kept_where_it_is{ErrorNumber::kNone, true, file_name, {}};
  // Already another file, or one larger than any the list lets be marked:
  // kept where it is, with nothing moved.
  if (!IsAsListed(found.status, listed) || listed.size > kLargestCheckedFile) return kept_where_it_is;
  const FileBytes before = ReadCheckedFile(file_system_, file_name, listed.size,
                                           [&](const FileStatus& status) { return status.identity == listed; });
  if (before.error != 0) return ListedDeletion{WriteErrorNumber(before.error), false, {}, {}};
  // Written over in place since it was shown, on a file system that kept its time.
  if (!before.bytes || (listed_file.shown_bytes && before.bytes != listed_file.shown_bytes)) return kept_where_it_is;
  std::vector<std::string> left_behind;
  if (!CanPutBackWithoutReplacing(file_name, left_behind)) {
    ListedDeletion deletion = DeleteInPlace(file_system_, file_name, listed);
    deletion.left_behind = std::move(left_behind);
    return deletion;
  }

  std::string private_name;
  if (const int error = MoveToPrivateName(file_system_, file_name, private_name); error != 0) {
    return ListedDeletion{WriteErrorNumber(error), false, {}, {}};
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
