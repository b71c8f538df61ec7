#include "notes/note_file.h"

#include <algorithm>
#include <functional>

#include "console/files/error_messages.h"
#include "console/files/file_statements.h"
#include "console/text/ascii.h"
#include "console/text/cp437.h"
#include "console/text/text_format.h"

namespace jotbox {

namespace {

std::string LowerCase(std::string text) {
  for (char& character : text) character = AsciiLower(character);
  return text;
}

bool IsDriveGone(ErrorNumber error) {
  return error == ErrorNumber::kDiskNotReady || error == ErrorNumber::kDeviceUnavailable;
}

// The names a new note tries in turn, those known to be taken left out.
struct NoteNames {
  int first_number;
  const std::set<std::string>& taken_lower_case;

  void ForEachUntil(const std::function<bool(const std::string&)>& done) const {
    for (int attempt = 0; attempt < kHighestNoteNumber; ++attempt) {
      const std::string name = NoteFileName(NoteNumberToTry(first_number, attempt));
      if (!taken_lower_case.contains(name) && done(name)) return;
    }
  }
  // The name a note would get now; empty when every one is known to be taken.
  std::string FirstFree() const {
    std::string first;
    ForEachUntil([&](const std::string& name) {
      first = name;
      return true;
    });
    return first;
  }
  // What the private files of the save are named after: the note it is to be.
  std::string PrivateNameBase() const {
    const std::string first = FirstFree();
    return first.empty() ? NoteFileName(NoteNumberToTry(first_number, 0)) : first;
  }
};

// Whether the claim of a name that could not be released stands: one this
// save made, or one a refusal made all the same; a read-only drive refuses
// the removal of a folder that is not there as well.
bool IsClaimStanding(FileSystem& file_system, const std::string& name, ErrorNumber claimed) {
  return claimed == ErrorNumber::kNone || file_system.StatusOf(ClaimFolderName(name)).error == 0;
}

NoteSaveResult EveryNumberTaken() { return NoteSaveResult{ErrorNumber::kTooManyFiles, {}, true, {}, {}}; }

// Where the folder cannot name a file without replacing: created exclusively
// under the first free name, a name taken meanwhile skipped. The name is
// claimed first, for a drive whose create looks before it makes the file,
// where two mounts could otherwise both create one name and the later
// write over the earlier note.
NoteSaveResult CreateUnderItsName(FileSystem& file_system, const NoteNames& names, std::string_view note) {
  NoteSaveResult result = EveryNumberTaken();
  std::vector<std::string> claims_left;
  names.ForEachUntil([&](const std::string& name) {
    const ErrorNumber claimed = ClaimName(file_system, name);
    if (claimed == ErrorNumber::kFileAlreadyExists) return false;
    bool left_behind = false;
    const ErrorNumber error = CreateFileWithLine(file_system, name, note, &left_behind);
    // A folder the drive refused to make may stand all the same (fusefat
    // on a full drive): only another save's claim is left alone.
    if (!ReleaseName(file_system, name) && IsClaimStanding(file_system, name, claimed)) {
      claims_left.push_back(ClaimFolderName(name));
    }
    if (error == ErrorNumber::kFileAlreadyExists) return false;
    result = NoteSaveResult{error, name, false, {}, {}};
    if (left_behind) result.left_behind.push_back(name);
    return true;
  });
  // Each holds its number until it is old enough for a later run to remove.
  if (result.error != ErrorNumber::kNone) {
    result.left_behind.insert(result.left_behind.end(), claims_left.begin(), claims_left.end());
  }
  return result;
}

// Written whole and synced under a private name, then given the first free
// name without replacing: a name is a whole note or none.
NoteSaveResult WriteWholeThenName(FileSystem& file_system, const NoteNames& names, const std::string& private_base,
                                  std::string_view note) {
  const PrivateCopy copy = WritePrivateCopy(file_system, private_base, note);
  if (copy.error != ErrorNumber::kNone) {
    // It failed as the note it was to be.
    NoteSaveResult failed{copy.error, names.FirstFree(), false, {}, {}};
    if (copy.left_behind) failed.left_behind.push_back(copy.private_name);
    return failed;
  }
  NoteSaveResult result = EveryNumberTaken();
  bool private_name_left = true;
  names.ForEachUntil([&](const std::string& name) {
    const Naming naming = GiveName(file_system, copy.private_name, name);
    if (naming.error == ErrorNumber::kFileAlreadyExists) return false;
    result = NoteSaveResult{naming.error, name, false, {}, {}};
    if (IsDriveGone(naming.error)) result.maybe_saved_as = name;
    private_name_left = naming.private_name_left;
    return true;
  });
  if (result.every_number_taken) private_name_left = !RemovePrivateFile(file_system, copy.private_name);
  // Once named, a private name still standing is a second name of the note,
  // which the next run removes.
  if (private_name_left && result.error != ErrorNumber::kNone) result.left_behind.push_back(copy.private_name);
  return result;
}

}  // namespace

std::string NoteFileName(int number) { return "note" + std::to_string(number) + ".jbx"; }

int NoteNumberToTry(int first_number, int attempt) {
  const int start = std::clamp(first_number, 1, kHighestNoteNumber + 1);
  return (start - 1 + attempt) % kHighestNoteNumber + 1;
}

std::string CopyNoteText(const Console& console) {
  std::string note(kNoteTextLength, ' ');
  console.CopyScreenText(kNoteFirstRow, kNoteFirstColumn, note);
  return note;
}

std::string_view NoteLineText(std::string_view note, int line) {
  const auto offset = static_cast<std::size_t>(NoteOffset(NoteLineRow(line), kNoteLineColumn));
  if (offset >= note.size()) return {};
  return note.substr(offset, kNoteLineLength);
}

int FirstNoteNumber(FileServices& files) { return files.CountMatchingFiles(kNotePattern) + 1; }

std::set<std::string> LowerCaseNamesInCurrentDirectory(FileSystem& file_system) {
  std::set<std::string> names;
  // An unreadable directory hides nothing that matters: the exclusive create
  // still refuses every name that exists.
  // Only the names are wanted: each is taken as the folder is read, and no
  // entry is kept, so that none is looked at.
  file_system.ListFolder(".", [&names](std::string_view name) {
    names.insert(LowerCase(std::string(name)));
    return false;
  });
  return names;
}

NoteSaveResult CreateNoteFile(FileSystem& file_system, int first_number, std::string_view note,
                              const std::set<std::string>& taken_lower_case) {
  const NoteNames names{first_number, taken_lower_case};
  const std::string private_base = names.PrivateNameBase();
  const RenamingTrial trial = TryRenamingWithoutReplacing(file_system, private_base);
  NoteSaveResult result = trial.can_rename_without_replacing
                              ? WriteWholeThenName(file_system, names, private_base, note)
                              : CreateUnderItsName(file_system, names, note);
  // A drive that is gone says nothing of which names are free.
  if (IsDriveGone(result.error)) result.name.clear();
  result.left_behind.insert(result.left_behind.begin(), trial.left_behind.begin(), trial.left_behind.end());
  return result;
}

NoteSaveResult CreateNoteFile(FileSystem& file_system, int first_number, std::string_view note) {
  return CreateNoteFile(file_system, first_number, note, LowerCaseNamesInCurrentDirectory(file_system));
}

std::string UnsavedNoteMessage(const NoteSaveResult& result, std::string_view note) {
  std::string message = ErrorMessage(result.error) + ": the note could not be saved";
  if (result.every_number_taken) {
    message += ", every note number up to " + std::to_string(kHighestNoteNumber) + " is taken";
  } else if (!result.name.empty()) {
    message += " as " + Cp437ToUtf8(result.name);
  }
  if (!result.maybe_saved_as.empty()) message += " for certain (it may be " + Cp437ToUtf8(result.maybe_saved_as) + ")";
  return message + NotRemovedFromTheDrive(result.left_behind) + ". Its text:\n" + NoteLinesAsGlyphs(note);
}

std::string NotRemovedFromTheDrive(const std::vector<std::string>& names) {
  if (names.empty()) return {};
  std::string text = "; not removed from the drive:";
  for (std::size_t index = 0; index < names.size(); ++index)
    text += (index == 0 ? " " : ", ") + Cp437ToUtf8(names[index]);
  return text;
}

std::string NoteLinesAsGlyphs(std::string_view note) {
  std::string lines;
  for (int line = 1; line <= kNoteLineCount; ++line) {
    lines += Cp437ToUtf8(WithoutTrailingBlanks(NoteLineText(note, line)));
    if (line < kNoteLineCount) lines += '\n';
  }
  return lines;
}

}  // namespace jotbox
