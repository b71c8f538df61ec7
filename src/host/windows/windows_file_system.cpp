/*
 * Carries out the program's file operations through Win32 while keeping POSIX habits at the
 * surface: small integer descriptors, errno values and UTF-8 names. Names are widened to UTF-16 on
 * the way in, and names found in a folder are narrowed on the way out. An open file's descriptor
 * is its index in handles_, which Open fills, Close empties and the destructor sweeps. Failures
 * pass through one table from Win32 errors to errno, so the last error has to be read before
 * another call can replace it. Questions about processes, drives and memory are answered here too.
 */
#include "host/windows/windows_file_system.h"

#include <cerrno>
#include <ctime>
#include <limits>

#include "host/windows/scoped_handle.h"

namespace jotbox {

namespace {

// FILETIME counts 100 ns steps from 1601; time_t seconds from 1970.
constexpr std::int64_t kFileTimeStepsPerSecond = 10'000'000;
constexpr std::int64_t kSecondsFrom1601To1970 = 11'644'473'600;

// The high half is widened to 64 bits before the shift, since shifting a 32-bit value by 32 is
// undefined.
std::int64_t StepsOf(const FILETIME& time) {
  return static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
}

// A null zone means the system's current one. If either conversion fails, the result is all zeros,
// recognisable by a day of the month of 0. The subtractions follow std::tm's ranges: the year 2024
// is stored as 124 and December as 11.
std::tm LocalTimeOf(const FILETIME& time) {
  SYSTEMTIME utc{};
  SYSTEMTIME local{};
  std::tm tm{};
  if (!FileTimeToSystemTime(&time, &utc) || !SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local)) return tm;
  tm.tm_year = local.wYear - 1900;
  tm.tm_mon = local.wMonth - 1;
  tm.tm_mday = local.wDay;
  tm.tm_hour = local.wHour;
  tm.tm_min = local.wMinute;
  tm.tm_sec = local.wSecond;
  tm.tm_wday = local.wDayOfWeek;
  return tm;
}

FileStatus StatusFromInformation(const BY_HANDLE_FILE_INFORMATION& info) {
  FileStatus status;
  // The link test comes first because a link to a directory carries both attributes and would
  // otherwise be reported as a directory.
  if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    status.kind = EntryKind::kLink;
  } else if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
    status.kind = EntryKind::kDirectory;
  } else {
    status.kind = EntryKind::kRegularFile;
  }
  // Only the read-only attribute is looked at here; access control lists play no part in the
  // answer.
  status.owner_may_write = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) == 0;
  status.identity.device = info.dwVolumeSerialNumber;
  // The file index tells files apart within one volume, so it identifies a file only together with
  // the serial number stored as the device.
  status.identity.inode = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  status.identity.size =
      static_cast<std::int64_t>((static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
  const std::int64_t steps = StepsOf(info.ftLastWriteTime);
  // For 116444736015000000 steps, the division gives 11644473601 seconds, which is 1 after the
  // subtraction, and the 5000000 steps left over become 500000000 ns. Times before 1970 give
  // negative seconds, but the nanoseconds still count forward.
  status.identity.modified = static_cast<std::time_t>(steps / kFileTimeStepsPerSecond - kSecondsFrom1601To1970);
  status.identity.modified_nanoseconds = (steps % kFileTimeStepsPerSecond) * 100;
  status.local_modified = LocalTimeOf(info.ftLastWriteTime);
  return status;
}

FileStatusResult StatusOfHandle(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(handle, &info)) return FileStatusResult{{}, ErrnoOfWin32Error(GetLastError())};
  return FileStatusResult{StatusFromInformation(info), 0};
}

