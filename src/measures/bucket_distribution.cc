#include "measures/bucket_distribution.h"

#include <cstddef>

#include "cpu/vector_paths.h"
#include "measures/level_kernels.h"

namespace folvex {

alignas(16) uint8_t quantizedPlane[kSceneCropSide * kSceneCropSide];

namespace {

int32_t cropStart(int32_t side) { return side < kSceneCropSide ? 0 : (side - kSceneCropSide) >> 1; }
int32_t cropLength(int32_t side) {
  if (side < 0) return 0;
  return side < kSceneCropSide ? side : kSceneCropSide;
}

}  // namespace

SceneCrop sceneCrop(int32_t width, int32_t height) {
  return {cropStart(width), cropStart(height), cropLength(width), cropLength(height)};
}

int64_t sceneCropExtent(int32_t width, int32_t height) {
  const SceneCrop crop = sceneCrop(width, height);
  if (crop.width == 0 || crop.height == 0) return 0;
  return (int64_t{crop.top} + crop.height - 1) * width + crop.left + crop.width;
}

void quantizeCrop(const uint8_t* frame, int32_t stride, int32_t left, int32_t top, int32_t cropW,
                  int32_t cropH, uint8_t* plane) {
  for (int32_t y = 0; y < cropH; ++y) {
    const uint8_t* src = frame + (static_cast<ptrdiff_t>(top) + y) * stride + left;
    uint8_t* dst = plane + static_cast<ptrdiff_t>(y) * cropW;
    for (int32_t x = 0; x < cropW; ++x) dst[x] = static_cast<uint8_t>(src[x] >> 4);
  }
}

void computeBucketDistribution(const uint8_t* frame, int32_t width, int32_t height, int32_t* counts) {
  const SceneCrop crop = sceneCrop(width, height);
  for (int32_t k = 0; k < kBucketCount; ++k) counts[k] = 0;
#if FOLVEX_NEON_KERNELS
  if (neonRuns()) {
    quantizeCropNeon(frame, width, crop.left, crop.top, crop.width, crop.height, quantizedPlane);
    countLevelsNeon(quantizedPlane, int64_t{crop.width} * crop.height, counts);
    return;
  }
#else
  // No NEON kernel in this build, whatever the word says; the host's own
  // vector kernel quantises and counts in one pass.
  if (const LevelKernels* kernels = vectorLevelKernels()) {
    kernels->quantizeCount(frame, width, crop.left, crop.top, crop.width, crop.height, quantizedPlane, counts);
    return;
  }
#endif
  quantizeCrop(frame, width, crop.left, crop.top, crop.width, crop.height, quantizedPlane);
  const int32_t pixels = crop.width * crop.height;
  for (int32_t i = 0; i < pixels; ++i) ++counts[quantizedPlane[i]];
}

}  // namespace folvex
