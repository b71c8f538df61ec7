// The error codes of the file and directory services and the error numbers
// they stand for, and how a failure of this host is expressed in those codes.
#pragma once

#include <array>
#include <cstdint>

namespace jotbox {

// DOS function error codes, with the codes the services use for their own
// conditions.
namespace dos {
constexpr std::uint8_t kNoError = 0;
constexpr std::uint8_t kFileNotFound = 2;
constexpr std::uint8_t kPathNotFound = 3;
constexpr std::uint8_t kTooManyOpenFiles = 4;
constexpr std::uint8_t kAccessDenied = 5;
constexpr std::uint8_t kInvalidHandle = 6;
constexpr std::uint8_t kOutOfMemory = 8;
constexpr std::uint8_t kNoMoreFiles = 18;
constexpr std::uint8_t kBadFileName = 19;
constexpr std::uint8_t kShortRead = 23;
constexpr std::uint8_t kTooShortOrZero = 27;
constexpr std::uint8_t kLockViolation = 30;
constexpr std::uint8_t kSharingViolation = 31;
}  // namespace dos

// Codes of critical (device) errors.
namespace critical {
constexpr std::uint8_t kWriteProtected = 0;
constexpr std::uint8_t kDriveNotReady = 2;
constexpr std::uint8_t kReadFault = 11;
constexpr std::uint8_t kGeneralFailure = 12;
}  // namespace critical

// Error number of each DOS error code; codes above 33 count as 33.
inline constexpr std::array<std::int16_t, 34> DosErrorNumbers = {
    0,   127, 53,  76,  78,  75,  52,  127, 127, 127, 127, 127,  // 0-11
    127, 127, 127, 77,  75,  74,  53,  64,  58,  61,  67,  62,   // 12-23
    80,  81,  82,  83,  84,  73,  85,  86,  87,  127,            // 24-33
};

// Error number of each critical-error code; codes above 13 count as 13.
inline constexpr std::array<std::int16_t, 14> CriticalErrorNumbers = {
    70, 68, 71, 57, 57, 57, 57, 72, 57, 27, 25, 57, 57, 127,
};

std::int16_t DosErrorNumber(std::uint8_t code);
std::int16_t CriticalErrorNumber(std::uint8_t code);

// A host failure in the terms of the services: either an ordinary DOS error
// code, or a device error with its critical-error code.
struct HostErrorCode {
  bool device = false;
  std::uint8_t code = 0;
};

// Maps an errno value. Everything that is not an ordinary DOS condition is a
// device error.
HostErrorCode ClassifyHostError(int errno_value);

}  // namespace jotbox
