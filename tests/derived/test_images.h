// Deterministic test images for the derived-image suites.
#pragma once

#include <cstdint>
#include <vector>

namespace folvex::testing {

// width * height bytes, exactly (so a read past the end trips ASan), each
// pseudo-random from 0 to `amplitude`.
inline std::vector<uint8_t> noiseImage(int32_t width, int32_t height, uint32_t seed, int amplitude = 255) {
  std::vector<uint8_t> image(static_cast<size_t>(width) * static_cast<size_t>(height));
  uint32_t state = seed * 2654435761u + 1u;
  for (uint8_t& p : image) {
    state = state * 1664525u + 1013904223u;
    p = static_cast<uint8_t>((state >> 24) % static_cast<uint32_t>(amplitude + 1));
  }
  return image;
}

}  // namespace folvex::testing
