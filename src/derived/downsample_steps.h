// The block mean of the downsampling's row kernels, shared by the plain set
// and the vector kernels' short rows, and the vector kernels' walk along a
// row and prefetch.
#pragma once

#include <cstddef>
#include <cstdint>

#include "support/overlapping_blocks.h"

namespace folvex::derived {
// Internal linkage: each kernel file compiles these for its own instruction
// set, and no copy may stand in for another file's.
namespace {

// The truncated mean of the kFactor x kFactor block whose top left pixel is
// at `in` (row step `step`). The sum is at most 16 * 255.
template <int32_t kFactor>
inline uint8_t blockMean(const uint8_t* in, ptrdiff_t step) {
  int32_t sum = 0;
  for (int32_t j = 0; j < kFactor; ++j) {
    for (int32_t k = 0; k < kFactor; ++k) sum += in[j * step + k];
  }
  return static_cast<uint8_t>(sum / (kFactor * kFactor));
}

// out[0] to out[count - 1] of one block row (see DownsampleKernels).
template <int32_t kFactor>
inline void blockMeans(const uint8_t* in, ptrdiff_t step, uint8_t* out, int32_t count) {
  for (int32_t i = 0; i < count; ++i) out[i] = blockMean<kFactor>(in + static_cast<ptrdiff_t>(kFactor) * i, step);
}

// A hint to load the cache line at p of kRows rows (row step `step`). Written
// out for each count: gcc -O2 keeps a loop of four prefetches as a loop.
template <int32_t kRows>
inline void prefetchRows(const uint8_t* p, ptrdiff_t step) {
  static_assert(kRows == 2 || kRows == 4);
  __builtin_prefetch(p);
  __builtin_prefetch(p + step);
  if constexpr (kRows == 4) {
    __builtin_prefetch(p + 2 * step);
    __builtin_prefetch(p + 3 * step);
  }
}

// A vector row kernel's walk (overlappingBlocks): body(i) writes out[i] to
// out[i + kWidth - 1]; rows shorter than one step take the block means.
// The body is called from two places: mark it FOLVEX_ALWAYS_INLINE.
template <int32_t kFactor, int32_t kWidth, class Body>
inline void overRow(const uint8_t* in, ptrdiff_t step, uint8_t* out, int32_t count, Body body) {
  if (count < kWidth) {
    blockMeans<kFactor>(in, step, out, count);
    return;
  }
  overlappingBlocks<kWidth>(count, body);
}

}  // namespace
}  // namespace folvex::derived
