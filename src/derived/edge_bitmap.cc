#include "derived/edge_bitmap.h"

#include <cstddef>

namespace folvex {
namespace {

inline int32_t absolute(int32_t v) { return v < 0 ? -v : v; }

// First pass over the interior: e = max(|Gx|, |Gy|) >> 2 (0 to 255; the
// centre pixel takes no part). Returns the largest e.
int32_t edgeStrengths(const uint8_t* input, uint8_t* output, int32_t width, int32_t height) {
  const ptrdiff_t step = width;
  int32_t largest = 0;
  for (int32_t y = 1; y < height - 1; ++y) {
    const uint8_t* t = input + static_cast<ptrdiff_t>(y - 1) * step;
    const uint8_t* m = t + step;
    const uint8_t* b = m + step;
    uint8_t* out = output + static_cast<ptrdiff_t>(y) * step;
    for (int32_t x = 1; x < width - 1; ++x) {
      const int32_t gx = (t[x + 1] + 2 * m[x + 1] + b[x + 1]) - (t[x - 1] + 2 * m[x - 1] + b[x - 1]);
      const int32_t gy = (b[x - 1] + 2 * b[x] + b[x + 1]) - (t[x - 1] + 2 * t[x] + t[x + 1]);
      const int32_t ax = absolute(gx), ay = absolute(gy);
      const int32_t e = (ax > ay ? ax : ay) >> 2;
      out[x] = static_cast<uint8_t>(e);
      if (e > largest) largest = e;
    }
  }
  return largest;
}

inline int32_t stretched(int32_t v, int32_t largest) {
  const int32_t s = v * 1020 / largest;
  return s < 255 ? s : 255;
}

}  // namespace

void computeEdgeBitmapPlain(const uint8_t* input, uint8_t* output, int32_t width, int32_t height) {
  if (width < 3 || height < 3) return;
  const int32_t largest = edgeStrengths(input, output, width, height);
  if (largest == 0) return;  // every interior pixel already holds 0
  const ptrdiff_t step = width;
  for (int32_t y = 1; y < height - 1; ++y) {
    uint8_t* out = output + static_cast<ptrdiff_t>(y) * step;
    for (int32_t x = 1; x < width - 1; ++x) out[x] = static_cast<uint8_t>(stretched(out[x], largest));
  }
}

void computeEdgeBitmap(const uint8_t* input, uint8_t* output, int32_t width, int32_t height) {
  if (width < 3 || height < 3) return;
  const int32_t largest = edgeStrengths(input, output, width, height);
  if (largest == 0) return;
  // The divisor is the same for every pixel: one table of the 256 possible
  // results replaces a division per pixel.
  uint8_t table[256];
  for (int32_t v = 0; v < 256; ++v) table[v] = static_cast<uint8_t>(stretched(v, largest));
  const ptrdiff_t step = width;
  for (int32_t y = 1; y < height - 1; ++y) {
    uint8_t* out = output + static_cast<ptrdiff_t>(y) * step;
    for (int32_t x = 1; x < width - 1; ++x) out[x] = table[out[x]];
  }
}

}  // namespace folvex
