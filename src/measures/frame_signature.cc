#include "measures/frame_signature.h"

#include <cstddef>
#include <limits>

#include "measures/bucket_distribution.h"
#include "measures/level_kernels.h"

namespace folvex {
namespace {

int32_t signatureHistogram[kSignatureLength];

// The definition: every interior pixel in turn.
void countInteriorPlain(int32_t cropW, int32_t cropH, int32_t* histogram) {
  const ptrdiff_t step = cropW;
  for (int32_t y = 1; y < cropH - 1; ++y) {
    const uint8_t* row = quantizedPlane + y * step;
    for (int32_t x = 1; x < cropW - 1; ++x) {
      const uint8_t c = row[x];
      const bool flat = row[x - 1] == c && row[x + 1] == c && row[x - step] == c && row[x + step] == c;
      ++histogram[c + (flat ? 16 : 0)];
    }
  }
}

// The same counts from vector kernels: all interior levels at once (whole
// rows, less their two border bytes), and the flat ones from a buffer of
// flat levels, a few rows at a time. Needs a crop of at least 3 x 3.
void countInteriorWith(const LevelKernels& kernels, int32_t cropW, int32_t cropH, int32_t* histogram) {
  const ptrdiff_t step = cropW;
  int32_t all[16] = {};
  int32_t flat[16] = {};
  kernels.countLevels(quantizedPlane + step, step * (cropH - 2), all);
  for (int32_t y = 1; y < cropH - 1; ++y) {
    --all[quantizedPlane[y * step]];
    --all[quantizedPlane[y * step + cropW - 1]];
  }
  uint8_t flats[4096];
  const int32_t inner = cropW - 2;
  int32_t used = 0;
  for (int32_t y = 1; y < cropH - 1; ++y) {
    if (used + inner > static_cast<int32_t>(sizeof flats)) {
      kernels.countLevels(flats, used, flat);
      used = 0;
    }
    kernels.flatLevels(quantizedPlane + y * step + 1, step, inner, flats + used);
    used += inner;
  }
  kernels.countLevels(flats, used, flat);
  for (int32_t k = 0; k < 16; ++k) {
    histogram[k] += all[k] - flat[k];
    histogram[16 + k] += flat[k];
  }
}

}  // namespace

const int32_t* computeFrameSignature(int32_t width, int32_t height, int32_t* count) {
  const SceneCrop crop = sceneCrop(width, height);
  const int32_t cropW = crop.width;
  const int32_t cropH = crop.height;
  for (int32_t k = 0; k < 32; ++k) signatureHistogram[k] = 0;
  if (cropW >= 3 && cropH >= 3) {
    if (const LevelKernels* kernels = vectorLevelKernels()) {
      countInteriorWith(*kernels, cropW, cropH, signatureHistogram);
    } else {
      countInteriorPlain(cropW, cropH, signatureHistogram);
    }
  }
  // A crop under 2 pixels on a side has no interior: its count is 0, not
  // the product of negative factors.
  signatureHistogram[32] = (cropW >= 2 && cropH >= 2) ? (cropW - 2) * (cropH - 2) : 0;
  *count = kSignatureLength;
  return signatureHistogram;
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
