// The error codes of the file and directory services and the error numbers
// they stand for, and how a failure of the operating system is expressed in
// those codes.
#pragma once

#include <array>
#include <cstdint>

#include "console/files/error_numbers.h"

namespace jotbox {

// DOS function error codes, with the codes the services use for their own
// conditions. A number space of its own: where a code has the name of an error
// number it stands for that number (DosCode::kBadFileName, 19, for
// ErrorNumber::kBadFileName, 64).
enum class DosCode : std::uint8_t {
  kNoError = 0,
  kFileNotFound = 2,
  kPathNotFound = 3,
  kTooManyOpenFiles = 4,
  kAccessDenied = 5,
  kInvalidHandle = 6,
  kInsufficientMemory = 8,  // no error number of its own: 127
  kNoMoreFiles = 18,
  kBadFileName = 19,
  kShortRead = 23,
  kTooShortOrZero = 27,
  kLockViolation = 30,
  kSharingViolation = 31,
};

// Codes of critical (device) errors.
enum class CriticalCode : std::uint8_t {
  kWriteProtected = 0,
  kDriveNotReady = 2,
  kReadFault = 11,
  kGeneralFailure = 12,
};

namespace dos_tables {
using E = ErrorNumber;
// Error number of each DOS error code; codes above 33 count as 33. The rows
// that no operation produces complete the table with their bare numbers.
// clang-format off
inline constexpr std::array<ErrorNumber, 34> kDosErrorNumbers = {
    E::kNone,               E::kUnknownFailure,       E::kFileNotFound,         E::kPathNotFound,          // 0-3
    E::kTooManyOpenFiles,   E::kPathFileAccessError,  E::kBadFileNameOrNumber,  E::kUnknownFailure,        // 4-7
    E::kUnknownFailure,     E::kUnknownFailure,       E::kUnknownFailure,       E::kUnknownFailure,        // 8-11
    E::kUnknownFailure,     E::kUnknownFailure,       E::kUnknownFailure,       E::kInvalidDrive,          // 12-15
    E::kPathFileAccessError, E::kNotTheSameDevice,    E::kFileNotFound,         E::kBadFileName,           // 16-19
    E::kFileAlreadyExists,  E::kDiskFull,             E::kTooManyFiles,         E::kInputPastEndOfFile,    // 20-23
    E{80},                  E{81},                    E{82},                    E::kTooShortOrZero,        // 24-27
    E{84},                  E{73},                    E::kLockViolation,        E::kSharingViolation,      // 28-31
    E::kSharingViolationReturned, E::kUnknownFailure,                                                      // 32-33
};
// clang-format on

// Error number of each critical-error code; codes above 13 count as 13.
inline constexpr std::array<ErrorNumber, 14> kCriticalErrorNumbers = {
    E::kPermissionDenied, E::kDeviceUnavailable, E::kDiskNotReady,  E::kDeviceIoError,   // 0-3
    E::kDeviceIoError,    E::kDeviceIoError,     E::kDeviceIoError, E::kDiskMediaError,  // 4-7
    E::kDeviceIoError,    E::kOutOfPaper,        E::kDeviceFault,   E::kDeviceIoError,   // 8-11
    E::kDeviceIoError,    E::kUnknownFailure,                                            // 12-13
};
}  // namespace dos_tables

ErrorNumber DosErrorNumber(DosCode code);
ErrorNumber CriticalErrorNumber(CriticalCode code);

// A failure of the operating system in the terms of the services: either an
// ordinary DOS error code, or a device error with its critical-error code.
struct ServiceFailure {
  bool device = false;
  DosCode code = DosCode::kNoError;                       // when ordinary
  CriticalCode critical = CriticalCode::kGeneralFailure;  // when a device error
  ErrorNumber Number() const { return device ? CriticalErrorNumber(critical) : DosErrorNumber(code); }
};

}  // namespace jotbox
