// Deterministic frames for the benchmarks: smooth shading with fine detail,
// so no routine meets only constant input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace folvex::bench {

// `rows` rows of `width` pixels into `out` (an NV21 frame is a grey frame of
// height * 3 / 2 rows for this purpose).
inline void fillGreyFrame(uint8_t* out, int32_t width, int32_t rows) {
  uint32_t noise = 12345;
  for (int32_t y = 0; y < rows; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      noise = noise * 1103515245u + 12345u;
      out[static_cast<size_t>(y) * width + x] = static_cast<uint8_t>((x + 2 * y) / 8 + ((noise >> 16) & 31));
    }
  }
}

inline std::vector<uint8_t> greyFrame(int32_t width, int32_t height) {
  std::vector<uint8_t> frame(static_cast<size_t>(width) * height);
  fillGreyFrame(frame.data(), width, height);
  return frame;
}

}  // namespace folvex::bench
