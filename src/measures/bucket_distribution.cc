/*
 * Both distribution entry points place the crop with sceneCrop and pass its rectangle to one
 * kernel call, which is given both the workspace plane and the counts.
 */
#include "measures/bucket_distribution.h"

namespace folvex {
namespace {

// Side 483 starts at 3 >> 1 = 1; without the early 0, a short side would start before the frame.
int32_t cropStart(int32_t side) { return side < kSceneCropSide ? 0 : (side - kSceneCropSide) >> 1; }
int32_t cropLength(int32_t side) {
  if (side < 0) return 0;
  return side < kSceneCropSide ? side : kSceneCropSide;
}

}  // namespace

SceneCrop sceneCrop(int32_t width, int32_t height) {
  return {cropStart(width), cropStart(height), cropLength(width), cropLength(height)};
}

int64_t sceneCropExtent(int32_t stride, int32_t width, int32_t height) {
  const SceneCrop crop = sceneCrop(width, height);
  if (crop.width == 0 || crop.height == 0) return 0;
  // The last row ends at the crop's right edge, not a full stride: 640 x 480 with stride 640 gives
  // 479 * 640 + 80 + 480 = 307120.
  return (int64_t{crop.top} + crop.height - 1) * stride + crop.left + crop.width;
}

void computeBucketDistributionWith(const LevelKernels& kernels, SceneWorkspace& workspace, const uint8_t* frame,
                                   int32_t stride, int32_t width, int32_t height, int32_t* counts) {
  const SceneCrop crop = sceneCrop(width, height);
  if (crop.width == 0 || crop.height == 0) {
    // No kernel runs here, so the caller's old counts would otherwise remain.
    for (int32_t k = 0; k < kBucketCount; ++k) counts[k] = 0;
    return;
  }
  kernels.quantizeCount(frame, stride, crop.left, crop.top, crop.width, crop.height, workspace.quantizedPlane,
                        counts);
}

void computeBucketDistribution(SceneWorkspace& workspace, const uint8_t* frame, int32_t stride, int32_t width,
                               int32_t height, int32_t* counts) {
  computeBucketDistributionWith(activeLevelKernels(), workspace, frame, stride, width, height, counts);
}

}  // namespace folvex
