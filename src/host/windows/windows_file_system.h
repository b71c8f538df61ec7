// The file system of Windows, through the Win32 API: notes created with
// CREATE_NEW, flushed before they count as saved, renamed without ever
// replacing a file. Failures are the errno values the file services know; a
// file another program holds open without sharing it is EBUSY.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "console/files/file_system.h"

namespace jotbox {

// The errno value that stands for a Win32 error code.
int ErrnoOfWin32Error(DWORD error);

// UTF-8, as the program holds names, to the UTF-16 of the Win32 calls, and back.
std::wstring WideFromUtf8(std::string_view text);
std::string Utf8FromWide(std::wstring_view text);

class WindowsFileSystem : public FileSystem {
 public:
  WindowsFileSystem() = default;
  ~WindowsFileSystem() override;
  WindowsFileSystem(const WindowsFileSystem&) = delete;
  WindowsFileSystem& operator=(const WindowsFileSystem&) = delete;

  FileSystemResult Open(const std::string& name) override;
  FileStatusResult StatusOfOpen(int descriptor) override;
  FileSystemResult Close(int descriptor) override;
  FileSystemResult Seek(int descriptor, std::int64_t offset, SeekFrom origin) override;
  FileSystemResult Read(int descriptor, std::uint8_t* buffer, std::size_t count) override;
  FolderListing ListFolder(const std::string& folder, const std::function<bool(std::string_view)>& wanted) override;
  FileStatusResult StatusOf(const std::string& name) override;
  CreateOutcome CreateWithContent(const std::string& name, std::string_view content) override;
  int Remove(const std::string& name) override;
  int CreateFolder(const std::string& name) override;
  int RemoveFolder(const std::string& name) override;
  int RenameWithoutReplacing(const std::string& from, const std::string& to) override;
  int MoveToUnusedName(const std::string& from, const std::string& to) override;
  std::int64_t ProcessNumber() override;
  bool IsProcessRunning(std::int64_t process_number) override;
  bool IsSharedFolder(const std::string& folder) override;
  std::time_t CurrentTime() override;
  std::int32_t FreeMemory() override;

 private:
  // The handle of a descriptor; INVALID_HANDLE_VALUE when it names none.
  HANDLE HandleOf(int descriptor) const;

  // Open files by descriptor (its index); INVALID_HANDLE_VALUE where closed.
  std::vector<HANDLE> handles_;
};

// The one file system the program uses.
FileSystem& ThisSystemsFiles();

}  // namespace jotbox
