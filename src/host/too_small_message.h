// What stands in for the screen while the terminal is smaller than the
// program's 80x25.
#pragma once

#include <string>
#include <vector>

namespace jotbox {

// The lines of the message for a terminal of columns x rows: the size the
// program needs, the size now, and that keys do nothing until the terminal is
// that size again. Wrapped between words to fit; from 20x5 up every line is
// whole and the message says all of it. Below that it is cut to fit.
std::vector<std::string> TooSmallMessage(int columns, int rows);

}  // namespace jotbox
