// A dynamic array of texts with declared bounds, as the routines that create
// and free them use it: element i of an array from lower to upper.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace jotbox {

class StringArray {
 public:
  StringArray() = default;
  // Elements lower to upper, all empty (none when upper < lower).
  StringArray(int lower, int upper)
      : lower_(lower), items_(upper >= lower ? static_cast<std::size_t>(upper - lower + 1) : 0) {}

  int lower() const { return lower_; }
  int upper() const { return lower_ + static_cast<int>(items_.size()) - 1; }
  int size() const { return static_cast<int>(items_.size()); }
  bool contains(int index) const { return index >= lower_ && index <= upper(); }

  std::string& operator[](int index) { return items_.at(static_cast<std::size_t>(index - lower_)); }
  const std::string& operator[](int index) const { return items_.at(static_cast<std::size_t>(index - lower_)); }

 private:
  int lower_ = 0;
  std::vector<std::string> items_;
};

}  // namespace jotbox