// Full sharing lets an entry be examined while another program has it open for writing or is
// deleting it, provided that program's own sharing mode agrees.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// A name's own entry, never what a link leads to.
HANDLE OpenEntry(const std::wstring& name, DWORD access) {
  // FILE_FLAG_BACKUP_SEMANTICS is what allows a directory to be opened at all; without it, folders
  // could not be given a status.
  return CreateFileW(name.c_str(), access, kShareAll, nullptr, OPEN_EXISTING,
                     FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

// Call this straight after the failing call, because any other Win32 call in between may change
// the thread's last error.
int LastErrno() { return ErrnoOfWin32Error(GetLastError()); }

}  // namespace

// Several Win32 errors share one errno, so the original cause can't be recovered from the result.
// An error without a case becomes EIO; add a case when callers must tell it apart.
int ErrnoOfWin32Error(DWORD error) {
  switch (error) {
    case ERROR_SUCCESS: return 0;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE: return ENOENT;
    case ERROR_DIRECTORY: return ENOTDIR;
    case ERROR_ACCESS_DENIED:
    case ERROR_PRIVILEGE_NOT_HELD: return EACCES;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return EBUSY;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ENOSPC;
    case ERROR_WRITE_PROTECT: return EROFS;
    case ERROR_NOT_READY:
    case ERROR_DEV_NOT_EXIST: return ENXIO;
    case ERROR_BAD_NETPATH:
    case ERROR_NETNAME_DELETED:
    case ERROR_UNEXP_NET_ERR: return ENOTCONN;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME: return EINVAL;
    case ERROR_FILENAME_EXCED_RANGE: return ENAMETOOLONG;
    case ERROR_TOO_MANY_OPEN_FILES: return EMFILE;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return ENOMEM;
    case ERROR_INVALID_HANDLE: return EBADF;
    case ERROR_CANT_RESOLVE_FILENAME: return ELOOP;
    case ERROR_SEM_TIMEOUT: return ETIMEDOUT;
    default: return EIO;  // a read or write fault, a failing device
  }
}

// Converts in two passes, the first measuring and the second filling. Empty text returns early
// because the API treats a length of 0 as an error. As the size is passed explicitly, no
// terminating null is counted in the result.
std::wstring WideFromUtf8(std::string_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), length);
  return wide;
}

// The reverse of WideFromUtf8, with the same measuring pass and the same early return for empty
// text.
std::string Utf8FromWide(std::wstring_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), size, narrow.data(), length, nullptr, nullptr);
  return narrow;
}

// Closes what callers left open; slots already emptied by Close hold INVALID_HANDLE_VALUE and are
// passed over.
WindowsFileSystem::~WindowsFileSystem() {
  for (HANDLE handle : handles_) {
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }
}

// Negative, too large and already closed descriptors all give INVALID_HANDLE_VALUE, which callers
// turn into EBADF.
HANDLE WindowsFileSystem::HandleOf(int descriptor) const {
  if (descriptor < 0 || static_cast<std::size_t>(descriptor) >= handles_.size()) return INVALID_HANDLE_VALUE;
  return handles_[static_cast<std::size_t>(descriptor)];
}

