// The two mappings side by side: one row an errno value, the services' DOS
// code or device error beside the statements' error number.
#include "console/files/errno_mappings.h"

#include <array>
#include <cerrno>

namespace jotbox {

namespace {

constexpr ServiceFailure Ordinary(DosCode code) { return ServiceFailure{false, code, CriticalCode::kGeneralFailure}; }
constexpr ServiceFailure Device(CriticalCode code) { return ServiceFailure{true, DosCode::kNoError, code}; }

struct ErrnoRow {
  int errno_value;
  ServiceFailure service;  // reading, listing, opening and closing
  ErrorNumber statement;   // creating, writing and deleting
};

using E = ErrorNumber;
constexpr ServiceFailure kUnknown = Device(CriticalCode::kGeneralFailure);

constexpr std::array kErrnoRows = {
    ErrnoRow{ENOENT, Ordinary(DosCode::kFileNotFound), E::kFileNotFound},
    ErrnoRow{ENOTDIR, Ordinary(DosCode::kPathNotFound), E::kPathNotFound},
    // A statement's name is one name: too long, it is a bad name; the services' may be a path.
    ErrnoRow{ENAMETOOLONG, Ordinary(DosCode::kPathNotFound), E::kBadFileName},
    // DOS has a code of its own for open files (78); a statement only knows "Too many files".
    ErrnoRow{EMFILE, Ordinary(DosCode::kTooManyOpenFiles), E::kTooManyFiles},
    ErrnoRow{ENFILE, Ordinary(DosCode::kTooManyOpenFiles), E::kTooManyFiles},
    ErrnoRow{EACCES, Ordinary(DosCode::kAccessDenied), E::kPathFileAccessError},
    ErrnoRow{EPERM, Ordinary(DosCode::kAccessDenied), E::kPathFileAccessError},
    ErrnoRow{EISDIR, Ordinary(DosCode::kAccessDenied), E::kPathFileAccessError},
    // Only a write meets a busy program file; to the services it is an unknown failure.
    ErrnoRow{ETXTBSY, kUnknown, E::kPathFileAccessError},
    // Only the services hold descriptors.
    ErrnoRow{EBADF, Ordinary(DosCode::kInvalidHandle), E::kDeviceIoError},
    // DOS's out-of-memory code has no message of its own (127); a statement says so.
    ErrnoRow{ENOMEM, Ordinary(DosCode::kInsufficientMemory), E::kOutOfMemory},
    // The same number 70: the services raise it as a device error.
    ErrnoRow{EROFS, Device(CriticalCode::kWriteProtected), E::kPermissionDenied},
    // The same number 57: the services raise it as a device error.
    ErrnoRow{EIO, Device(CriticalCode::kReadFault), E::kDeviceIoError},
    // A device that is not there: to the services a drive not ready, to a statement unavailable.
    ErrnoRow{ENXIO, Device(CriticalCode::kDriveNotReady), E::kDeviceUnavailable},
    ErrnoRow{ENODEV, Device(CriticalCode::kDriveNotReady), E::kDeviceUnavailable},
    // A drive whose file system process has ended (a FUSE drive pulled out): not ready.
    ErrnoRow{ENOTCONN, Device(CriticalCode::kDriveNotReady), E::kDiskNotReady},
    // Only a write fills a disk or passes a size limit; the services never write.
    ErrnoRow{ENOSPC, kUnknown, E::kDiskFull},
    ErrnoRow{EFBIG, kUnknown, E::kDiskFull},
#ifdef EDQUOT  // Windows' C library has no disk quotas to name
    ErrnoRow{EDQUOT, kUnknown, E::kDiskFull},
#endif
    // A file another program holds open without sharing it (Windows).
    ErrnoRow{EBUSY, Ordinary(DosCode::kSharingViolation), E::kSharingViolation},
    // Only the exclusive create meets a name that is taken.
    ErrnoRow{EEXIST, kUnknown, E::kFileAlreadyExists},
    // The services' open refuses a link in a file's place itself; a statement's loop is on the path.
    ErrnoRow{ELOOP, kUnknown, E::kPathNotFound},
    // Only a statement hands the system a name it may call invalid.
    ErrnoRow{EINVAL, kUnknown, E::kBadFileName},
    // Only a statement waits on a device that may time out.
    ErrnoRow{ETIMEDOUT, kUnknown, E::kDeviceTimeout},
};

// Any other errno value.
constexpr ErrnoRow kOtherErrno{0, kUnknown, E::kDeviceIoError};

const ErrnoRow& RowOf(int errno_value) {
  for (const ErrnoRow& row : kErrnoRows) {
    if (row.errno_value == errno_value) return row;
  }
  return kOtherErrno;
}

}  // namespace

ServiceFailure ClassifySystemError(int errno_value) {
  if (errno_value == 0) return Ordinary(DosCode::kNoError);
  return RowOf(errno_value).service;
}

ErrorNumber WriteErrorNumber(int errno_value) { return RowOf(errno_value).statement; }

}  // namespace jotbox
