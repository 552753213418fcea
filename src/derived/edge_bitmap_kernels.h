// The row kernels of the edge bitmap, one complete set per instruction set.
// The plain set is the definition; every other set writes exactly the same
// bytes and is directly callable so tests can compare them.
#pragma once

#include <cstdint>

namespace folvex {

struct EdgeBitmapKernels {
  // The first pass over one interior row, for any width >= 3: t, m and b
  // are the rows above, at and below; out[x] = max(|Gx|, |Gy|) >> 2 for x
  // from 1 to width - 2 (0 to 255; the centre pixel takes no part). Returns
  // the largest value written. Reads columns 0 to width - 1 of the three
  // rows; writes out[1] to out[width - 2] and nothing else.
  int32_t (*strengthRow)(const uint8_t* t, const uint8_t* m, const uint8_t* b, uint8_t* out, int32_t width);
  // The stretch of `count` bytes in place, for any count >= 0: v becomes
  // table[v], where table holds min(255, v * 1020 / m), so 255 from 64 on
  // for every m. Reads and writes exactly those bytes, reads the table.
  void (*stretchRow)(uint8_t* row, int32_t count, const uint8_t* table);
};

const EdgeBitmapKernels& plainEdgeBitmapKernels();
// The plain set's stretch, by name, for sets that have no stretch of their own.
void stretchRowPlain(uint8_t* row, int32_t count, const uint8_t* table);
#if FOLVEX_NEON_KERNELS || defined(FOLVEX_NEON_EMULATED)
// On the host through SIMDe, for the tests only.
const EdgeBitmapKernels& neonEdgeBitmapKernels();
#endif
#if defined(__wasm_simd128__)
// WebAssembly's own (edge_bitmap_wasm.cc), the NEON set there.
const EdgeBitmapKernels& wasmEdgeBitmapKernels();
#endif
#if FOLVEX_X86_KERNELS
// SSE2 has no byte shuffle for the table: its stretch is the plain one.
const EdgeBitmapKernels& sse2EdgeBitmapKernels();
const EdgeBitmapKernels& avx2EdgeBitmapKernels();
#endif

// The set computeEdgeBitmap uses on this processor.
const EdgeBitmapKernels& activeEdgeBitmapKernels();

// computeEdgeBitmap over a given set (the public routine passes the active one).
void computeEdgeBitmapWith(const EdgeBitmapKernels& kernels, const uint8_t* input, int32_t inputStride,
                           uint8_t* output, int32_t outputStride, int32_t width, int32_t height);

}  // namespace folvex
