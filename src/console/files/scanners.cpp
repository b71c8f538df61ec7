#include "console/files/scanners.h"

#include <algorithm>
#include <limits>

namespace jotbox {

namespace {

constexpr std::uint8_t kCarriageReturn = 13;
constexpr std::uint8_t kLineFeed = 10;
constexpr std::uint8_t kCtrlZ = 26;

// byte_count limited to what the buffer holds, so no scanner reads past it.
std::int32_t BytesInRange(std::span<const std::uint8_t> buffer, std::int32_t byte_count) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(byte_count, 0, static_cast<std::int64_t>(buffer.size())));
}

// The first CR at or after from and before to, or -1.
std::int32_t FindCarriageReturn(std::span<const std::uint8_t> buffer, std::int32_t from, std::int32_t to) {
  for (std::int32_t offset = from; offset < to; ++offset) {
    if (buffer[static_cast<std::size_t>(offset)] == kCarriageReturn) return offset;
  }
  return -1;
}

// The byte just after a range; past the end of the buffer it counts as zero.
std::uint8_t ByteAfterRange(std::span<const std::uint8_t> buffer, std::int32_t byte_count) {
  return static_cast<std::size_t>(byte_count) < buffer.size() ? buffer[static_cast<std::size_t>(byte_count)] : 0;
}

}  // namespace

std::int32_t LastContentByte(std::span<const std::uint8_t> buffer, std::int32_t byte_count) {
  std::int32_t last = BytesInRange(buffer, byte_count) - 1;
  while (last > 0 && buffer[static_cast<std::size_t>(last)] == 0) --last;
  if (last < 0) return -1;  // an empty range holds no text
  return buffer[static_cast<std::size_t>(last)] == kCtrlZ ? last - 1 : last;
}

std::int32_t CountLinesUnbounded(std::span<const std::uint8_t> buffer, std::int32_t byte_count) {
  byte_count = BytesInRange(buffer, byte_count);
  if (byte_count == 0) return 0;
  std::int32_t count = 0;
  std::int32_t from = 0;
  for (;;) {
    ++count;
    const std::int32_t cr = FindCarriageReturn(buffer, from, byte_count);
    if (cr < 0 || cr == byte_count - 1) return count;
    const bool closes_last_line = cr == byte_count - 2 &&
                                  buffer[static_cast<std::size_t>(byte_count - 1)] == kLineFeed &&
                                  ByteAfterRange(buffer, byte_count) == 0;
    if (closes_last_line) return count;
    from = cr + 1;
  }
}

std::int16_t CountLines(std::span<const std::uint8_t> buffer, std::int32_t byte_count) {
  return static_cast<std::int16_t>(
      std::min<std::int32_t>(CountLinesUnbounded(buffer, byte_count), std::numeric_limits<std::int16_t>::max()));
}

std::int32_t NextLineLength(std::span<const std::uint8_t> buffer, std::int32_t& position, std::int32_t end) {
  if (position > end) {
    ++position;
    return -1;
  }
  // Bytes past the buffer are never read: a CR can only be found inside it.
  const auto readable_end =
      static_cast<std::int32_t>(std::min<std::int64_t>(end, static_cast<std::int64_t>(buffer.size()) - 1));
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

void CopyLines(StringArray& lines, int first, std::span<const std::uint8_t> buffer, int line_count) {
  std::size_t offset = 0;
  for (int index = first; index < first + line_count && lines.contains(index); ++index) {
    std::string& line = lines[index];
    if (offset < buffer.size()) {
      const auto source = buffer.subspan(offset, std::min(line.size(), buffer.size() - offset));
      std::copy(source.begin(), source.end(), line.begin());
    }
    offset += line.size() + 2;
  }
}

}  // namespace jotbox
