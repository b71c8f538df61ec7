// How a text goes to the printer.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace jotbox {

// Breaks a text into printed lines of at most 80 characters: a line end after
// every 80th character and after the last one.
std::vector<std::string> PrintedLines(std::string_view text);

}  // namespace jotbox
