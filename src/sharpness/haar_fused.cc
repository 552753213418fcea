/*
 * Compiles the shared kernel source into namespace fused and, on x86 builds, hands its two
 * functions out as the SSE2 table.
 */
#include <cmath>
#include <cstddef>

#include "sharpness/haar_fused.h"
#include "sharpness/haar_wavelet.h"
#include "sharpness/sharpness_kernels.h"

namespace folvex {
#define FOLVEX_FUSED_NAMESPACE fused
#include "sharpness/haar_fused.inc"

#if FOLVEX_X86_KERNELS
const SharpnessKernels& sse2SharpnessKernels() {
  static constexpr SharpnessKernels kSse2{&fused::haarDecompose, &fused::countSharpEdges};
  return kSse2;
}
#endif
}  // namespace folvex
