// The file and directory services: the DOS-style reading and listing of files
// over the file system seam (console/files/file_system.h). Every primitive that asks
// the file system for something starts with the error number at 0, returns
// its failure value when it fails and leaves an error number in the
// FileErrorState; none ever prompts or stops the program.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "console/device/string_array.h"
#include "console/files/dos_errors.h"
#include "console/files/file_error_state.h"
#include "console/files/file_system.h"
#include "console/files/scanners.h"

namespace jotbox {

// A file that only its owner's write bit would let be changed is read-only,
// as on a file system with a read-only attribute, for root too.
inline bool IsReadOnlyFile(const FileStatus& status) {
  return status.kind == EntryKind::kRegularFile && !status.owner_may_write;
}

// A zero byte inside a name would make the system see a shorter name: another
// file.
inline bool HasZeroByte(std::string_view name) { return name.find('\0') != std::string_view::npos; }

class FileServices {
 public:
  FileServices(FileErrorState& errors, FileSystem& file_system);
  FileServices(const FileServices&) = delete;
  FileServices& operator=(const FileServices&) = delete;
  // Closes every file still open.
  ~FileServices();

  FileErrorState& errors() { return errors_; }
  FileSystem& file_system() { return file_system_; }

  void OpenFile(std::string_view name, std::int16_t& handle);
  std::int32_t FileSize(std::int16_t handle);
  void ReadBlock(std::int16_t handle, std::uint8_t* buffer, std::uint16_t count);
  void CloseFile(std::int16_t handle);
  std::int16_t CountMatchingFiles(std::string_view pattern);
  // Element 0 holds the search pattern; elements 1 on receive one
  // DirEntryText each in their first 37 characters.
  void ListMatchingFiles(StringArray& list);
  // The same, and the identity of the file of each element filled, in the
  // same order: identities[0] belongs to element 1.
  void ListMatchingFiles(StringArray& list, std::vector<FileIdentity>& identities);

  // Number of files open through OpenFile and not closed yet.
  std::size_t OpenHandleCount() const { return descriptors_.size(); }

 private:
  enum class Outcome { kDone, kFailed, kDeviceError };
  struct Request {
    Outcome outcome = Outcome::kDone;
    std::int64_t value = 0;
    DosCode code = DosCode::kNoError;  // of an ordinary failure
  };
  struct Search {
    Outcome outcome = Outcome::kDone;
    DosCode code = DosCode::kNoError;  // when nothing could be found
    std::vector<FolderEntry> files;
  };

  void BeginFileCall();
  void CriticalErrorHandler(CriticalCode critical_code);
  Request GuardedDosCall(const std::function<FileSystemResult()>& request);
  void FailWith(DosCode dos_code);
  bool Succeeded(const Request& request);
  bool TakeFileName(std::string_view name);

  FileSystemResult OpenReadableFile(const std::string& name);
  Search SearchMatchingFiles();
  std::int16_t RegisterDescriptor(int fd);
  int DescriptorOf(std::int16_t handle) const;

  FileErrorState& errors_;
  FileSystem& file_system_;
  // A copy of the name or search pattern of the running primitive.
  std::string file_name_buffer_;
  // Handles from 5 up, each standing for one descriptor of the file system.
  std::map<std::int16_t, int> descriptors_;
};

}  // namespace jotbox
