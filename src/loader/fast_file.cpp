#include "loader/fast_file.h"

#include <algorithm>
#include <limits>

#include "loader/str_rest.h"

namespace jotbox {

namespace {

constexpr std::int32_t kReserve = 1280;
// The buffer's offsets and the read count are 16-bit.
constexpr std::int32_t kLargestText = 65535;

std::span<std::uint8_t> BytesOf(std::vector<std::uint16_t>& buffer) {
  return {reinterpret_cast<std::uint8_t*>(buffer.data()), buffer.size() * sizeof(std::uint16_t)};
}

}  // namespace

LoaderBudgets LoaderBudgets::Of(FileSystem& file_system) {
  return LoaderBudgets{kLargestText + kReserve, file_system.FreeMemory()};
}

FastFile::FastFile(FileServices& files) : FastFile(files, LoaderBudgets::Of(files.file_system())) {}

FastFile::FastFile(FileServices& files, LoaderBudgets budgets) : files_(files), budgets_(budgets) {}

// The error of the first budget that the size fails, or kNone. The limits are
// taken 64-bit so that a small free amount makes them negative instead of
// wrapping.
ErrorNumber FastFile::CheckBudgets(std::int32_t size) const {
  const std::int64_t string_limit =
      std::min<std::int64_t>(static_cast<std::int64_t>(budgets_.free_string_space) - kReserve, kLargestText);
  if (size > string_limit) return ErrorNumber::kOutOfStringSpace;
  if (size < 1) return ErrorNumber::kInputPastEndOfFile;
  const std::int64_t words = (static_cast<std::int64_t>(size) + 1) / 2;
  if (words * 2 > static_cast<std::int64_t>(budgets_.free_memory) - kReserve) return ErrorNumber::kOutOfMemory;
  return ErrorNumber::kNone;
}

std::int16_t FastFile::LoadTextFile(std::string_view name) {
  FileErrorState& errors = files_.errors();
  std::int16_t handle = -1;
  files_.OpenFile(name, handle);
  if (errors.FileError() != 0) return 0;

  const std::int32_t size = files_.FileSize(handle);
  ErrorNumber loader_error = CheckBudgets(size);
  std::int16_t lines = 0;
  if (loader_error == ErrorNumber::kNone) {
    load_buffer_.emplace(static_cast<std::size_t>((size + 1) / 2), 0);
    const std::span<std::uint8_t> bytes = BytesOf(*load_buffer_);
    files_.ReadBlock(handle, bytes.data(), static_cast<std::uint16_t>(size));
    loader_error = static_cast<ErrorNumber>(errors.FileErrorNumber());
    if (errors.FileError() == 0) {
      // A count past 16 bits cannot be handed back: such a text does not fit
      // as strings.
      const std::int32_t counted = CountLinesUnbounded(bytes, size);
      if (counted > std::numeric_limits<std::int16_t>::max()) {
        loader_error = ErrorNumber::kOutOfStringSpace;
        load_buffer_.reset();
      } else {
        lines = static_cast<std::int16_t>(counted);
      }
    }
  }

  files_.CloseFile(handle);
  if (errors.FileError() == 0) errors.SetFileError(loader_error);
  return lines;
}

void FastFile::FetchLines(Console& console, StringArray& lines) {
  if (!load_buffer_) {
    console.ClearScreen();
    return;
  }
  SplitBuffer(console, files_.errors(), lines, *load_buffer_);
  load_buffer_.reset();
}

}  // namespace jotbox
