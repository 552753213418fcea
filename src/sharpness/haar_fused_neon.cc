/*
 * Compiles the shared kernel source into fused_neon, a namespace of its own so both builds can be
 * linked together, and returns its NEON table.
 */
#include <cmath>
#include <cstddef>

#include "sharpness/haar_fused.h"
#include "sharpness/haar_wavelet.h"
#include "sharpness/sharpness_kernels.h"

namespace folvex {
#define FOLVEX_FUSED_NAMESPACE fused_neon
#include "sharpness/haar_fused.inc"

const SharpnessKernels& neonSharpnessKernels() {
  static constexpr SharpnessKernels kNeon{&fused_neon::haarDecompose, &fused_neon::countSharpEdges};
  return kNeon;
}
}  // namespace folvex
