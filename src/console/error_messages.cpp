/*
 * Two independent switches turn an errno into an error number and an error number into its text.
 * The errno goes straight to a number, without the DOS codes, so results can differ from the file
 * services: ENAMETOOLONG gives 64 here but 76 there.
 */
#include "console/error_messages.h"

#include <cerrno>

namespace jotbox {

std::string ErrorMessage(std::int16_t number) {
  switch (number) {
    case 7: return "Out of memory";
    case 14: return "Out of string space";
    case 24: return "Device timeout";
    case 25: return "Device fault";
    case 27: return "Out of paper";
    case 52: return "Bad file name or number";
    case 53: return "File not found";
    case 57: return "Device I/O error";
    case 58: return "File already exists";
    case 61: return "Disk full";
    case 62: return "Input past end of file";
    case 64: return "Bad file name";
    case 67: return "Too many files";
    case 68: return "Device unavailable";
    case 70: return "Permission denied";
    case 71: return "Disk not ready";
    case 72: return "Disk-media error";
    case 75: return "Path/File access error";
    case 76: return "Path not found";
    // Numbers the DOS table can yield, such as 78 and 127, end here, and so does 0.
    default: return "Unprintable error";
  }
}

std::int16_t WriteErrorNumber(int errno_value) {
  switch (errno_value) {
    case ENOSPC:
    case EFBIG:
    case EDQUOT: return 61;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY: return 75;
    case EROFS: return 70;
    case EIO: return 57;
    case ENOENT: return 53;
    case EEXIST: return 58;
    case ENOTDIR:
    case ELOOP: return 76;
    case ENAMETOOLONG:
    case EINVAL: return 64;
    case EMFILE:
    case ENFILE: return 67;
    case ENXIO:
    case ENODEV: return 68;
    case ETIMEDOUT: return 24;
    case ENOMEM: return 7;
    // An errno of 0 also gives 57, so call this only after a failure.
    default: return 57;
  }
}

}  // namespace jotbox
