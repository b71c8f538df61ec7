#include "console/files/scanners.h"

#include <algorithm>
#include <limits>

namespace jotbox {

namespace {

constexpr std::uint8_t kCarriageReturn = 13;
constexpr std::uint8_t kLineFeed = 10;
constexpr std::uint8_t kCtrlZ = 26;

// n limited to what the buffer holds, so no scanner reads past it.
std::int32_t BytesInRange(std::span<const std::uint8_t> buffer, std::int32_t n) {
  return std::clamp<std::int64_t>(n, 0, static_cast<std::int64_t>(buffer.size()));
}

// The first CR at or after from and before to, or -1.
std::int32_t FindCarriageReturn(std::span<const std::uint8_t> buffer, std::int32_t from, std::int32_t to) {
  for (std::int32_t offset = from; offset < to; ++offset) {
    if (buffer[static_cast<std::size_t>(offset)] == kCarriageReturn) return offset;
  }
  return -1;
}

// The byte just after a range; past the end of the buffer it counts as zero.
std::uint8_t ByteAfterRange(std::span<const std::uint8_t> buffer, std::int32_t n) {
  return static_cast<std::size_t>(n) < buffer.size() ? buffer[static_cast<std::size_t>(n)] : 0;
}

}  // namespace

std::int32_t LastContentByte(std::span<const std::uint8_t> buffer, std::int32_t n) {
  std::int32_t last = BytesInRange(buffer, n) - 1;
  while (last > 0 && buffer[static_cast<std::size_t>(last)] == 0) --last;
  if (last < 0) return -1;  // an empty range holds no text
  return buffer[static_cast<std::size_t>(last)] == kCtrlZ ? last - 1 : last;
}

std::int32_t CountLinesUnbounded(std::span<const std::uint8_t> buffer, std::int32_t n) {
  n = BytesInRange(buffer, n);
  if (n == 0) return 0;
  std::int32_t count = 0;
  std::int32_t from = 0;
  for (;;) {
    ++count;
    const std::int32_t cr = FindCarriageReturn(buffer, from, n);
    if (cr < 0 || cr == n - 1) return count;
    const bool closes_last_line =
        cr == n - 2 && buffer[static_cast<std::size_t>(n - 1)] == kLineFeed && ByteAfterRange(buffer, n) == 0;
    if (closes_last_line) return count;
    from = cr + 1;
  }
}

std::int16_t CountLines(std::span<const std::uint8_t> buffer, std::int32_t n) {
  return static_cast<std::int16_t>(
      std::min<std::int32_t>(CountLinesUnbounded(buffer, n), std::numeric_limits<std::int16_t>::max()));
}

std::int32_t NextLineLength(std::span<const std::uint8_t> buffer, std::int32_t& position, std::int32_t end) {
  if (position > end) {
    ++position;
    return -1;
  }
  // Bytes past the buffer are never read: a CR can only be found inside it.
  const std::int32_t readable_end = std::min<std::int64_t>(end, static_cast<std::int64_t>(buffer.size()) - 1);
  const std::int32_t cr = FindCarriageReturn(buffer, std::max(position, 0), readable_end + 1);
  if (cr >= 0) {
    const std::int32_t length = cr - position;
    position = cr + 2;  // the byte after the CR is its LF, whatever it is
    return length;
  }
  const std::int32_t length = end - position + 1;
  position = end + 2;
  return length;
}

void CopyLines(StringArray& lines, int first, std::span<const std::uint8_t> buffer, int k) {
  std::size_t offset = 0;
  for (int index = first; index < first + k && lines.contains(index); ++index) {
    std::string& line = lines[index];
    if (offset < buffer.size()) {
      const auto source = buffer.subspan(offset, std::min(line.size(), buffer.size() - offset));
      std::copy(source.begin(), source.end(), line.begin());
    }
    offset += line.size() + 2;
  }
}

}  // namespace jotbox
