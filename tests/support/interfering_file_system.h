// This system's files with another program's hand in the moment a file is
// moved aside, and, when asked, without a rename that refuses to replace or a
// hard link, as FAT and exFAT give them through FUSE. Every other request
// passes through.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "host/posix_file_system.h"

namespace jotbox::testing {

class InterferingFileSystem : public PosixFileSystem {
 public:
  // Run with the two names of a move aside, just before and just after it.
  std::function<void(const std::string& from, const std::string& to)> before_move;
  std::function<void(const std::string& from, const std::string& to)> after_move;
  // Like FAT: a rename to a free name cannot refuse to replace (EINVAL) and
  // a link is not allowed (EPERM); a taken name is still refused, as the
  // kernel looks it up first.
  bool renames_may_replace = false;
  int moves = 0;  // moves aside made
  // Run after each file read is closed, as when another program's hand comes
  // right after a check of the file's bytes.
  std::function<void()> after_close;
  // Like smbnetfs: a create looks whether the name is taken and then makes
  // the file, replacing one that another mount made in between (the hand
  // run with the name at that moment).
  bool creates_look_first = false;
  std::function<void(const std::string& name)> between_look_and_create;
  std::int64_t process_number = 4'194'305;

  CreateOutcome CreateWithContent(const std::string& name, std::string_view content) override {
    if (!creates_look_first) return PosixFileSystem::CreateWithContent(name, content);
    if (StatusOf(name).error == 0) return CreateOutcome{EEXIST, false};
    if (between_look_and_create) between_look_and_create(name);
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return CreateOutcome{errno, false};
    const bool written = ::write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
    ::close(fd);
    return CreateOutcome{written ? 0 : EIO, false};
  }
  std::int64_t ProcessNumber() override { return process_number; }

  FileSystemResult Close(int descriptor) override {
    const FileSystemResult closed = PosixFileSystem::Close(descriptor);
    if (after_close) after_close();
    return closed;
  }

  int RenameWithoutReplacing(const std::string& from, const std::string& to) override {
    if (!renames_may_replace) return PosixFileSystem::RenameWithoutReplacing(from, to);
    if (StatusOf(to).error == 0) return EEXIST;
    return EPERM;
  }
  int MoveToUnusedName(const std::string& from, const std::string& to) override {
    if (before_move) before_move(from, to);
    const int error = PosixFileSystem::MoveToUnusedName(from, to);
    if (error == 0) ++moves;
    if (after_move) after_move(from, to);
    return error;
  }
};

}  // namespace jotbox::testing
