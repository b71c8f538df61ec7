// The start-up screen, stored run-length coded: a header of top, left, bottom
// and right, then cell records (character, attribute) or run records
// (7, count N, character, attribute) standing for N + 1 cells.
#pragma once

#include <cstdint>
#include <span>

namespace jotbox {

std::span<const std::uint8_t> SplashImage();

}  // namespace jotbox
