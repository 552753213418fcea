// Vector-friendly forms of the decomposition and the block search (see
// haar_fused.inc); haarDecompose and countSharpEdges choose among them.
#pragma once

#include <cstdint>

#include "sharpness/blur_classification.h"

namespace folvex {

// Built for the target's baseline instruction set.
namespace fused {
void haarDecompose(const uint8_t* frame, int32_t frameWidth, int32_t x0, int32_t y0, int32_t qw, int32_t qh);
EdgeCounts countSharpEdges(int32_t qw, int32_t qh);
}  // namespace fused

// The same source built with NEON (ARM; on the host through the test-only
// emulation build, for the parity tests).
namespace fused_neon {
void haarDecompose(const uint8_t* frame, int32_t frameWidth, int32_t x0, int32_t y0, int32_t qw, int32_t qh);
EdgeCounts countSharpEdges(int32_t qw, int32_t qh);
}  // namespace fused_neon

// Whether the NEON build may run here: always on arm64, by the feature word
// on armv7 (whose baseline has no NEON), never on other targets.
bool neonKernelsUsable();

}  // namespace folvex
