// Frame signature of the quantised crop, and the distance of two signatures.
#pragma once

#include <cstdint>

#include "measures/bucket_distribution.h"
#include "measures/level_kernels.h"

namespace folvex {

inline constexpr int32_t kSignatureLength = 33;

// Summarises the workspace's plane, read as the crop of a width x height
// frame (the crop rule of the bucket distribution), as 33 entries written to
// signature: entry k counts the interior pixels of level k that are not
// flat, entry 16 + k the flat ones (all four edge neighbours on the same
// level), entry 32 the interior pixel count (cropW - 2) * (cropH - 2), which
// is 0 for crops under 3 x 3. Describes the frame of the last distribution
// call on the workspace; reads only the plane's first cropW * cropH bytes.
void computeFrameSignature(const SceneWorkspace& workspace, int32_t width, int32_t height, int32_t* signature);

// computeFrameSignature over a given kernel set.
void computeFrameSignatureWith(const LevelKernels& kernels, const SceneWorkspace& workspace, int32_t width,
                               int32_t height, int32_t* signature);

// 50 * sum |a[i] - b[i]| / a[n - 1] over i < n, truncated toward zero: the
// distance in percent of two signatures of crops of the same size (0 to 100).
// For arbitrary arrays it is computed without overflow and clamped to the
// int32 range; with no divisor (n <= 0 or a[n - 1] == 0) it is 0.
int32_t signatureDistance(const int32_t* a, const int32_t* b, int32_t n);

}  // namespace folvex
