#include "console/file_services.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>

#include "console/dos_errors.h"

namespace jotbox {

namespace {

constexpr std::size_t kMaxNameLength = 64;
// Handles 0 to 4 belong to the standard devices.
constexpr std::int16_t kFirstFileHandle = 5;
constexpr std::uint16_t kLastDeviceHandle = 4;

HostResult ResultOf(std::int64_t value) {
  if (value < 0) return HostResult{-1, errno};
  return HostResult{value, 0};
}

}  // namespace

// --- The POSIX host --------------------------------------------------------------

FileIdentity IdentityOf(const struct stat& status) {
  return FileIdentity{static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino),
                      static_cast<std::int64_t>(status.st_size), status.st_mtim.tv_sec,
                      static_cast<std::int64_t>(status.st_mtim.tv_nsec)};
}

HostResult HostFiles::Open(const std::string& name) {
  for (;;) {
    // A link put in a note's place after the listing is refused as a file
    // that may not be opened, never followed to what it names.
    const int fd = ::open(name.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW);
    if (fd < 0 && errno == EINTR) continue;
    if (fd < 0 && errno == ELOOP) return HostResult{-1, EACCES};
    if (fd < 0) return ResultOf(fd);
    // A file without its owner's write bit is read-only and cannot be opened
    // for reading and writing, for root too. Anything but a regular file (a
    // pipe would never give an end of file) is refused the same way.
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
      const int error = errno;
      ::close(fd);
      return HostResult{-1, error};
    }
    if (!S_ISREG(status.st_mode) || (status.st_mode & S_IWUSR) == 0) {
      ::close(fd);
      return HostResult{-1, EACCES};
    }
    return ResultOf(fd);
  }
}

HostResult HostFiles::Close(int fd) { return ResultOf(::close(fd)); }

HostResult HostFiles::Seek(int fd, std::int64_t offset, int whence) {
  return ResultOf(::lseek(fd, static_cast<off_t>(offset), whence));
}

HostResult HostFiles::Read(int fd, std::uint8_t* buffer, std::size_t count) {
  for (;;) {
    const ssize_t got = ::read(fd, buffer, count);
    if (got >= 0 || errno != EINTR) return ResultOf(got);
  }
}

// --- The request frame -------------------------------------------------------------

FileServices::FileServices(FileErrorState& errors) : errors_(errors), host_(own_host_) {}

FileServices::FileServices(FileErrorState& errors, HostFiles& host) : errors_(errors), host_(host) {}

FileServices::~FileServices() {
  for (const auto& [handle, fd] : descriptors_) host_.Close(fd);
}

// This host has no handler to swap and no extended error information: a
// device error is known from the failed request itself, so the frame only
// resets the state.
void FileServices::BeginFileCall() {
  errors_.SetFileError(0);
  errors_.ClearCriticalError();
}

void FileServices::EndFileCall() { errors_.ClearCriticalError(); }

void FileServices::CriticalErrorHandler(std::uint8_t critical_code) {
  errors_.RaiseCriticalError(CriticalErrorNumber(critical_code));
}

FileServices::Request FileServices::GuardedDosCall(const std::function<HostResult()>& request) {
  const HostResult result = request();
  if (result.error == 0) return Request{Outcome::Done, result.value, dos::kNoError};
  const HostErrorCode failure = ClassifyHostError(result.error);
  if (failure.device) CriticalErrorHandler(failure.code);
  if (errors_.TakeCriticalError()) return Request{Outcome::DeviceError, -1, dos::kNoError};
  return Request{Outcome::Failed, -1, failure.code};
}

void FileServices::FailWith(std::uint8_t dos_code) { errors_.SetFileError(DosErrorNumber(dos_code)); }

// True when the request succeeded; an ordinary failure gets its error number
// here, a device error has its number already.
bool FileServices::Succeeded(const Request& request) {
  if (request.outcome == Outcome::Failed) FailWith(request.code);
  return request.outcome == Outcome::Done;
}

// A name of 1 to 64 characters goes to the host unchanged. A zero byte inside
// it would make the host see a shorter name, another file, so it is refused
// as a bad name too.
bool FileServices::TakeFileName(std::string_view name) {
  if (name.empty() || name.size() > kMaxNameLength || name.find('\0') != std::string_view::npos) {
    FailWith(dos::kBadFileName);
    return false;
  }
  FileNameBuffer.assign(name);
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
// host then refuses as a bad descriptor.
int FileServices::DescriptorOf(std::int16_t handle) const {
  const auto found = descriptors_.find(handle);
  return found == descriptors_.end() ? -1 : found->second;
}

// --- File primitives ---------------------------------------------------------------

void FileServices::OpenFile(std::string_view name, std::int16_t& handle) {
  FileCallFrame frame(*this);
  handle = -1;
  if (!TakeFileName(name)) return;
  const Request open = GuardedDosCall([&] { return host_.Open(FileNameBuffer); });
  if (!Succeeded(open)) return;
  const int fd = static_cast<int>(open.value);
  const std::int16_t new_handle = RegisterDescriptor(fd);
  if (new_handle < 0) {
    host_.Close(fd);
    return FailWith(dos::kTooManyOpenFiles);
  }
  handle = new_handle;
}

std::int32_t FileServices::FileSize(std::int16_t handle) {
  FileCallFrame frame(*this);
  const int fd = DescriptorOf(handle);
  const Request here = GuardedDosCall([&] { return host_.Seek(fd, 0, SEEK_CUR); });
  if (!Succeeded(here)) return -1;
  const Request end = GuardedDosCall([&] { return host_.Seek(fd, 0, SEEK_END); });
  if (!Succeeded(end)) return -1;
  const Request back = GuardedDosCall([&] { return host_.Seek(fd, here.value, SEEK_SET); });
  if (!Succeeded(back)) return -1;
  // A length past the 32-bit range is shown as the largest one, never as a
  // wrapped (negative or small) size.
  return static_cast<std::int32_t>(std::min<std::int64_t>(end.value, std::numeric_limits<std::int32_t>::max()));
}

void FileServices::ReadBlock(std::int16_t handle, std::uint8_t* buffer, std::uint16_t count) {
  FileCallFrame frame(*this);
  if (count == 0) return FailWith(dos::kTooShortOrZero);
  const int fd = DescriptorOf(handle);
  // One read as the caller sees it: a host read may deliver part of what is
  // there, so it goes on until the count is reached or the end of the file.
  std::size_t delivered = 0;
  while (delivered < count) {
    const Request read = GuardedDosCall([&] { return host_.Read(fd, buffer + delivered, count - delivered); });
    if (!Succeeded(read)) return;
    if (read.value == 0) break;
    delivered += static_cast<std::size_t>(read.value);
  }
  if (delivered < count) FailWith(dos::kShortRead);
}

void FileServices::CloseFile(std::int16_t handle) {
  FileCallFrame frame(*this);
  if (static_cast<std::uint16_t>(handle) <= kLastDeviceHandle) return FailWith(dos::kInvalidHandle);
  const int fd = DescriptorOf(handle);
  // The host frees the descriptor even when its close reports a failure.
  descriptors_.erase(handle);
  Succeeded(GuardedDosCall([&] { return host_.Close(fd); }));
}

}  // namespace jotbox
