// The scalar steps of the scene measures, written once: the plain loops are
// made of them, and the vector kernels finish their tails with them. Each is
// static: a copy built in a NEON or AVX2 source must never serve the plain
// code on a CPU without the extension.
#pragma once

#include <cstddef>
#include <cstdint>

namespace folvex {

// The level of a pixel: its brightness bucket, 0 to 15.
static inline uint8_t levelOf(uint8_t pixel) { return static_cast<uint8_t>(pixel >> 4); }

// Whether the level at p is flat: its four edge neighbours (row step `step`)
// are on the same level.
static inline bool isFlat(const uint8_t* p, ptrdiff_t step) {
  const uint8_t c = p[0];
  return p[-1] == c && p[1] == c && p[-step] == c && p[step] == c;
}

}  // namespace folvex
