#include "derived/edge_bitmap.h"

#include <cstddef>

#include "cpu/vector_paths.h"
#include "derived/edge_bitmap_kernels.h"
#include "derived/edge_bitmap_steps.h"

namespace folvex {

// Also the SSE2 set's stretch.
void stretchRowPlain(uint8_t* row, int32_t count, const uint8_t* table) { derived::stretchBytes(row, count, table); }

namespace {

int32_t strengthRowPlain(const uint8_t* t, const uint8_t* m, const uint8_t* b, uint8_t* out, int32_t width) {
  return derived::edgeStrengths(t, m, b, out, width);
}

constexpr EdgeBitmapKernels kPlain = {strengthRowPlain, stretchRowPlain};

using StrengthRow = decltype(EdgeBitmapKernels::strengthRow);

// The first pass over every interior row with `row`; returns the largest e.
int32_t strengthsOfRows(const uint8_t* input, int32_t inputStride, uint8_t* output, int32_t outputStride,
                        int32_t width, int32_t height, StrengthRow row) {
  const ptrdiff_t step = inputStride;
  int32_t largest = 0;
  for (int32_t y = 1; y < height - 1; ++y) {
    const uint8_t* t = input + static_cast<ptrdiff_t>(y - 1) * step;
    const int32_t e = row(t, t + step, t + 2 * step, output + static_cast<ptrdiff_t>(y) * outputStride, width);
    if (e > largest) largest = e;
  }
  return largest;
}

}  // namespace

void computeEdgeBitmapPlain(const uint8_t* input, int32_t inputStride, uint8_t* output, int32_t outputStride,
                            int32_t width, int32_t height) {
  if (width < 3 || height < 3) return;
  const int32_t largest = strengthsOfRows(input, inputStride, output, outputStride, width, height, strengthRowPlain);
  if (largest == 0) return;  // every interior pixel already holds 0
  const ptrdiff_t step = outputStride;
  for (int32_t y = 1; y < height - 1; ++y) {
    uint8_t* out = output + static_cast<ptrdiff_t>(y) * step;
    for (int32_t x = 1; x < width - 1; ++x) out[x] = static_cast<uint8_t>(derived::stretched(out[x], largest));
  }
}

const EdgeBitmapKernels& plainEdgeBitmapKernels() { return kPlain; }

const EdgeBitmapKernels& activeEdgeBitmapKernels() {
#if FOLVEX_NEON_KERNELS
  if (neonRuns()) return neonEdgeBitmapKernels();
#endif
#if FOLVEX_X86_KERNELS
  if (avx2Runs()) return avx2EdgeBitmapKernels();
  if (sse2Runs()) return sse2EdgeBitmapKernels();
#endif
  return plainEdgeBitmapKernels();
}

void computeEdgeBitmapWith(const EdgeBitmapKernels& kernels, const uint8_t* input, int32_t inputStride,
                           uint8_t* output, int32_t outputStride, int32_t width, int32_t height) {
  if (width < 3 || height < 3) return;
  if (input == output) {
    // One array as both (a VM that pins in place): the plain loops' order
    // defines the result; the vector rows load ahead of their stores and
    // would give other bytes on every processor.
    computeEdgeBitmapPlain(input, inputStride, output, outputStride, width, height);
    return;
  }
  const int32_t largest =
      strengthsOfRows(input, inputStride, output, outputStride, width, height, kernels.strengthRow);
  if (largest == 0) return;
  // The divisor is the same for every pixel: a table of the 256 possible
  // results replaces a division per pixel.
  uint8_t table[256];
  for (int32_t v = 0; v < 256; ++v) table[v] = static_cast<uint8_t>(derived::stretched(v, largest));
  const ptrdiff_t step = outputStride;
  for (int32_t y = 1; y < height - 1; ++y) {
    kernels.stretchRow(output + static_cast<ptrdiff_t>(y) * step + 1, width - 2, table);
  }
}

void computeEdgeBitmap(const uint8_t* input, int32_t inputStride, uint8_t* output, int32_t outputStride,
                       int32_t width, int32_t height) {
  computeEdgeBitmapWith(activeEdgeBitmapKernels(), input, inputStride, output, outputStride, width, height);
}

}  // namespace folvex
