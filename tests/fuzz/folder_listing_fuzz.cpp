// The listing of a folder whose entries are anything the file system seam
// may report: names of any bytes and length, every kind, sizes and times of
// any value, and a listing that fails part way. The count and the listing
// agree, every element keeps its length, the name field gives back the very
// name listed, and the notes come in their natural order.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "console/device/string_array.h"
#include "console/files/dir_search.h"
#include "console/files/file_services.h"
#include "fuzz_support.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

constexpr std::size_t kElementWidth = 39;

jotbox::FolderEntry EntryFrom(jotbox::fuzzing::ByteReader& bytes) {
  using namespace jotbox;
  FolderEntry entry;
  entry.name = bytes.Text(bytes.Byte() % 24);
  entry.status.kind = static_cast<EntryKind>(bytes.Byte() % 4);
  entry.status.owner_may_write = (bytes.Byte() & 1) != 0;
  entry.status.identity.size = bytes.Number<std::int64_t>();
  entry.status.identity.modified = bytes.Number<std::time_t>();
  entry.status.identity.inode = bytes.Number<std::uint8_t>();
  std::tm& time = entry.status.local_modified;
  for (int* field : {&time.tm_year, &time.tm_mon, &time.tm_mday, &time.tm_hour, &time.tm_min}) {
    *field = bytes.Number<std::int32_t>();
  }
  return entry;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace jotbox;
  fuzzing::ByteReader bytes(data, size);
  fuzzing::MemoryFileSystem file_system;
  const std::uint8_t outcome = bytes.Byte();
  file_system.folder.opened = (outcome & 1) == 0;
  constexpr int kEndings[] = {0, 0, EIO, ENOENT};
  file_system.folder.error = kEndings[(outcome >> 1) % 4];
  while (!bytes.empty()) file_system.folder.entries.push_back(EntryFrom(bytes));

  FileErrorState errors;
  FileServices files(errors, file_system);
  const std::int16_t count = files.CountMatchingFiles("*.jbx");
  const std::int16_t count_error = errors.FileErrorNumber();
  Require(count >= 0);
  Require(static_cast<std::size_t>(count) <= file_system.folder.entries.size());

  StringArray list(0, count);
  list[0] = "*.jbx";
  for (int i = 1; i <= count; ++i) list[i] = std::string(kElementWidth, ' ');
  std::vector<FileIdentity> identities;
  files.ListMatchingFiles(list, identities);
  if (count == 0) {
    // Nothing counted: nothing listed, and a listing error only where the
    // count saw one or nothing matched.
    Require(identities.empty());
    Require(count_error != 0 || errors.FileErrorNumber() != 0);
    return 0;
  }
  Require(errors.FileError() == 0);
  Require(identities.size() == static_cast<std::size_t>(count));

  std::string previous;
  for (int i = 1; i <= count; ++i) {
    const std::string& element = list[i];
    Require(element.size() == kElementWidth);
    Require(element.compare(jotbox::kEntryWidth, std::string::npos, "  ") == 0);
    // The name field read back as the browser reads it is a listed name.
    std::string name = element.substr(0, 12);
    name.erase(name.find_last_not_of(' ') + 1);
    const auto listed = std::find_if(file_system.folder.entries.begin(), file_system.folder.entries.end(),
                                     [&](const FolderEntry& entry) {
                                       return entry.name == name && entry.status.kind == EntryKind::kRegularFile;
                                     });
    Require(listed != file_system.folder.entries.end());
    Require(MatchesSpecification("*.jbx", name));
    // The size field: digits right-aligned, or stars for a size too wide.
    const std::string size_field = element.substr(13, 8);
    const std::size_t first = size_field.find_first_not_of(' ');
    Require(first != std::string::npos);
    const std::string shown = size_field.substr(first);
    Require(shown == "********" || shown.find_first_not_of("0123456789") == std::string::npos);
    Require(element[21] == ' ' && element[24] == '-' && element[27] == '-' && element[33] == ':');
    Require(element[36] == 'a' || element[36] == 'p');
    if (i > 1) Require(!NaturalLess(name, previous));
    previous = name;
  }
  return 0;
}
