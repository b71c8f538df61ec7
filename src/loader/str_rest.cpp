#include "loader/str_rest.h"

#include "console/files/scanners.h"

namespace jotbox {

namespace {

// The words of the buffer as the bytes they were read into, in order.
std::span<const std::uint8_t> BytesOf(std::span<const std::uint16_t> buffer) {
  return {reinterpret_cast<const std::uint8_t*>(buffer.data()), buffer.size_bytes()};
}

// Whether there is text up to offset last: none when the scan found no byte
// but the zero at offset 0 of an all-zero buffer.
bool HoldsText(std::span<const std::uint8_t> bytes, std::int32_t last) {
  return last > 0 || (last == 0 && bytes[0] != 0);
}

// The lines of a text whose last byte is at offset last. The count runs over
// the bytes before the last one, which then decides whether a final CR LF
// starts another line. A text of a single byte leaves nothing to count over,
// yet is a line of its own.
std::int32_t LinesBefore(std::span<const std::uint8_t> bytes, std::int32_t last) {
  return last == 0 ? 1 : CountLinesUnbounded(bytes, last);
}

// Sizing pass: element i becomes a string of blanks as long as its line.
// Returns the number of elements sized.
int SizeLines(StringArray& lines, std::span<const std::uint8_t> bytes, std::int32_t count, std::int32_t last) {
  std::int32_t position = 0;
  int sized = 0;
  for (int index = lines.lower(); sized < count; ++index, ++sized) {
    const std::int32_t length = NextLineLength(bytes, position, last);
    if (length < 0) break;
    lines[index] = std::string(static_cast<std::size_t>(length), ' ');
  }
  return sized;
}

}  // namespace

void SplitBuffer(Console& console, FileErrorState& errors, StringArray& lines, std::span<const std::uint16_t> buffer) {
  console.ClearScreen();
  errors.SetFileError(ErrorNumber::kNone);
  const std::span<const std::uint8_t> bytes = BytesOf(buffer);
  const auto total = static_cast<std::int32_t>(bytes.size());
  const std::int32_t last = LastContentByte(bytes, total);
  if (!HoldsText(bytes, last)) return;
  const std::int32_t count = LinesBefore(bytes, last);
  if (count > lines.size()) {
    errors.SetFileError(ErrorNumber::kTooManyLines);
    return;
  }
  const int sized = SizeLines(lines, bytes, count, last);
  CopyLines(lines, lines.lower(), bytes, sized);
}

}  // namespace jotbox
