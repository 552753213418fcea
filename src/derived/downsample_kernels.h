// The row kernels of the downsampling by 2 and by 4, one complete set per
// instruction set. The plain set is the definition; every other set writes
// exactly the same bytes and is directly callable so tests can compare them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "derived/downsample.h"

namespace folvex {

struct DownsampleKernels {
  // One block row over whole blocks, for any count >= 0: out[i] (i < count)
  // is the truncated mean of the f x f block at input columns f * i to
  // f * i + f - 1 of the f rows from `in` (row step `step`; f = 2 or 4).
  // Reads exactly columns 0 to f * count - 1 of those rows; writes out[0] to
  // out[count - 1] and nothing else. The same columns of the rows at
  // in + ahead may be prefetched (the next block row; 0 when there is
  // none): only a hint, never a read.
  void (*rowBy2)(const uint8_t* in, ptrdiff_t step, uint8_t* out, int32_t count, ptrdiff_t ahead);
  void (*rowBy4)(const uint8_t* in, ptrdiff_t step, uint8_t* out, int32_t count, ptrdiff_t ahead);
};

const DownsampleKernels& plainDownsampleKernels();
#if FOLVEX_NEON_KERNELS || defined(FOLVEX_NEON_EMULATED)
// On the host through SIMDe, for the tests only.
const DownsampleKernels& neonDownsampleKernels();
#endif
#if FOLVEX_X86_KERNELS
const DownsampleKernels& sse2DownsampleKernels();
const DownsampleKernels& avx2DownsampleKernels();
#endif

// The set downsampleImage uses on this processor.
const DownsampleKernels& activeDownsampleKernels();

// downsampleImage over a given set (the public routine passes the active one).
void downsampleImageWith(const DownsampleKernels& kernels, const ByteImage& output, const uint8_t* input,
                         int32_t inputStride, int32_t inputWidth, int32_t inputHeight, int32_t factor);

}  // namespace folvex
