// Frames for the C interface's tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace folvex::testing {

// Text-like content: noise, thin dark strokes on a light page and a step
// edge, so the blur verdict, the edges and the levels all have
// something to find; `paper` and `ink` are the page's two levels.
inline std::vector<uint8_t> pageFrame(int32_t width, int32_t height, uint32_t seed, int32_t paper = 170,
                                      int32_t ink = 30) {
  std::vector<uint8_t> frame(static_cast<size_t>(width) * static_cast<size_t>(height));
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      seed = seed * 1664525u + 1013904223u;
      int32_t v = paper + static_cast<int32_t>(seed >> 28);
      // One-pixel strokes in lines of five rows: fine detail, which the
      // blur verdict counts as sharp.
      if (y % 9 < 5 && x % 5 == 2) v = ink + static_cast<int32_t>(seed >> 29);
      if (x < width / 8) v = 60;
      frame[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] = static_cast<uint8_t>(v);
    }
  }
  return frame;
}

inline std::vector<uint8_t> noiseBytes(size_t count, uint32_t seed) {
  std::vector<uint8_t> bytes(count);
  for (uint8_t& b : bytes) {
    seed = seed * 1664525u + 1013904223u;
    b = static_cast<uint8_t>(seed >> 24);
  }
  return bytes;
}

}  // namespace folvex::testing
