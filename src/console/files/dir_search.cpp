// The directory primitives and the listing text of a file.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <limits>

#include "console/files/dos_errors.h"
#include "console/files/file_services.h"
#include "console/text/text_format.h"

namespace jotbox {

namespace {

// The longest name an 8.3 file system can hold, and the name field of a
// listing can give back.
constexpr std::size_t kMaxFoundNameLength = 12;
constexpr std::size_t kEntryWidth = 37;
constexpr std::int64_t kLargestShownSize = 99'999'999;

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

struct NameParts {
  std::string_view base;
  std::string_view extension;
};

// The base name and extension: the extension follows the last dot. A dot
// file such as .a.jbx has the base .a and the extension jbx.
NameParts SplitName(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return {name, {}};
  return {name.substr(0, dot), name.substr(dot + 1)};
}

// One field as an 8.3 file system compares it: both sides padded with blanks,
// `?` matching any character or a blank, `*` the rest of the field.
bool FieldMatches(std::string_view pattern, std::string_view field) {
  const std::size_t width = std::max(pattern.size(), field.size());
  for (std::size_t i = 0; i < width; ++i) {
    const char p = i < pattern.size() ? pattern[i] : ' ';
    if (p == '*') return true;
    if (p == '?') continue;
    const char f = i < field.size() ? field[i] : ' ';
    if (UpperAscii(p) != UpperAscii(f)) return false;
  }
  return true;
}

std::string_view WithoutLeadingZeros(std::string_view digits) {
  while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
  return digits;
}

std::size_t DigitRunEnd(std::string_view text, std::size_t from) {
  while (from < text.size() && IsDigit(text[from])) ++from;
  return from;
}

// Negative, zero or positive as a comes before, with or after b.
int NaturalCompare(std::string_view a, std::string_view b) {
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() && j < b.size()) {
    if (IsDigit(a[i]) && IsDigit(b[j])) {
      const std::size_t a_end = DigitRunEnd(a, i);
      const std::size_t b_end = DigitRunEnd(b, j);
      const std::string_view a_number = WithoutLeadingZeros(a.substr(i, a_end - i));
      const std::string_view b_number = WithoutLeadingZeros(b.substr(j, b_end - j));
      if (a_number.size() != b_number.size()) return a_number.size() < b_number.size() ? -1 : 1;
      if (const int order = a_number.compare(b_number); order != 0) return order;
      i = a_end;
      j = b_end;
      continue;
    }
    const auto a_char = static_cast<unsigned char>(UpperAscii(a[i]));
    const auto b_char = static_cast<unsigned char>(UpperAscii(b[j]));
    if (a_char != b_char) return a_char < b_char ? -1 : 1;
    ++i;
    ++j;
  }
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

std::string SizeText(std::int64_t size) {
  if (size > kLargestShownSize) return "********";
  return std::to_string(std::max<std::int64_t>(size, 0));
}

}  // namespace

// --- Matching and order --------------------------------------------------------------

bool MatchesSpecification(std::string_view pattern, std::string_view name) {
  const NameParts wanted = SplitName(pattern);
  const NameParts found = SplitName(name);
  return FieldMatches(wanted.base, found.base) && FieldMatches(wanted.extension, found.extension);
}

bool NaturalLess(std::string_view a, std::string_view b) {
  const int order = NaturalCompare(a, b);
  return order != 0 ? order < 0 : a < b;
}

// --- Listing text ----------------------------------------------------------------------

std::string DirEntryText(std::string_view name, std::int64_t size, const struct tm& modified) {
  std::string text(kEntryWidth, ' ');
  const std::string_view shown_name = name.substr(0, kMaxFoundNameLength);
  text.replace(0, shown_name.size(), shown_name);
  const std::string size_text = SizeText(size);
  text.replace(21 - size_text.size(), size_text.size(), size_text);
  const std::string date =
      TwoDigits(modified.tm_mon + 1) + "-" + TwoDigits(modified.tm_mday) + "-" + TwoDigits(modified.tm_year + 1900);
  text.replace(22, date.size(), date);
  const int hour = modified.tm_hour;
  const int clock_hour = hour % 12 == 0 ? 12 : hour % 12;
  const std::string time = TwoDigits(clock_hour) + ":" + TwoDigits(modified.tm_min);
  text.replace(31, time.size(), time);
  text[36] = hour < 12 ? 'a' : 'p';
  return text;
}

// --- Directory primitives ---------------------------------------------------------------

// Every file that matches the search pattern in file_name_buffer_, in natural
// order of the names: a directory read on this system comes back in no useful
// order, and notes are to be seen in the order they were numbered.
FileServices::Search FileServices::SearchMatchingFiles() {
  const std::size_t slash = file_name_buffer_.rfind('/');
  const std::string directory = slash == std::string::npos ? "." : file_name_buffer_.substr(0, slash + 1);
  const std::string pattern = slash == std::string::npos ? file_name_buffer_ : file_name_buffer_.substr(slash + 1);
  // A name that ends in a blank could not be told from the same name without
  // it once the listing's name field is read back, so it is not listed.
  const auto wanted = [&](std::string_view name) {
    return name.size() <= kMaxFoundNameLength && !name.empty() && name.back() != ' ' &&
           MatchesSpecification(pattern, name);
  };
  std::vector<FolderEntry> files;
  const Request request = GuardedDosCall([&] {
    FolderListing listing = file_system_.ListFolder(directory, wanted);
    // Links, like folders or any other kind of entry, are never found.
    std::erase_if(listing.entries,
                  [](const FolderEntry& entry) { return entry.status.kind != EntryKind::kRegularFile; });
    files = std::move(listing.entries);
    // A directory that is not there is a path that is not found.
    const int error = (!listing.opened && listing.error == ENOENT) ? ENOTDIR : listing.error;
    return FileSystemResult{static_cast<std::int64_t>(files.size()), error};
  });
  if (request.outcome == Outcome::kDeviceError) return Search{Outcome::kDeviceError, DosCode::kNoError, {}};
  if (files.empty()) {
    const DosCode code = request.outcome == Outcome::kFailed ? request.code : DosCode::kNoMoreFiles;
    return Search{Outcome::kFailed, code, {}};
  }
  // A failure after the first match only ends the search.
  return Search{Outcome::kDone, DosCode::kNoError, std::move(files)};
}

std::int16_t FileServices::CountMatchingFiles(std::string_view pattern) {
  BeginFileCall();
  if (!TakeFileName(pattern)) return 0;
  const Search search = SearchMatchingFiles();
  if (search.outcome == Outcome::kDeviceError) return 0;
  if (search.outcome == Outcome::kFailed) {
    // Nothing found is a count of 0, not an error.
    if (search.code != DosCode::kFileNotFound && search.code != DosCode::kNoMoreFiles) FailWith(search.code);
    return 0;
  }
  return static_cast<std::int16_t>(
      std::min<std::size_t>(search.files.size(), std::numeric_limits<std::int16_t>::max()));
}

void FileServices::ListMatchingFiles(StringArray& list) {
  std::vector<FileIdentity> identities;
  ListMatchingFiles(list, identities);
}

void FileServices::ListMatchingFiles(StringArray& list, std::vector<FileIdentity>& identities) {
  BeginFileCall();
  identities.clear();
  if (!list.contains(0)) return FailWith(DosCode::kBadFileName);
  if (!TakeFileName(list[0])) return;
  Search search = SearchMatchingFiles();
  if (search.outcome == Outcome::kDeviceError) return;
  if (search.outcome == Outcome::kFailed) return FailWith(search.code);
  std::vector<FolderEntry> files = std::move(search.files);
  std::stable_sort(files.begin(), files.end(),
                   [](const FolderEntry& a, const FolderEntry& b) { return NaturalLess(a.name, b.name); });
  int index = 1;
  for (const FolderEntry& file : files) {
    // An element that cannot take the text, or none left (a file appeared
    // after the count), ends the listing.
    if (!list.contains(index) || list[index].size() < kEntryWidth) return FailWith(DosCode::kTooShortOrZero);
    const FileIdentity& identity = file.status.identity;
    list[index].replace(0, kEntryWidth, DirEntryText(file.name, identity.size, file.status.local_modified));
    identities.push_back(identity);
    ++index;
  }
}

}  // namespace jotbox
