// How a fuzz input stands for bytes that arrive with pauses between them:
// each part is a head byte, then up to 32 bytes. The head's low three bits
// choose the pause before the part, the rest its length less one.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace jotbox::fuzzing {

struct Arrival {
  std::chrono::milliseconds pause;
  std::string_view bytes;
};

inline std::vector<Arrival> Arrivals(std::span<const std::uint8_t> data) {
  using std::chrono::milliseconds;
  // From none to longer than any wait of the decoder, with the ones just
  // either side of its bounds.
  constexpr milliseconds kPauses[] = {milliseconds(0),   milliseconds(10),  milliseconds(30),  milliseconds(120),
                                      milliseconds(499), milliseconds(700), milliseconds(999), milliseconds(1500)};
  std::vector<Arrival> arrivals;
  std::size_t at = 0;
  while (at < data.size()) {
    const std::uint8_t head = data[at++];
    const std::size_t length = std::min<std::size_t>((head >> 3) + 1, data.size() - at);
    arrivals.push_back({kPauses[head & 7], {reinterpret_cast<const char*>(data.data() + at), length}});
    at += length;
  }
  return arrivals;
}

}  // namespace jotbox::fuzzing
