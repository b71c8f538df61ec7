// The file and directory services: the system's only access to files and
// directories. Every primitive that asks the host for something runs in one
// request frame, returns its failure value when it fails and leaves an error
// number in the FileErrorState; none ever prompts or stops the program.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "console/file_error_state.h"
#include "console/scanners.h"
#include "console/string_array.h"

struct stat;

namespace jotbox {

// The outcome of one host request: a value, or the errno of its failure.
struct HostResult {
  std::int64_t value = 0;
  int error = 0;
};

// What tells one file from another that later takes its name: the file
// itself (device and inode) and the size and modification time it had.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t size = 0;
  std::time_t modified = 0;
  std::int64_t modified_nanoseconds = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// The identity of the file a status describes.
FileIdentity IdentityOf(const struct stat& status);

// A file found by a directory scan.
struct FoundFile {
  std::string name;  // as the file system has it
  FileIdentity identity;
};

struct DirectoryScan {
  bool opened = false;  // false: the directory itself could not be read
  int error = 0;        // 0, or the errno that ended the scan
  std::vector<FoundFile> files;  // in the order the host reported them
};

// The host calls the services make. The default is this POSIX host; a test
// may replace single calls to provoke a device error.
class HostFiles {
 public:
  virtual ~HostFiles() = default;
  // Opens an existing regular file for reading and writing; never creates
  // one and never follows a link in the file's place.
  virtual HostResult Open(const std::string& name);
  virtual HostResult Close(int fd);
  virtual HostResult Seek(int fd, std::int64_t offset, int whence);
  virtual HostResult Read(int fd, std::uint8_t* buffer, std::size_t count);
  // The regular files of a directory whose name is wanted. Links are not
  // followed: a link, like a directory or any other kind of entry, is never
  // found.
  virtual DirectoryScan ScanDirectory(const std::string& directory,
                                      const std::function<bool(std::string_view)>& wanted);
};

class FileServices {
 public:
  explicit FileServices(FileErrorState& errors);
  FileServices(FileErrorState& errors, HostFiles& host);
  FileServices(const FileServices&) = delete;
  FileServices& operator=(const FileServices&) = delete;
  // Closes every file still open.
  ~FileServices();

  FileErrorState& errors() { return errors_; }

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
  // Begins a primitive and ends it on every way out, the failure exit included.
  class FileCallFrame {
   public:
    explicit FileCallFrame(FileServices& services) : services_(services) { services_.BeginFileCall(); }
    ~FileCallFrame() { services_.EndFileCall(); }
    FileCallFrame(const FileCallFrame&) = delete;
    FileCallFrame& operator=(const FileCallFrame&) = delete;

   private:
    FileServices& services_;
  };
  enum class Outcome { Done, Failed, DeviceError };
  struct Request {
    Outcome outcome = Outcome::Done;
    std::int64_t value = 0;
    std::uint8_t code = 0;  // DOS code of an ordinary failure
  };
  struct Search {
    Outcome outcome = Outcome::Done;
    std::uint8_t code = 0;  // DOS code when nothing could be found
    std::vector<FoundFile> files;
  };

  void BeginFileCall();
  void EndFileCall();
  void CriticalErrorHandler(std::uint8_t critical_code);
  Request GuardedDosCall(const std::function<HostResult()>& request);
  void FailWith(std::uint8_t dos_code);
  bool Succeeded(const Request& request);
  bool TakeFileName(std::string_view name);

  Search SearchMatchingFiles();
  std::int16_t RegisterDescriptor(int fd);
  int DescriptorOf(std::int16_t handle) const;

  FileErrorState& errors_;
  HostFiles own_host_;
  HostFiles& host_;
  // A copy of the name or search pattern of the running primitive.
  std::string FileNameBuffer;
  // Handles from 5 up, each standing for one host descriptor.
  std::map<std::int16_t, int> descriptors_;
};

// The 37 characters of a file in a directory listing: name (13), size (8,
// right-aligned), a blank, mm-dd-yy, a blank, hh:mm on the 12-hour clock and
// a or p.
std::string DirEntryText(std::string_view name, std::int64_t size, const struct tm& modified);

// Whether a file name matches a search pattern's name part, as on an 8.3 file
// system: `?` matches any one character or none at the end of the base name
// or extension, `*` the rest of it, letters without regard to case.
bool MatchesSpecification(std::string_view pattern, std::string_view name);

// Natural order of names: runs of digits compare as numbers (note2 before
// note10), letters without regard to case.
bool NaturalLess(std::string_view a, std::string_view b);

}  // namespace jotbox
