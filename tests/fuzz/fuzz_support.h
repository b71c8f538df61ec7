// What the fuzz targets run the core against: a file system held in memory,
// whose folder and one open file are what the fuzzer's bytes make them, and a
// host that shows nothing and has no keys.
#pragma once

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "console/device/host.h"
#include "console/files/file_system.h"

namespace jotbox::fuzzing {

// A target fills file_bytes and folder itself; no method here changes them, and calls that would
// create, remove or rename something fail with EROFS. Paths are ignored throughout, so every name
// opens the same bytes and every folder lists the same entries.
class MemoryFileSystem : public FileSystem {
 public:
  // The bytes of every file that is opened.
  std::string file_bytes;
  // What a listing of any folder gives, before the wanted ones are picked.
  FolderListing folder;

  FileSystemResult Open(const std::string&) override {
    // One file can be open at a time: a second Open fails with EMFILE until Close is called, so a
    // caller that forgets to close sees its next Open fail.
    if (open_) return FileSystemResult{-1, EMFILE};
    open_ = true;
    position_ = 0;
    return FileSystemResult{kDescriptor, 0};
  }
  FileStatusResult StatusOfOpen(int descriptor) override {
    if (!IsOpen(descriptor)) return FileStatusResult{{}, EBADF};
    FileStatus status;
    status.kind = EntryKind::kRegularFile;
    status.owner_may_write = true;
    // Taken from file_bytes, so the size reported agrees with where Read stops.
    status.identity.size = static_cast<std::int64_t>(file_bytes.size());
    return FileStatusResult{status, 0};
  }
  FileSystemResult Close(int descriptor) override {
    if (!IsOpen(descriptor)) return FileSystemResult{-1, EBADF};
    open_ = false;
    return FileSystemResult{0, 0};
  }
  FileSystemResult Seek(int descriptor, std::int64_t offset, SeekFrom origin) override {
    if (!IsOpen(descriptor)) return FileSystemResult{-1, EBADF};
    const std::int64_t base = origin == SeekFrom::kStart  ? 0
                              : origin == SeekFrom::kHere ? position_
                                                          : static_cast<std::int64_t>(file_bytes.size());
    // A refused seek leaves the position as it was. A position past the end is accepted, and Read
    // then delivers nothing.
    if (base + offset < 0) return FileSystemResult{-1, EINVAL};
    position_ = base + offset;
    return FileSystemResult{position_, 0};
  }
  FileSystemResult Read(int descriptor, std::uint8_t* buffer, std::size_t count) override {
    if (!IsOpen(descriptor)) return FileSystemResult{-1, EBADF};
    const auto size = static_cast<std::int64_t>(file_bytes.size());
    // A read near the end is cut short: with 10 bytes in the file and the position at 8, a request
    // for 4 delivers 2.
    const std::int64_t delivered = std::min<std::int64_t>(static_cast<std::int64_t>(count), size - position_);
    // At the end this is 0 and past it negative. Both count as end of file, not as an error, and
    // must return before the copy, where a negative count would turn into a huge size_t.
    if (delivered <= 0) return FileSystemResult{0, 0};
    std::memcpy(buffer, file_bytes.data() + position_, static_cast<std::size_t>(delivered));
    position_ += delivered;
    return FileSystemResult{delivered, 0};
  }
  FolderListing ListFolder(const std::string&, const std::function<bool(std::string_view)>& wanted) override {
    // A folder that cannot be opened has no entries.
    if (!folder.opened) return FolderListing{false, folder.error != 0 ? folder.error : EACCES, {}};
    // The error goes out together with the entries, so a folder that opened can still report a
    // listing that failed part way.
    FolderListing listing{true, folder.error, {}};
    for (const FolderEntry& entry : folder.entries) {
      // The filter sees the name alone; entries of any kind pass, in the order the target gave
      // them.
      if (wanted(entry.name)) listing.entries.push_back(entry);
    }
    return listing;
  }
  // Asking by path finds nothing, although Open succeeds for any path; only StatusOfOpen describes
  // the file.
  FileStatusResult StatusOf(const std::string&) override { return FileStatusResult{{}, ENOENT}; }
  CreateOutcome CreateWithContent(const std::string&, std::string_view) override { return CreateOutcome{EROFS, false}; }
  int Remove(const std::string&) override { return EROFS; }
  int CreateFolder(const std::string&) override { return EROFS; }
  int RemoveFolder(const std::string&) override { return EROFS; }
  int RenameWithoutReplacing(const std::string&, const std::string&) override { return EROFS; }
  int MoveToUnusedName(const std::string&, const std::string&) override { return EROFS; }
  std::int64_t ProcessNumber() override { return 1; }
  bool IsProcessRunning(std::int64_t) override { return true; }
  bool IsSharedFolder(const std::string&) override { return true; }
  std::time_t CurrentTime() override { return 0; }
  std::int32_t FreeMemory() override { return std::numeric_limits<std::int32_t>::max(); }

 private:
  static constexpr int kDescriptor = 7;
  // The number alone is not enough: after Close the same descriptor is refused with EBADF.
  bool IsOpen(int descriptor) const { return open_ && descriptor == kDescriptor; }

  bool open_ = false;
  std::int64_t position_ = 0;
};

// Time stands still here: Now stays at zero, SleepUntil returns at once and no key is ever queued.
// Code that loops until a key or a later time would not come back.
class QuietHost : public Host {
 public:
  DisplayKind GetDisplayKind() override { return DisplayKind::kColour; }
  void Present(const VideoMemory&, const CursorState&) override {}
  void CollectKeys(std::deque<KeyEvent>&) override {}
  void DiscardPendingKeys() override {}
  MonoTime Now() override { return MonoTime{}; }
  void SleepUntil(std::optional<MonoTime>) override {}
  WallTime GetWallTime() override { return WallTime{}; }
  PrintResult Print(std::span<const std::string>, MonoTime, const PrintKeyHandler&) override {
    return PrintResult{PrintOutcome::kFailed, "no printer"};
  }
  void Sound(std::span<const Tone>) override {}
};

// Takes the fuzzer's bytes from the front, a few at a time; zeros once they
// are used up.
class ByteReader {
 public:
  // Only the pointer is kept, so the bytes must outlive the reader.
  ByteReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool empty() const { return size_ == 0; }
  std::uint8_t Byte() {
    // Returning before the pointer moves keeps it from running past the end.
    if (size_ == 0) return 0;
    --size_;
    return *data_++;
  }
  template <typename T>
  T Number() {
    std::uint64_t value = 0;
    // The first byte taken is the highest: 01 02 read as a 16-bit number is 258. If only the 01 is
    // left, a zero fills the low byte and the result is 256.
    for (std::size_t i = 0; i < sizeof(T); ++i) value = value << 8 | Byte();
    // The cast keeps the bit pattern, so FF FF read as std::int16_t is -1; signed types get
    // negative values too.
    return static_cast<T>(value);
  }
  std::string Text(std::size_t length) {
    std::string text;
    while (text.size() < length && size_ > 0) text += static_cast<char>(Byte());
    // Shorter than asked for when the bytes run out, since text, unlike a number, is not filled up
    // with zeros.
    return text;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
};

}  // namespace jotbox::fuzzing
