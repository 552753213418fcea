// The kernels the blur verdict is built from, one complete set per
// instruction set. The plain set is the definition (haar_wavelet.cc,
// blur_classification.cc); every other set gives exactly its plane and its
// counts, and is directly callable so tests can compare them.
#pragma once

#include <cstdint>

#include "sharpness/blur_classification.h"
#include "sharpness/haar_wavelet.h"

namespace folvex {

struct SharpnessKernels {
  // Three Haar levels of the qw x qh region of `frame` (rows frameStride
  // bytes apart) at (x0, y0) into ws.waveletPlane, laid out as haar_wavelet.h says
  // (0 <= qw, qh <= 256). Reads only the region's bytes; writes only the
  // first qw * qh plane entries and ws.approximations.
  void (*haarDecompose)(HaarWorkspace& ws, const uint8_t* frame, int32_t frameStride, int32_t x0, int32_t y0,
                        int32_t qw, int32_t qh);
  // The edge and sharp-edge counts of the qw x qh decomposition in
  // ws.waveletPlane (0 <= qw, qh <= 256), whose details lie in -128..128 as
  // a decomposition's do. Reads only the first qw * qh plane entries and
  // writes nothing.
  EdgeCounts (*countSharpEdges)(HaarWorkspace& ws, int32_t qw, int32_t qh);
};

// The definitions.
const SharpnessKernels& plainSharpnessKernels();

#if FOLVEX_NEON_KERNELS || defined(FOLVEX_NEON_EMULATED)
// NEON (on the host through SIMDe, for the tests only).
const SharpnessKernels& neonSharpnessKernels();
#endif

#if defined(__wasm_simd128__)
// WebAssembly's own (sharpness_wasm.cc), the NEON set there.
const SharpnessKernels& wasmSharpnessKernels();
#endif

#if FOLVEX_X86_KERNELS
// SSE2, the x86-64 baseline.
const SharpnessKernels& sse2SharpnessKernels();
#endif

// The set the verdict uses on this CPU.
const SharpnessKernels& activeSharpnessKernels();

// measureBlur over a given kernel set (measureBlur uses the active one).
void measureBlurWith(const SharpnessKernels& kernels, HaarWorkspace& workspace, const uint8_t* frame,
                     int32_t stride, int32_t width, int32_t height, BlurMeasures* measures);

}  // namespace folvex
