/*
 * Turns DOS and critical error codes into error numbers, using the code itself as the table index.
 */
#include "console/files/dos_errors.h"

#include <algorithm>

namespace jotbox {

ErrorNumber DosErrorNumber(DosCode code) {
  const auto& table = dos_tables::kDosErrorNumbers;
  // Code 40 is clamped to row 33, kUnknownFailure.
  return table[std::min<std::size_t>(static_cast<std::uint8_t>(code), table.size() - 1)];
}

ErrorNumber CriticalErrorNumber(CriticalCode code) {
  const auto& table = dos_tables::kCriticalErrorNumbers;
  return table[std::min<std::size_t>(static_cast<std::uint8_t>(code), table.size() - 1)];
}

}  // namespace jotbox
