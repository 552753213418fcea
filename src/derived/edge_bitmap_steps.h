// The per-pixel steps of the edge bitmap, shared by the plain loops and the
// vector kernels' ends.
#pragma once

#include <cstdint>

namespace folvex::derived {
// Internal linkage: each kernel file compiles these for its own instruction
// set, and no copy may stand in for another file's.
namespace {

// max(|Gx|, |Gy|) >> 2 at column x of the rows t, m, b (above, at, below):
// Gx = (tr + 2 mr + br) - (tl + 2 ml + bl), Gy = (bl + 2 bc + br) -
// (tl + 2 tc + tr). |G| <= 1020, so the result fits a byte.
inline int32_t edgeStrength(const uint8_t* t, const uint8_t* m, const uint8_t* b, int32_t x) {
  const int32_t gx = (t[x + 1] + 2 * m[x + 1] + b[x + 1]) - (t[x - 1] + 2 * m[x - 1] + b[x - 1]);
  const int32_t gy = (b[x - 1] + 2 * b[x] + b[x + 1]) - (t[x - 1] + 2 * t[x] + t[x + 1]);
  const int32_t ax = gx < 0 ? -gx : gx;
  const int32_t ay = gy < 0 ? -gy : gy;
  return (ax > ay ? ax : ay) >> 2;
}

// The first pass over columns 1 to width - 2 of one row; returns the
// largest strength written.
inline int32_t edgeStrengths(const uint8_t* t, const uint8_t* m, const uint8_t* b, uint8_t* out, int32_t width) {
  int32_t largest = 0;
  for (int32_t x = 1; x < width - 1; ++x) {
    const int32_t e = edgeStrength(t, m, b, x);
    out[x] = static_cast<uint8_t>(e);
    if (e > largest) largest = e;
  }
  return largest;
}

// The stretch of strength v against the largest strength (above 0).
inline int32_t stretched(int32_t v, int32_t largest) {
  const int32_t s = v * 1020 / largest;
  return s < 255 ? s : 255;
}

// The stretch through the table of stretched() values.
inline void stretchBytes(uint8_t* row, int32_t count, const uint8_t* table) {
  for (int32_t x = 0; x < count; ++x) row[x] = table[row[x]];
}

}  // namespace
}  // namespace folvex::derived
