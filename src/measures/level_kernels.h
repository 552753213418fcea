// The kernels of the scene measures (the bucket distribution and the frame
// signature), one complete set per instruction set. The plain set
// (level_kernels.cc) is the definition; every other set writes exactly the
// same bytes and counts, and each is directly callable so the tests run them
// all on the same input.
#pragma once

#include <cstdint>

namespace folvex {

struct LevelKernels {
  // The distribution's pass: writes the levels (pixel >> 4) of the crop,
  // cropW x cropH pixels (both >= 1) at (left, top) of a frame with row step
  // `stride`, into `plane` with row step cropW, and sets counts[k] to the
  // number of those levels equal to k (16 counts). Reads only the crop's
  // bytes; writes exactly the cropW * cropH plane bytes and the counts.
  void (*quantizeCount)(const uint8_t* frame, int32_t stride, int32_t left, int32_t top, int32_t cropW,
                        int32_t cropH, uint8_t* plane, int32_t* counts);
  // The signature's pass over a plane of levels, cropW x cropH (both >= 3,
  // row step cropW): sets histogram[c] to the number of interior pixels of
  // level c that are not flat and histogram[16 + c] to the flat ones (all
  // four edge neighbours on the same level), 32 counts. Reads only the
  // plane; writes only the histogram.
  void (*countInterior)(const uint8_t* plane, int32_t cropW, int32_t cropH, int32_t* histogram);
};

const LevelKernels& plainLevelKernels();

#if FOLVEX_NEON_KERNELS || defined(FOLVEX_NEON_EMULATED)
// NEON (on the host through SIMDe, for the tests only).
const LevelKernels& neonLevelKernels();
#endif

#if defined(__wasm_simd128__)
// WebAssembly's own (level_kernels_wasm.cc), the NEON set there.
const LevelKernels& wasmLevelKernels();
#endif

#if FOLVEX_X86_KERNELS
const LevelKernels& sse2LevelKernels();
const LevelKernels& avx2LevelKernels();
#endif

// The set the scene measures use on this processor.
const LevelKernels& activeLevelKernels();

}  // namespace folvex
