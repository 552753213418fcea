#include "measures/image_statistics.h"

#include <cmath>
#include <cstddef>

#include "cpu/vector_paths.h"
#include "measures/image_statistics_kernels.h"

namespace folvex {
namespace {

// The definition: every pixel, then every gradient, in turn. Sums are 64-bit
// so frames of any size add up exactly; below 2^31 their float conversions
// equal those of 32-bit sums.
void frameSumsPlain(const uint8_t* pixels, int32_t stride, int32_t width, int32_t height, StatisticSums* intensity,
                    StatisticSums* gradient) {
  const ptrdiff_t step = stride;
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* row = pixels + y * step;
    for (int32_t x = 0; x < width; ++x) accumulate(*intensity, row[x]);
  }
  for (int32_t y = 1; y < height; ++y) {
    const uint8_t* row = pixels + y * step;
    for (int32_t x = 1; x < width; ++x) accumulate(*gradient, gradientAt(row, row - step, x));
  }
}

constexpr StatisticsKernels kPlain = {frameSumsPlain};

// Single precision, each operation rounded on its own (the build disables
// contraction), in the order that defines the results.
void finish(const StatisticSums& acc, int64_t count, float* values) {
  values[0] = static_cast<float>(acc.minimum);
  values[2] = static_cast<float>(acc.maximum);
  const float nf = static_cast<float>(count);
  const float sf = static_cast<float>(acc.sum);
  const float m = sf / nf;
  values[1] = m;
  const float qf = static_cast<float>(acc.sumOfSquares);
  const float t = sf * m;
  const float v = qf - t;
  float variance = v / nf;
  // Rounding can push the variance of a nearly constant frame below 0; a
  // deviation of NaN there would be wrong. NaN (no value at all) stays NaN.
  if (variance < 0.0f) variance = 0.0f;
  values[3] = std::sqrt(variance);
}

}  // namespace

const StatisticsKernels& plainStatisticsKernels() { return kPlain; }

const StatisticsKernels& activeStatisticsKernels() {
#if FOLVEX_NEON_KERNELS
  if (neonRuns()) return neonStatisticsKernels();
#endif
#if FOLVEX_X86_KERNELS
  if (avx2Runs()) return avx2StatisticsKernels();
  if (sse2Runs()) return sse2StatisticsKernels();
#endif
  return plainStatisticsKernels();
}

void computeImageStatisticsWith(const StatisticsKernels& kernels, const uint8_t* pixels, int32_t stride,
                                int32_t width, int32_t height, float* values) {
  // The minimums start at the largest value, so a reported minimum is a
  // true one.
  StatisticSums intensity{255, 0, 0, 0};
  StatisticSums gradient{510, 0, 0, 0};
  int64_t pixelCount = 0, gradientCount = 0;
  if (width > 0 && height > 0) {
    pixelCount = static_cast<int64_t>(width) * height;
    gradientCount = static_cast<int64_t>(width - 1) * (height - 1);
    kernels.frameSums(pixels, stride, width, height, &intensity, &gradient);
  }
  finish(intensity, pixelCount, values);
  finish(gradient, gradientCount, values + 4);
}

void computeImageStatistics(const uint8_t* pixels, int32_t stride, int32_t width, int32_t height, float* values) {
  computeImageStatisticsWith(activeStatisticsKernels(), pixels, stride, width, height, values);
}

}  // namespace folvex