FileSystemResult WindowsFileSystem::Open(const std::string& name) {
  // Shared for reading only, as DOS's compatibility mode lets others read:
  // a program that holds the note open for writing is a sharing violation.
  HANDLE handle = CreateFileW(WideFromUtf8(name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return FileSystemResult{-1, LastErrno()};
  BY_HANDLE_FILE_INFORMATION info{};
  // The open flag makes a link open as itself, so it can be recognised here and refused with ELOOP
  // instead of being followed. The handle is not in the table yet, so it must be closed on this
  // path.
  if (GetFileInformationByHandle(handle, &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    CloseHandle(handle);
    return FileSystemResult{-1, ELOOP};
  }
  // The lowest free slot is used again, so a closed descriptor's number can soon mean another
  // file. With 0, 1 and 2 handed out and 1 closed, the next Open returns 1.
  for (std::size_t i = 0; i < handles_.size(); ++i) {
    if (handles_[i] == INVALID_HANDLE_VALUE) {
      handles_[i] = handle;
      return FileSystemResult{static_cast<std::int64_t>(i), 0};
    }
  }
  handles_.push_back(handle);
  return FileSystemResult{static_cast<std::int64_t>(handles_.size() - 1), 0};
}

FileStatusResult WindowsFileSystem::StatusOfOpen(int descriptor) {
  const HANDLE handle = HandleOf(descriptor);
  if (handle == INVALID_HANDLE_VALUE) return FileStatusResult{{}, EBADF};
  return StatusOfHandle(handle);
}

FileSystemResult WindowsFileSystem::Close(int descriptor) {
  const HANDLE handle = HandleOf(descriptor);
  if (handle == INVALID_HANDLE_VALUE) return FileSystemResult{-1, EBADF};
  // The slot is emptied before the handle is closed, so that even after a failed close neither a
  // second Close nor the destructor touches the handle again.
  handles_[static_cast<std::size_t>(descriptor)] = INVALID_HANDLE_VALUE;
  if (!CloseHandle(handle)) return FileSystemResult{-1, LastErrno()};
  return FileSystemResult{0, 0};
}

FileSystemResult WindowsFileSystem::Seek(int descriptor, std::int64_t offset, SeekFrom origin) {
  const HANDLE handle = HandleOf(descriptor);
  if (handle == INVALID_HANDLE_VALUE) return FileSystemResult{-1, EBADF};
  // Any origin other than kStart and kHere counts from the end of the file. The value returned is
  // the new position measured from the start, whatever the origin.
  const DWORD method = origin == SeekFrom::kStart ? FILE_BEGIN : origin == SeekFrom::kHere ? FILE_CURRENT : FILE_END;
  LARGE_INTEGER distance{};
  distance.QuadPart = offset;
  LARGE_INTEGER position{};
  if (!SetFilePointerEx(handle, distance, &position, method)) return FileSystemResult{-1, EINVAL};
  return FileSystemResult{position.QuadPart, 0};
}

FileSystemResult WindowsFileSystem::Read(int descriptor, std::uint8_t* buffer, std::size_t count) {
  const HANDLE handle = HandleOf(descriptor);
  if (handle == INVALID_HANDLE_VALUE) return FileSystemResult{-1, EBADF};
  // ReadFile takes a 32-bit count, so a larger request is cut down rather than wrapped. Callers
  // must go by the number delivered, which may be less than they asked for and is 0 at the end of
  // the file.
  const DWORD asked = static_cast<DWORD>(std::min<std::size_t>(count, std::numeric_limits<DWORD>::max()));
  DWORD delivered = 0;
  if (!ReadFile(handle, buffer, asked, &delivered, nullptr)) return FileSystemResult{-1, LastErrno()};
  return FileSystemResult{static_cast<std::int64_t>(delivered), 0};
}

FolderListing WindowsFileSystem::ListFolder(const std::string& folder,
                                            const std::function<bool(std::string_view)>& wanted) {
  FolderListing listing;
  // The current folder gets no prefix, so its pattern is a bare *; a folder named notes is
  // searched as notes\*. The same prefix is used again to open each entry.
  const std::wstring prefix = folder.empty() || folder == "." ? std::wstring() : WideFromUtf8(folder) + L"\\";
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileExW((prefix + L"*").c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    // A folder with nothing in it at all (not even . and ..: a drive's root).
    if (error == ERROR_FILE_NOT_FOUND) {
      listing.opened = true;
      return listing;
    }
    listing.error = ErrnoOfWin32Error(error);
    return listing;
  }
  listing.opened = true;
  do {
    const std::string name = Utf8FromWide(found.cFileName);
    // Unwanted names are dropped before anything is opened. In a do-while loop, continue goes to
    // the condition, so FindNextFileW still moves on to the next entry.
    if (name == "." || name == ".." || !wanted(name)) continue;
    // The identity comes from the file itself; one that went meanwhile is left out.
    const ScopedHandle entry(OpenEntry(prefix + found.cFileName, FILE_READ_ATTRIBUTES));
    if (!entry.valid()) continue;
    const FileStatusResult status = StatusOfHandle(entry.get());
    if (status.error != 0) continue;
    listing.entries.push_back(FolderEntry{name, status.status});
  } while (FindNextFileW(search, &found));
  // Read before FindClose, which could replace it. If the search broke off early, the entries
  // gathered so far are returned along with the error, and opened stays true.
  const DWORD error = GetLastError();
  if (error != ERROR_NO_MORE_FILES) listing.error = ErrnoOfWin32Error(error);
  FindClose(search);
  return listing;
}

// Describes the entry itself, so a link is reported as a link. Asking only for
// FILE_READ_ATTRIBUTES means no access to the content is needed.
FileStatusResult WindowsFileSystem::StatusOf(const std::string& name) {
  const ScopedHandle entry(OpenEntry(WideFromUtf8(name), FILE_READ_ATTRIBUTES));
  if (!entry.valid()) return FileStatusResult{{}, LastErrno()};
  return StatusOfHandle(entry.get());
}

CreateOutcome WindowsFileSystem::CreateWithContent(const std::string& name, std::string_view content) {
  const std::wstring wide = WideFromUtf8(name);
  // CREATE_NEW never replaces a file; nobody may open it until it is whole.
  HANDLE handle = CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return CreateOutcome{LastErrno(), false};
  int error = 0;
  while (!content.empty() && error == 0) {
    // Each write asks for at most 1 MiB, and only what was really written is removed, so a short
    // write simply continues. Content of 2.5 MiB takes three writes if each is completed.
    const DWORD asked = static_cast<DWORD>(std::min<std::size_t>(content.size(), 1 << 20));
    DWORD written = 0;
    if (!WriteFile(handle, content.data(), asked, &written, nullptr)) {
      error = LastErrno();
    } else if (written == 0) {
      // A write that succeeds with nothing written would otherwise repeat for ever, so it is
      // treated as a full disk.
      error = ENOSPC;
    } else {
      content.remove_prefix(written);
    }
  }
  // Flushing makes write errors that were held back show up here, before success is reported.
  if (error == 0 && !FlushFileBuffers(handle)) error = LastErrno();
  // CloseHandle stands first in the condition so that it runs even after an earlier error, while
  // the first error is the one kept. The file was opened without sharing, so it has to be closed
  // before it can be deleted below.
  if (!CloseHandle(handle) && error == 0) error = LastErrno();
  if (error == 0) return CreateOutcome{};
  // The second value is true when the incomplete file could not be removed and may still be there;
  // a file already gone counts as removed.
  return CreateOutcome{error, !DeleteFileW(wide.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND};
}

int WindowsFileSystem::Remove(const std::string& name) {
  if (!DeleteFileW(WideFromUtf8(name).c_str())) return LastErrno();
  return 0;
}

int WindowsFileSystem::CreateFolder(const std::string& name) {
  if (!CreateDirectoryW(WideFromUtf8(name).c_str(), nullptr)) return LastErrno();
  return 0;
}

// RemoveDirectoryW refuses a folder that still has something in it, so nothing is deleted along
// with it.
int WindowsFileSystem::RemoveFolder(const std::string& name) {
  if (!RemoveDirectoryW(WideFromUtf8(name).c_str())) return LastErrno();
  return 0;
}

int WindowsFileSystem::RenameWithoutReplacing(const std::string& from, const std::string& to) {
  // Without MOVEFILE_REPLACE_EXISTING the move refuses a taken name.
  if (!MoveFileExW(WideFromUtf8(from).c_str(), WideFromUtf8(to).c_str(), 0)) return LastErrno();
  return 0;
}

// The plain rename is enough here, because the move itself fails on a taken name and no separate
// check can go stale in between.
int WindowsFileSystem::MoveToUnusedName(const std::string& from, const std::string& to) {
  return RenameWithoutReplacing(from, to);
}

std::int64_t WindowsFileSystem::ProcessNumber() { return static_cast<std::int64_t>(GetCurrentProcessId()); }

bool WindowsFileSystem::IsProcessRunning(std::int64_t process_number) {
  // The range is checked before the cast, which would otherwise turn 4294967301 into process 5.
  if (process_number <= 0 || process_number > std::numeric_limits<DWORD>::max()) return false;
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(process_number));
  // Any other failure, such as access denied, means that the process may exist, so it is taken to
  // be running.
  if (process == nullptr) return GetLastError() != ERROR_INVALID_PARAMETER;  // no such process
  DWORD exit_code = 0;
  // A process object can outlive its process while someone holds a handle to it, so opening it
  // proves little and the exit code decides. If the code can't be read, the answer is again
  // running.
  const bool running = !GetExitCodeProcess(process, &exit_code) || exit_code == STILL_ACTIVE;
  CloseHandle(process);
  return running;
}

bool WindowsFileSystem::IsSharedFolder(const std::string& folder) {
  wchar_t volume[MAX_PATH];
  // An empty folder name stands for the current folder. When the volume can't be determined, the
  // folder is taken to be shared, the same answer as for an unknown drive type.
  if (!GetVolumePathNameW(WideFromUtf8(folder.empty() ? "." : folder).c_str(), volume, MAX_PATH)) return true;
  switch (GetDriveTypeW(volume)) {
    case DRIVE_FIXED:
    case DRIVE_REMOVABLE:
    case DRIVE_RAMDISK: return false;
    default: return true;  // a network drive, or one of a kind not known
  }
}

std::time_t WindowsFileSystem::CurrentTime() { return std::time(nullptr); }

std::int32_t WindowsFileSystem::FreeMemory() {
  MEMORYSTATUSEX memory{};
  // GlobalMemoryStatusEx fails unless the structure's size is filled in first.
  memory.dwLength = sizeof memory;
  constexpr auto kLargest = std::numeric_limits<std::int32_t>::max();
  if (!GlobalMemoryStatusEx(&memory)) return kLargest;
  // The available physical memory is capped before narrowing: 8 GiB is reported as 2147483647. The
  // same figure is returned when the query fails, so it can also mean unknown.
  return static_cast<std::int32_t>(std::min<DWORDLONG>(memory.ullAvailPhys, kLargest));
}

// Made on the first call and shared by all callers, who therefore share one descriptor table. Its
// destructor runs at normal program exit.
FileSystem& ThisSystemsFiles() {
  static WindowsFileSystem files;
  return files;
}

}  // namespace jotbox
