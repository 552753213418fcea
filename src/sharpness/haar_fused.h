// Vector-friendly forms of the decomposition and the block search (see
// haar_fused.inc), the NEON and SSE2 sets of sharpness_kernels.h.
#pragma once

#include <cstdint>

#include "sharpness/blur_classification.h"
#include "sharpness/haar_wavelet.h"

namespace folvex {

// Built for the target's baseline instruction set.
namespace fused {
void haarDecompose(HaarWorkspace& ws, const uint8_t* frame, int32_t frameWidth, int32_t x0, int32_t y0, int32_t qw,
                   int32_t qh);
EdgeCounts countSharpEdges(HaarWorkspace& ws, int32_t qw, int32_t qh);
}  // namespace fused

// The same source built with NEON.
namespace fused_neon {
void haarDecompose(HaarWorkspace& ws, const uint8_t* frame, int32_t frameWidth, int32_t x0, int32_t y0, int32_t qw,
                   int32_t qh);
EdgeCounts countSharpEdges(HaarWorkspace& ws, int32_t qw, int32_t qh);
}  // namespace fused_neon

}  // namespace folvex
