#include "derived/edge_bitmap.h"

#include <cstddef>

#include "cpu/vector_paths.h"
#include "derived/host_simd.h"

namespace folvex {
namespace {

inline int32_t absolute(int32_t v) { return v < 0 ? -v : v; }

}  // namespace

int32_t edgeStrengthRow(const uint8_t* t, const uint8_t* m, const uint8_t* b, uint8_t* out, int32_t width) {
  int32_t largest = 0;
  for (int32_t x = 1; x < width - 1; ++x) {
    const int32_t gx = (t[x + 1] + 2 * m[x + 1] + b[x + 1]) - (t[x - 1] + 2 * m[x - 1] + b[x - 1]);
    const int32_t gy = (b[x - 1] + 2 * b[x] + b[x + 1]) - (t[x - 1] + 2 * t[x] + t[x + 1]);
    const int32_t ax = absolute(gx), ay = absolute(gy);
    const int32_t e = (ax > ay ? ax : ay) >> 2;
    out[x] = static_cast<uint8_t>(e);
    if (e > largest) largest = e;
  }
  return largest;
}

namespace {

inline int32_t stretched(int32_t v, int32_t largest) {
  const int32_t s = v * 1020 / largest;
  return s < 255 ? s : 255;
}

using EdgeRow = int32_t (*)(const uint8_t*, const uint8_t*, const uint8_t*, uint8_t*, int32_t);

// The first pass over every interior row with `row`; returns the largest e.
int32_t edgeStrengths(const uint8_t* input, uint8_t* output, int32_t width, int32_t height, EdgeRow row) {
  const ptrdiff_t step = width;
  int32_t largest = 0;
  for (int32_t y = 1; y < height - 1; ++y) {
    const uint8_t* t = input + static_cast<ptrdiff_t>(y - 1) * step;
    const int32_t e = row(t, t + step, t + 2 * step, output + static_cast<ptrdiff_t>(y) * step, width);
    if (e > largest) largest = e;
  }
  return largest;
}

}  // namespace

void computeEdgeBitmapPlain(const uint8_t* input, uint8_t* output, int32_t width, int32_t height) {
  if (width < 3 || height < 3) return;
  const int32_t largest = edgeStrengths(input, output, width, height, edgeStrengthRow);
  if (largest == 0) return;  // every interior pixel already holds 0
  const ptrdiff_t step = width;
  for (int32_t y = 1; y < height - 1; ++y) {
    uint8_t* out = output + static_cast<ptrdiff_t>(y) * step;
    for (int32_t x = 1; x < width - 1; ++x) out[x] = static_cast<uint8_t>(stretched(out[x], largest));
  }
}

void computeEdgeBitmap(const uint8_t* input, uint8_t* output, int32_t width, int32_t height) {
  if (width < 3 || height < 3) return;
  if (input == output) {
    // One array as both (a VM that pins in place): the plain loops' order
    // defines the result; the vector rows load ahead of their stores and
    // would give other bytes on every processor.
    computeEdgeBitmapPlain(input, output, width, height);
    return;
  }
  EdgeRow row = edgeStrengthRow;
#if FOLVEX_NEON_KERNELS
  const bool neon = neonRuns();
  if (neon && width - 2 >= 16) row = edgeStrengthRowNeon;
#endif
#if FOLVEX_HOST_SIMD
  const bool avx2 = avx2Runs();
  if (avx2 && width - 2 >= 32) {
    row = host::edgeRowAvx2;
  } else if (width - 2 >= 16) {
    row = host::edgeRowSse2;
  }
#endif
  const int32_t largest = edgeStrengths(input, output, width, height, row);
  if (largest == 0) return;
  // The divisor is the same for every pixel: a table of the 256 possible
  // results replaces a division per pixel.
  uint8_t table[256];
  for (int32_t v = 0; v < 256; ++v) table[v] = static_cast<uint8_t>(stretched(v, largest));
  const ptrdiff_t step = width;
  for (int32_t y = 1; y < height - 1; ++y) {
    uint8_t* out = output + static_cast<ptrdiff_t>(y) * step + 1;
#if FOLVEX_NEON_KERNELS
    if (neon) {
      stretchRowNeon(out, width - 2, table);
      continue;
    }
#endif
#if FOLVEX_HOST_SIMD
    if (avx2) {
      host::stretchRowAvx2(out, width - 2, table);
      continue;
    }
#endif
    for (int32_t x = 0; x < width - 2; ++x) out[x] = table[out[x]];
  }
}

}  // namespace folvex
