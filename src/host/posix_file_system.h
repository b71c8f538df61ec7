// The file system of this POSIX system.
#pragma once

#include "console/file_system.h"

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
  int CreateWithContent(const std::string& name, std::string_view content) override;
  int Remove(const std::string& name) override;
  int RenameWithoutReplacing(const std::string& from, const std::string& to) override;
  int MoveToUnusedName(const std::string& from, const std::string& to) override;
  std::int64_t ProcessNumber() override;
  std::int32_t FreeMemory() override;

  // The rename by a hard link and the removal of the old name, for a file
  // system whose rename cannot refuse to replace.
  static int RenameByLinking(const std::string& from, const std::string& to);
};

// The one file system the program and the real-file tests share.
FileSystem& ThisSystemsFiles();

}  // namespace jotbox
