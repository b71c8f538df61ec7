/*
 * Failures become error numbers in two steps: an errno is sorted into an ordinary or a device
 * code, then the matching table gives the number. The device flag must travel with the code,
 * because code 2 means 53 in one table and 71 in the other.
 */
#include "console/dos_errors.h"

#include <algorithm>
#include <cerrno>

namespace jotbox {

std::int16_t DosErrorNumber(std::uint8_t code) {
  return DosErrorNumbers[std::min<std::size_t>(code, DosErrorNumbers.size() - 1)];
}

std::int16_t CriticalErrorNumber(std::uint8_t code) {
  return CriticalErrorNumbers[std::min<std::size_t>(code, CriticalErrorNumbers.size() - 1)];
}

HostErrorCode ClassifyHostError(int errno_value) {
  switch (errno_value) {
    case 0: return {false, dos::kNoError};
    case ENOENT: return {false, dos::kFileNotFound};
    case ENOTDIR:
    case ENAMETOOLONG: return {false, dos::kPathNotFound};
    case EMFILE:
    case ENFILE: return {false, dos::kTooManyOpenFiles};
    case EACCES:
    case EPERM:
    case EISDIR: return {false, dos::kAccessDenied};
    case EBADF: return {false, dos::kInvalidHandle};
    case ENOMEM: return {false, dos::kOutOfMemory};
    // Code 0 here is a real failure, number 70; only the device flag separates it from kNoError.
    case EROFS: return {true, critical::kWriteProtected};
    case EIO: return {true, critical::kReadFault};
    case ENXIO:
    case ENODEV: return {true, critical::kDriveNotReady};
    default: return {true, critical::kGeneralFailure};
  }
}

}  // namespace jotbox
