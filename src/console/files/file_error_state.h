// The one error number of the file and directory services. The shell creates
// one and hands it down; nothing else keeps an error state.
#pragma once

#include <cstdint>

#include "console/files/error_numbers.h"

namespace jotbox {

class FileErrorState {
 public:
  // -1 when the error number is not 0, else 0.
  std::int16_t FileError() const { return number_ != 0 ? -1 : 0; }
  std::int16_t FileErrorNumber() const { return number_; }
  void SetFileError(std::int16_t number) { number_ = number; }
  void SetFileError(ErrorNumber number) { number_ = NumberOf(number); }

 private:
  std::int16_t number_ = 0;
};

}  // namespace jotbox
