#include "measures/frame_signature.h"

#include <limits>

#include "measures/bucket_distribution.h"

namespace folvex {

void computeFrameSignatureWith(const LevelKernels& kernels, const SceneWorkspace& workspace, int32_t width,
                               int32_t height, int32_t* signature) {
  const SceneCrop crop = sceneCrop(width, height);
  const int32_t cropW = crop.width;
  const int32_t cropH = crop.height;
  if (cropW >= 3 && cropH >= 3) {
    kernels.countInterior(workspace.quantizedPlane, cropW, cropH, signature);
  } else {
    for (int32_t k = 0; k < 32; ++k) signature[k] = 0;
  }
  // A crop under 2 pixels on a side has no interior: its count is 0, not
  // the product of negative factors.
  signature[32] = (cropW >= 2 && cropH >= 2) ? (cropW - 2) * (cropH - 2) : 0;
}

void computeFrameSignature(const SceneWorkspace& workspace, int32_t width, int32_t height, int32_t* signature) {
  computeFrameSignatureWith(activeLevelKernels(), workspace, width, height, signature);
}

int32_t signatureDistance(const int32_t* a, const int32_t* b, int32_t n) {
  if (n <= 0) return 0;
  const int64_t divisor = a[n - 1];
  if (divisor == 0) return 0;
  // Each difference is below 2^32 and there are fewer than 2^31 of them, so
  // the sum fits 64 bits.
  uint64_t sum = 0;
  for (int32_t i = 0; i < n; ++i) {
    const int64_t d = int64_t{a[i]} - b[i];
    sum += static_cast<uint64_t>(d < 0 ? -d : d);
  }
  constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
  constexpr int64_t kMin = std::numeric_limits<int32_t>::min();
  // Past 2^57 the quotient exceeds the int32 range for any divisor (|divisor|
  // <= 2^31), and below it 50 * sum fits int64.
  if (sum > (uint64_t{1} << 57)) return divisor > 0 ? static_cast<int32_t>(kMax) : static_cast<int32_t>(kMin);
  const int64_t quotient = static_cast<int64_t>(sum) * 50 / divisor;
  if (quotient > kMax) return static_cast<int32_t>(kMax);
  if (quotient < kMin) return static_cast<int32_t>(kMin);
  return static_cast<int32_t>(quotient);
}

}  // namespace folvex
