// The inner loops of the motion cue, one complete set per instruction set.
// The plain set is the definition; every other set gives exactly the same
// values and is directly callable so tests can compare them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace folvex {

struct MotionKernels {
  // pairs[i] for i < bytes / 2 (bytes even): the sum, over the runs r <
  // count (at most 48) and their two rows q (at runs[r] + q * stride), of
  // bytes offset + 2i and offset + 2i + 1. Reads those bytes only.
  void (*columnPairs)(const uint8_t* const* runs, int32_t count, ptrdiff_t stride, int32_t offset, int32_t bytes,
                      uint16_t* pairs);
  // For each cell row cy < cellRows of f rows from `first` (rows `stride`
  // apart), sums[cy]: the bytes 0 to 31 at `first` and, when `second` is
  // not null, at `second` on rows 0, 2, 4, ... < f of that cell row. The rows
  // 8 further down may be prefetched (a hint only).
  void (*rowRuns)(const uint8_t* first, const uint8_t* second, ptrdiff_t stride, int32_t f, int32_t cellRows,
                  int32_t* sums);
  // The sum of |a[i] - b[i]| for i < n (every difference below 2^18 in
  // size); but as soon as a whole block of 16 from the start brings the sum
  // past `bound`, that partial sum, with *whole false (else true).
  int32_t (*absoluteDifferences)(const int32_t* a, const int32_t* b, int32_t n, int32_t bound, bool* whole);
};

const MotionKernels& plainMotionKernels();
#if FOLVEX_NEON_KERNELS || defined(FOLVEX_NEON_EMULATED)
// On the host through SIMDe, for the tests only.
const MotionKernels& neonMotionKernels();
#endif

// The set the motion cue uses on this processor.
const MotionKernels& activeMotionKernels();

}  // namespace folvex
