// The file system of this POSIX system.
#pragma once

#include <cstdint>
#include <optional>

#include "console/files/file_system.h"
#include "host/system_files.h"

namespace jotbox {

class PosixFileSystem : public FileSystem {
 public:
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

  // The rename by a hard link and the removal of the old name, for a file
  // system whose rename cannot refuse to replace.
  static int RenameByLinking(const std::string& from, const std::string& to);

 protected:
  // Puts the written file, or a folder after a removal in it, on the disk
  // before it counts as done: 0 or the errno. A test's file system watches
  // it here.
  virtual int SyncToDisk(int descriptor);
};

// The memory the system has available now, in bytes; nothing when it cannot
// tell. FreeMemory gives it at most the largest 32-bit value.
std::optional<std::int64_t> AvailableMemory();

}  // namespace jotbox
