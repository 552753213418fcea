// The x86-64 vector kernels of the derived images, beside their plain
// routines. SSE2 is the baseline of every x86-64 CPU; the AVX2 kernels run
// only where avx2Runs() says the CPU and the OS support them. Each kernel
// is callable directly so tests can compare it with the plain loop.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cpu/vector_paths.h"

#if FOLVEX_X86_KERNELS
#define FOLVEX_HOST_SIMD 1
#else
#define FOLVEX_HOST_SIMD 0
#endif

#if FOLVEX_HOST_SIMD
namespace folvex::host {


// One block row of a downsampling by 2 or by 4 over whole blocks: out[i]
// (i < count) is the truncated mean of the factor x factor block at input
// columns factor * i of the `factor` rows starting at `in` (row step
// `step`). Reads exactly those rows and columns 0 to factor * count - 1.
// The same columns of the rows at in + ahead are prefetched (the next block
// row, so its reads hit the cache; 0 when there is none): only a hint,
// never a read.
void downsampleRowBy2Sse2(const uint8_t* in, ptrdiff_t step, uint8_t* out, int32_t count, ptrdiff_t ahead);
void downsampleRowBy4Sse2(const uint8_t* in, ptrdiff_t step, uint8_t* out, int32_t count, ptrdiff_t ahead);
void downsampleRowBy2Avx2(const uint8_t* in, ptrdiff_t step, uint8_t* out, int32_t count, ptrdiff_t ahead);
void downsampleRowBy4Avx2(const uint8_t* in, ptrdiff_t step, uint8_t* out, int32_t count, ptrdiff_t ahead);

// First pass of the edge bitmap over one interior row: for x from 1 to
// width - 2, out[x] = max(|Gx|, |Gy|) >> 2 of the rows t, m, b (above, at,
// below). Returns the largest value written. Needs width - 2 >= 16 (SSE2)
// or >= 32 (AVX2); reads columns 0 to width - 1 of the three rows only.
int32_t edgeRowSse2(const uint8_t* t, const uint8_t* m, const uint8_t* b, uint8_t* out, int32_t width);
int32_t edgeRowAvx2(const uint8_t* t, const uint8_t* m, const uint8_t* b, uint8_t* out, int32_t width);

// Second pass over `count` bytes in place: v becomes table[v] for v < 64
// and 255 above (where v * 1020 / m >= 255 for every m). Handles any count.
void stretchRowAvx2(uint8_t* row, int32_t count, const uint8_t* table);

}  // namespace folvex::host
#endif
