// Module FASTFILE: loads a whole text file with one read and hands it back as
// an array of lines. The browser creates one per call; the buffer lives from
// a load to the FetchLines that frees it.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "console/device/console.h"
#include "console/device/string_array.h"
#include "console/files/error_numbers.h"
#include "console/files/file_services.h"
#include "console/files/file_system.h"

namespace jotbox {

// What the system can spare for a loaded text: the free string space for the
// bytes as strings, and the free memory for the buffer, in bytes.
struct LoaderBudgets {
  std::int32_t free_string_space = 0;
  std::int32_t free_memory = 0;
  // The string space of 65,535 + 1,280 bytes and the memory the system has
  // available now.
  static LoaderBudgets Of(FileSystem& file_system);
};

class FastFile {
 public:
  explicit FastFile(FileServices& files);
  FastFile(FileServices& files, LoaderBudgets budgets);

  // Number of lines of the file, 0 when the load failed (the error number
  // tells why).
  std::int16_t LoadTextFile(std::string_view name);
  // Splits the loaded text into lines from the array's lower bound on and
  // frees the buffer. With no text loaded it only clears the screen.
  void FetchLines(Console& console, StringArray& lines);

  bool HasLoadBuffer() const { return load_buffer_.has_value(); }

 private:
  ErrorNumber CheckBudgets(std::int32_t size) const;

  FileServices& files_;
  LoaderBudgets budgets_;
  std::optional<std::vector<std::uint16_t>> load_buffer_;
};

}  // namespace jotbox
