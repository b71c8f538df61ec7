// The buffer scanners: find the lines of a text held in a byte buffer of at
// most 65,535 bytes. Only CR ends a line; the byte after a CR is taken as its
// LF. They touch no file and never change the error state.
//
// Offsets and lengths are 32-bit: a buffer of up to 65,535 bytes has offsets
// that a signed 16-bit value cannot hold.
#pragma once

#include <cstdint>
#include <span>

#include "console/device/string_array.h"

namespace jotbox {

// Offset of the last byte of the text in the first byte_count bytes once
// trailing zero bytes and one final Ctrl-Z are removed; -1 when nothing is
// left.
std::int32_t LastContentByte(std::span<const std::uint8_t> buffer, std::int32_t byte_count);

// Number of lines in the first byte_count bytes. A 16-bit count: a range
// with more lines than 32,767 gives 32,767 (CountLinesUnbounded tells the
// true number).
// Not reached: the loader counts with CountLinesUnbounded.
std::int16_t CountLines(std::span<const std::uint8_t> buffer, std::int32_t byte_count);
// The same count without the 16-bit limit; up to 65,535 for 65,535 CRs.
std::int32_t CountLinesUnbounded(std::span<const std::uint8_t> buffer, std::int32_t byte_count);

// Length of the line at position (bytes up to end, both included may be
// read), or -1 when position is past end; position moves to the next line.
std::int32_t NextLineLength(std::span<const std::uint8_t> buffer, std::int32_t& position, std::int32_t end);

// Fills line_count consecutive elements from first on with the lines of the
// buffer, each element keeping its length.
void CopyLines(StringArray& lines, int first, std::span<const std::uint8_t> buffer, int line_count);

}  // namespace jotbox
