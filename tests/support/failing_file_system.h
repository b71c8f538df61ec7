// This system's files with chosen requests failing: a fault that real files
// give only under a resource limit, another user or a broken disk, injected
// through the file system seam. Every request not named passes through.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "host/posix_file_system.h"

namespace jotbox::testing {

// The errno each kind of request fails with; 0 lets it through.
struct FileSystemFaults {
  int open = 0;
  int read = 0;
  int list = 0;  // the folder cannot be read
  int create = 0;
  int remove = 0;
  int sync = 0;                             // the write reached the file, the disk refuses it
  int create_folder = 0;                    // refused, though made all the same (fusefat on a full drive)
  int removals_let_through = 0;             // removals that succeed before the remove fault applies
  std::optional<std::int32_t> free_memory;  // what the system says it has
};

class FailingFileSystem : public PosixFileSystem {
 public:
  FileSystemFaults faults;
  // The size of the file at each sync of a created file, in order.
  std::vector<std::int64_t> synced_sizes;

  FileSystemResult Open(const std::string& name) override {
    return faults.open != 0 ? FileSystemResult{-1, faults.open} : PosixFileSystem::Open(name);
  }
  FileSystemResult Read(int descriptor, std::uint8_t* buffer, std::size_t count) override {
    return faults.read != 0 ? FileSystemResult{-1, faults.read} : PosixFileSystem::Read(descriptor, buffer, count);
  }
  FolderListing ListFolder(const std::string& folder, const std::function<bool(std::string_view)>& wanted) override {
    return faults.list != 0 ? FolderListing{false, faults.list, {}} : PosixFileSystem::ListFolder(folder, wanted);
  }
  CreateOutcome CreateWithContent(const std::string& name, std::string_view content) override {
    return faults.create != 0 ? CreateOutcome{faults.create, false} : PosixFileSystem::CreateWithContent(name, content);
  }
  int Remove(const std::string& name) override {
    if (faults.remove == 0) return PosixFileSystem::Remove(name);
    if (faults.removals_let_through > 0) {
      --faults.removals_let_through;
      return PosixFileSystem::Remove(name);
    }
    return faults.remove;
  }
  int CreateFolder(const std::string& name) override {
    const int error = PosixFileSystem::CreateFolder(name);
    return faults.create_folder != 0 && error == 0 ? faults.create_folder : error;
  }
  std::int32_t FreeMemory() override { return faults.free_memory.value_or(PosixFileSystem::FreeMemory()); }

 protected:
  int SyncToDisk(int descriptor) override {
    struct stat written {};
    ::fstat(descriptor, &written);
    if (S_ISREG(written.st_mode)) synced_sizes.push_back(written.st_size);
    return faults.sync != 0 ? faults.sync : PosixFileSystem::SyncToDisk(descriptor);
  }
};

}  // namespace jotbox::testing
