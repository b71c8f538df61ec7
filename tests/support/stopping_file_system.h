// This system's files, with the program stopped after a chosen step of a
// create, a rename or a removal: killed there (SaveKilled is thrown and
// nothing more of the program runs), or its drive pulled out (every request
// from then on fails as a FUSE drive whose process ended does). The steps of
// a create are those of the real one: created, written, synced, closed.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>
#include <vector>

#include "host/posix_file_system.h"

namespace jotbox::testing {

// The program ends at the step, as a kill -9 ends it.
struct SaveKilled {};

class StoppingFileSystem : public PosixFileSystem {
 public:
  enum class Stop { kKill, kPullDrive };

  // The step after which the program stops, counted from 0; -1: none.
  int stop_after = -1;
  Stop stop = Stop::kKill;
  // Like FAT: a rename cannot refuse to replace and a link is not allowed.
  bool renames_may_replace = false;
  // A number no running process has: the process that is stopped.
  std::int64_t process_number = 4'194'305;

  // Every step taken, as "created NAME", "written NAME", ...
  std::vector<std::string> steps;
  bool pulled = false;

  CreateOutcome CreateWithContent(const std::string& name, std::string_view content) override {
    if (pulled) return CreateOutcome{ENOTCONN, false};
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return CreateOutcome{errno, false};
    const auto fail = [&] {
      ::close(fd);
      return CreateOutcome{ENOTCONN, true};
    };
    if (Step("created", name, fd)) return fail();
    if (::write(fd, content.data(), content.size()) != static_cast<ssize_t>(content.size())) return fail();
    if (Step("written", name, fd)) return fail();
    ::fsync(fd);
    if (Step("synced", name, fd)) return fail();
    ::close(fd);
    return CreateOutcome{};
  }
  int RenameWithoutReplacing(const std::string& from, const std::string& to) override {
    if (pulled) return ENOTCONN;
    if (renames_may_replace) return StatusOf(to).error == 0 ? EEXIST : EPERM;
    // As where a rename is done by linking: the link first, then the old
    // name removed.
    if (::link(from.c_str(), to.c_str()) != 0) return errno;
    if (Step("linked", to)) return ENOTCONN;
    ::unlink(from.c_str());
    Step("named", to);
    return 0;
  }
  int Remove(const std::string& name) override {
    if (pulled) return ENOTCONN;
    const int error = PosixFileSystem::Remove(name);
    if (error == 0 && Step("removed", name)) return 0;
    return error;
  }
  FileSystemResult Open(const std::string& name) override {
    return pulled ? FileSystemResult{-1, ENOTCONN} : PosixFileSystem::Open(name);
  }
  FileStatusResult StatusOf(const std::string& name) override {
    return pulled ? FileStatusResult{{}, ENOTCONN} : PosixFileSystem::StatusOf(name);
  }
  FolderListing ListFolder(const std::string& folder, const std::function<bool(std::string_view)>& wanted) override {
    return pulled ? FolderListing{false, ENOTCONN, {}} : PosixFileSystem::ListFolder(folder, wanted);
  }
  int CreateFolder(const std::string& name) override {
    if (pulled) return ENOTCONN;
    const int error = PosixFileSystem::CreateFolder(name);
    if (error == 0 && Step("claimed", name)) return 0;
    return error;
  }
  int RemoveFolder(const std::string& name) override { return pulled ? ENOTCONN : PosixFileSystem::RemoveFolder(name); }
  int MoveToUnusedName(const std::string& from, const std::string& to) override {
    return pulled ? ENOTCONN : PosixFileSystem::MoveToUnusedName(from, to);
  }
  std::int64_t ProcessNumber() override { return process_number; }

 private:
  // Records the step; true when the drive is pulled after it. A kill throws.
  bool Step(std::string_view what, const std::string& name, int open_descriptor = -1) {
    const int step = static_cast<int>(steps.size());
    steps.push_back(std::string(what) + " " + name);
    if (step != stop_after) return false;
    if (stop == Stop::kPullDrive) {
      pulled = true;
      return true;
    }
    // The kill closes what the process held open.
    if (open_descriptor >= 0) ::close(open_descriptor);
    throw SaveKilled{};
  }
};

}  // namespace jotbox::testing
