#include "console/files/file_services.h"

#include <algorithm>
#include <cerrno>
#include <limits>

#include "console/files/dir_search.h"
#include "console/files/dos_errors.h"
#include "console/files/errno_mappings.h"

namespace jotbox {

namespace {

constexpr std::size_t kMaxNameLength = 64;
// Handles 0 to 4 belong to the standard devices.
constexpr std::int16_t kFirstFileHandle = 5;
constexpr std::uint16_t kLastDeviceHandle = 4;

}  // namespace

// --- Requests ----------------------------------------------------------------------

FileServices::FileServices(FileErrorState& errors, FileSystem& file_system)
    : errors_(errors), file_system_(file_system) {}

FileServices::~FileServices() {
  for (const auto& [handle, fd] : descriptors_) file_system_.Close(fd);
}

// Each primitive describes its own outcome only.
void FileServices::BeginFileCall() { errors_.SetFileError(ErrorNumber::kNone); }

void FileServices::CriticalErrorHandler(CriticalCode critical_code) {
  errors_.SetFileError(CriticalErrorNumber(critical_code));
}

// A device error is known from the failed request itself: it gets its number
// here and ends the primitive, whatever the primitive would do next.
FileServices::Request FileServices::GuardedDosCall(const std::function<FileSystemResult()>& request) {
  const FileSystemResult result = request();
  if (result.error == 0) return Request{Outcome::kDone, result.value, DosCode::kNoError};
  const ServiceFailure failure = ClassifySystemError(result.error);
  if (failure.device) {
    CriticalErrorHandler(failure.critical);
    return Request{Outcome::kDeviceError, -1, DosCode::kNoError};
  }
  return Request{Outcome::kFailed, -1, failure.code};
}

void FileServices::FailWith(DosCode dos_code) { errors_.SetFileError(DosErrorNumber(dos_code)); }

// True when the request succeeded; an ordinary failure gets its error number
// here, a device error has its number already.
bool FileServices::Succeeded(const Request& request) {
  if (request.outcome == Outcome::kFailed) FailWith(request.code);
  return request.outcome == Outcome::kDone;
}

// A name of 1 to 64 characters goes to the file system unchanged; one with a
// zero byte in it is refused as a bad name too.
bool FileServices::TakeFileName(std::string_view name) {
  if (name.empty() || name.size() > kMaxNameLength || HasZeroByte(name)) {
    FailWith(DosCode::kBadFileName);
    return false;
  }
  file_name_buffer_.assign(name);
  return true;
}

// --- Handles -----------------------------------------------------------------------

std::int16_t FileServices::RegisterDescriptor(int fd) {
  std::int16_t handle = kFirstFileHandle;
  for (const auto& [used, descriptor] : descriptors_) {
    if (used != handle) break;
    if (handle == std::numeric_limits<std::int16_t>::max()) return -1;
    ++handle;
  }
  descriptors_.emplace(handle, fd);
  return handle;
}

// The descriptor of a handle; -1 for a handle that is not open, which the
// file system then refuses as a bad descriptor.
int FileServices::DescriptorOf(std::int16_t handle) const {
  const auto found = descriptors_.find(handle);
  return found == descriptors_.end() ? -1 : found->second;
}

// --- File primitives ---------------------------------------------------------------

// Opens an existing regular file for reading. A link put in a note's place
// after the listing is refused as a file that may not be opened, never
// followed to what it names, and anything but a regular file (a pipe would
// never give an end of file) is refused the same way. Nothing is written
// through a handle, so a read-only file opens like any other.
FileSystemResult FileServices::OpenReadableFile(const std::string& name) {
  const FileSystemResult open = file_system_.Open(name);
  if (open.error == ELOOP) return FileSystemResult{-1, EACCES};
  if (open.error != 0) return open;
  const int fd = static_cast<int>(open.value);
  const FileStatusResult found = file_system_.StatusOfOpen(fd);
  if (found.error != 0) {
    file_system_.Close(fd);
    return FileSystemResult{-1, found.error};
  }
  if (found.status.kind != EntryKind::kRegularFile) {
    file_system_.Close(fd);
    return FileSystemResult{-1, EACCES};
  }
  return open;
}

void FileServices::OpenFile(std::string_view name, std::int16_t& handle) {
  BeginFileCall();
  handle = -1;
  if (!TakeFileName(name)) return;
  const Request open = GuardedDosCall([&] { return OpenReadableFile(file_name_buffer_); });
  if (!Succeeded(open)) return;
  const int fd = static_cast<int>(open.value);
  const std::int16_t new_handle = RegisterDescriptor(fd);
  if (new_handle < 0) {
    file_system_.Close(fd);
    return FailWith(DosCode::kTooManyOpenFiles);
  }
  handle = new_handle;
}

std::int32_t FileServices::FileSize(std::int16_t handle) {
  BeginFileCall();
  const int fd = DescriptorOf(handle);
  const Request here = GuardedDosCall([&] { return file_system_.Seek(fd, 0, SeekFrom::kHere); });
  if (!Succeeded(here)) return -1;
  const Request end = GuardedDosCall([&] { return file_system_.Seek(fd, 0, SeekFrom::kEnd); });
  if (!Succeeded(end)) return -1;
  const Request back = GuardedDosCall([&] { return file_system_.Seek(fd, here.value, SeekFrom::kStart); });
  if (!Succeeded(back)) return -1;
  // A length past the 32-bit range is shown as the largest one, never as a
  // wrapped (negative or small) size.
  return static_cast<std::int32_t>(std::min<std::int64_t>(end.value, std::numeric_limits<std::int32_t>::max()));
}

void FileServices::ReadBlock(std::int16_t handle, std::uint8_t* buffer, std::uint16_t count) {
  BeginFileCall();
  if (count == 0) return FailWith(DosCode::kTooShortOrZero);
  const int fd = DescriptorOf(handle);
  // One read as the caller sees it: a system read may deliver part of what is
  // there, so it goes on until the count is reached or the end of the file.
  std::size_t delivered = 0;
  while (delivered < count) {
    const Request read = GuardedDosCall([&] { return file_system_.Read(fd, buffer + delivered, count - delivered); });
    if (!Succeeded(read)) return;
    if (read.value == 0) break;
    delivered += static_cast<std::size_t>(read.value);
  }
  if (delivered < count) FailWith(DosCode::kShortRead);
}

void FileServices::CloseFile(std::int16_t handle) {
  BeginFileCall();
  if (static_cast<std::uint16_t>(handle) <= kLastDeviceHandle) return FailWith(DosCode::kInvalidHandle);
  const int fd = DescriptorOf(handle);
  // The system frees the descriptor even when its close reports a failure.
  descriptors_.erase(handle);
  Succeeded(GuardedDosCall([&] { return file_system_.Close(fd); }));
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
  std::stable_sort(files.begin(), files.end(), [](const FolderEntry& left, const FolderEntry& right) {
    return NaturalLess(left.name, right.name);
  });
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
