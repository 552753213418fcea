// The scalar steps the plain motion kernels and the vector kernels' tails
// share.
#pragma once

#include <cstddef>
#include <cstdint>

namespace folvex {
namespace {

// pairs[i] for first <= i < bytes / 2, as MotionKernels::columnPairs defines them.
inline void columnPairsFrom(int32_t first, const uint8_t* const* runs, int32_t count, ptrdiff_t stride, int32_t offset,
                            int32_t bytes, uint16_t* pairs) {
  for (int32_t i = first; i < bytes / 2; ++i) {
    int32_t sum = 0;
    for (int32_t r = 0; r < count; ++r) {
      const uint8_t* p = runs[r] + offset + 2 * i;
      sum += (p[0] + p[1]) + (p[stride] + p[stride + 1]);
    }
    pairs[i] = static_cast<uint16_t>(sum);
  }
}

}  // namespace
}  // namespace folvex
