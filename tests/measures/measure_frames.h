// Frames for the measures tests: noise, the extremes, and blocks of one
// value with some noise (flat and edge pixels of many levels).
#pragma once

#include <cstdint>
#include <vector>

namespace folvex::testing {

// Builds byte frames for the kernel tests, row after row without padding, so the buffer ends at
// the last pixel. The same fill, size and seed give the same bytes; the seed alters just noise and
// blocks.
enum class Fill { kNoise, kWhite, kBlack, kChecker, kBlocks };

inline const char* fillName(Fill fill) {
  switch (fill) {
    case Fill::kNoise: return "noise";
    case Fill::kWhite: return "white";
    case Fill::kBlack: return "black";
    case Fill::kChecker: return "checker";
    case Fill::kBlocks: return "blocks";
  }
  return "?";
}

inline std::vector<uint8_t> frameOf(Fill fill, int32_t width, int32_t height, uint32_t seed) {
  std::vector<uint8_t> f(static_cast<size_t>(width) * height);
  uint32_t state = seed * 2654435761u + 1;
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      state = state * 1664525u + 1013904223u;
      uint8_t v = 0;
      switch (fill) {
        case Fill::kNoise: v = static_cast<uint8_t>(state >> 24); break;
        case Fill::kWhite: v = 255; break;
        case Fill::kBlack: v = 0; break;
        case Fill::kChecker: v = ((x + y) & 1) ? 255 : 0; break;
        case Fill::kBlocks: {
          const bool noisy = ((x / 23) + (y / 17)) % 3 == 0;
          // Outside the noisy tiles the high four bits stay fixed over a 6 x 5 block and the low
          // four vary: at x = 30, y = 0 the value is 80 to 95, so a shift by 4 gives 5.
          v = static_cast<uint8_t>(noisy ? state >> 24 : ((x / 6 + y / 5) % 16) * 16 + ((state >> 28) & 15));
          break;
        }
      }
      f[static_cast<size_t>(y) * width + x] = v;
    }
  }
  return f;
}

}  // namespace folvex::testing
