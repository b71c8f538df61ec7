// The program's error numbers: what FileErrorNumber holds, what the message
// table knows, and what the program ends with when a file cannot be written.
// The DOS codes of the services are a number space of their own (DosCode).
#pragma once

#include <cstdint>

namespace jotbox {

enum class ErrorNumber : std::int16_t {
  kNone = 0,
  kOutOfMemory = 7,
  kOutOfStringSpace = 14,
  kDeviceTimeout = 24,
  kDeviceFault = 25,
  kOutOfPaper = 27,
  kBadFileNameOrNumber = 52,
  kFileNotFound = 53,
  kDeviceIoError = 57,
  kFileAlreadyExists = 58,
  kDiskFull = 61,
  kInputPastEndOfFile = 62,
  kBadFileName = 64,
  kTooManyFiles = 67,
  kDeviceUnavailable = 68,
  kPermissionDenied = 70,
  kDiskNotReady = 71,
  kDiskMediaError = 72,
  kNotTheSameDevice = 74,
  kPathFileAccessError = 75,
  kPathNotFound = 76,
  kInvalidDrive = 77,
  kTooManyOpenFiles = 78,
  kTooShortOrZero = 83,
  kLockViolation = 85,
  kSharingViolation = 86,
  kSharingViolationReturned = 87,
  kTooManyLines = 100,
  kUnknownFailure = 127,
};

// The number as FileErrorNumber and the tests see it.
constexpr std::int16_t NumberOf(ErrorNumber number) { return static_cast<std::int16_t>(number); }

}  // namespace jotbox
