#include "notes/note_file.h"

#include <algorithm>

#include "console/files/error_messages.h"
#include "console/files/file_statements.h"
#include "console/text/cp437.h"
#include "console/text/text_format.h"

namespace jotbox {

namespace {

std::string LowerCase(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

}  // namespace

std::string NoteFileName(int number) { return "note" + std::to_string(number) + ".jbx"; }

int NoteNumberToTry(int first_number, int i) {
  const int start = std::clamp(first_number, 1, kHighestNoteNumber + 1);
  return (start - 1 + i) % kHighestNoteNumber + 1;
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

int FirstNoteNumber(FileServices& files) { return files.CountMatchingFiles("*.JBX") + 1; }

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
  for (int i = 0; i < kHighestNoteNumber; ++i) {
    std::string name = NoteFileName(NoteNumberToTry(first_number, i));
    if (taken_lower_case.contains(name)) continue;
    const ErrorNumber error = CreateFileWithLine(file_system, name, note);
    if (error == ErrorNumber::kFileAlreadyExists) continue;  // taken since the directory was read
    return NoteSaveResult{error, std::move(name)};
  }
  return NoteSaveResult{ErrorNumber::kTooManyFiles, {}};
}

NoteSaveResult CreateNoteFile(FileSystem& file_system, int first_number, std::string_view note) {
  return CreateNoteFile(file_system, first_number, note, LowerCaseNamesInCurrentDirectory(file_system));
}

std::string UnsavedNoteMessage(const NoteSaveResult& result, std::string_view note) {
  std::string message = ErrorMessage(result.error) + ": the note could not be saved";
  if (result.name.empty()) {
    message += ", every note number up to " + std::to_string(kHighestNoteNumber) + " is taken";
  } else {
    message += " as " + result.name;
  }
  return message + ". Its text:\n" + NoteLinesAsGlyphs(note);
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
