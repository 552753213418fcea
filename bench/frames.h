// Deterministic frames for the benchmarks: smooth shading with fine detail,
// so no routine meets only constant input.
#pragma once

#include <cstdint>
#include <vector>

namespace folvex::bench {

inline std::vector<uint8_t> greyFrame(int32_t width, int32_t height) {
  std::vector<uint8_t> frame(static_cast<size_t>(width) * height);
  uint32_t noise = 12345;
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      noise = noise * 1103515245u + 12345u;
      frame[static_cast<size_t>(y) * width + x] = static_cast<uint8_t>((x + 2 * y) / 8 + ((noise >> 16) & 31));
    }
  }
  return frame;
}

}  // namespace folvex::bench
