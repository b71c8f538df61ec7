// The note file rules: the name of a new note, its number, and the layout of
// the 1040 characters it holds (the top of the composer's screen).
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "console/device/console.h"
#include "console/files/error_numbers.h"
#include "console/files/file_services.h"
#include "console/files/file_system.h"

namespace jotbox {

// The stored screen cells run from (1, 80) to (14, 79): 1040 characters, one
// line, then CR LF.
constexpr std::int16_t kNoteFirstRow = 1;
constexpr std::int16_t kNoteFirstColumn = 80;
constexpr int kNoteTextLength = 1040;
constexpr int kNoteFileSize = kNoteTextLength + 2;

// The five lines of a note, 39 characters each, on rows 9 to 13 from column 21.
constexpr int kNoteLineCount = 5;
constexpr int kNoteLineLength = 39;
constexpr std::int16_t kNoteLineColumn = 21;
constexpr std::int16_t NoteLineRow(int line) { return static_cast<std::int16_t>(8 + line); }

// The highest note number: note9999.jbx is the longest name that still fits
// the 8.3 form.
constexpr int kHighestNoteNumber = 9999;

// "note" + n + ".jbx": no sign, no blank, no leading zeros, no path.
std::string NoteFileName(int number);

// The search pattern of the note files, for counting and listing them; it
// matches without regard to case, as an 8.3 file system does.
inline constexpr std::string_view kNotePattern = "*.jbx";

// The attempt-th number (from 0) a new note tries when numbering starts at
// first_number: up to the highest number, then on from 1.
int NoteNumberToTry(int first_number, int attempt);

// Offset in the note text of composer screen cell (row, column).
constexpr int NoteOffset(int row, int column) { return 80 * (row - 1) + column - 80; }

// The note text of the screen as it stands: a text of 1040 blanks filled
// from cell (1, 80) on. The file holds what the screen shows.
std::string CopyNoteText(const Console& console);

// Note line 1 to 5 as stored in a note text: its 39 cells, blanks included.
std::string_view NoteLineText(std::string_view note, int line);

// The number a new note starts from: the count of note files (kNotePattern)
// plus 1.
int FirstNoteNumber(FileServices& files);

struct NoteSaveResult {
  ErrorNumber error = ErrorNumber::kNone;  // kNone when saved
  // The name saved under, or the free name the save failed at; empty when
  // the failure came before a name, or the drive is gone and no name is known
  // to be free.
  std::string name;
  bool every_number_taken = false;
  // A name the note may stand under all the same: the drive went while the
  // note was given it.
  std::string maybe_saved_as;
  // Files of a failed save that could not be removed again (a drive failing
  // meanwhile): a partial note, or a private file the list never shows.
  std::vector<std::string> left_behind;
};

// The names in the current directory, in lower case (empty when it cannot be read).
std::set<std::string> LowerCaseNamesInCurrentDirectory(FileSystem& file_system);

// Writes the note under the first free name from note<first_number>.jbx up to
// note9999.jbx, then on from note1.jbx. Names compare without regard to case,
// so a name is taken when its lower-case form is in taken_lower_case. A name
// that someone else takes meanwhile is skipped too, and an existing file is
// never replaced. Only when every number is taken is it
// ErrorNumber::kTooManyFiles.
//
// A file under a note's name is always a whole note: where the folder can
// name a file without replacing (rename or link), the note is written and
// synced under a private name first and then given its name, so that a save
// ended half way leaves no note at all. Where it cannot (FAT, exFAT, some
// network shares), the note is created exclusively under its name and
// written there.
NoteSaveResult CreateNoteFile(FileSystem& file_system, int first_number, std::string_view note,
                              const std::set<std::string>& taken_lower_case);

// The same, with the names now in the current directory.
NoteSaveResult CreateNoteFile(FileSystem& file_system, int first_number, std::string_view note);

// The message the program ends with when a note could not be saved: the
// failure, the name, then the note's five lines without trailing blanks, each
// character as its glyph so that no byte of the note acts as a control code.
std::string UnsavedNoteMessage(const NoteSaveResult& result, std::string_view note);

// "; not removed from the drive: " and the names, for a message that must
// name every file a failure left; empty when it left none.
std::string NotRemovedFromTheDrive(const std::vector<std::string>& names);

// The note's five lines as that message shows them, one a line.
std::string NoteLinesAsGlyphs(std::string_view note);

}  // namespace jotbox
