// The one error number of the file and directory services, with the
// critical-error flag that a device error raises while a request is under way.
// The shell creates one and hands it down; nothing else keeps an error state.
#pragma once

#include <cstdint>

#include "console/error_numbers.h"

namespace jotbox {

class FileErrorState {
 public:
  // -1 when the error number is not 0, else 0.
  std::int16_t FileError() const { return number_ != 0 ? -1 : 0; }
  std::int16_t FileErrorNumber() const { return number_; }
  void SetFileError(std::int16_t number) { number_ = number; }
  void SetFileError(ErrorNumber number) { number_ = NumberOf(number); }

  // Used by the services' request frame only.
  void RaiseCriticalError(ErrorNumber number) {
    number_ = NumberOf(number);
    critical_ = true;
  }
  void ClearCriticalError() { critical_ = false; }
  // True when the flag was set; clears it.
  bool TakeCriticalError() {
    const bool was_set = critical_;
    critical_ = false;
    return was_set;
  }

 private:
  std::int16_t number_ = 0;
  bool critical_ = false;
};

}  // namespace jotbox
