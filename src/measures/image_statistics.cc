#include "measures/image_statistics.h"

#include <cmath>
#include <cstddef>

#include "cpu/vector_paths.h"
#include "measures/level_kernels.h"
#include "measures/statistics_kernels.h"

namespace folvex {
namespace {

// Sums are 64-bit so frames of any size add up exactly; below 2^31 their
// float conversions equal those of 32-bit sums, so results are unchanged.
void add(StatisticSums& acc, int32_t value) {
  if (value <= acc.minimum) acc.minimum = value;
  if (value > acc.maximum) acc.maximum = value;
  acc.sum += value;
  acc.sumOfSquares += static_cast<int64_t>(value) * value;
}

// Single precision, each operation rounded on its own (the build disables
// contraction), in the order that defines the results.
void finish(const StatisticSums& acc, int64_t count, float* minimum, float* mean, float* maximum,
            float* deviation) {
  *minimum = static_cast<float>(acc.minimum);
  *maximum = static_cast<float>(acc.maximum);
  const float nf = static_cast<float>(count);
  const float sf = static_cast<float>(acc.sum);
  const float m = sf / nf;
  *mean = m;
  const float qf = static_cast<float>(acc.sumOfSquares);
  const float t = sf * m;
  const float v = qf - t;
  float variance = v / nf;
  // Rounding can push the variance of a nearly constant frame below 0; a
  // deviation of NaN there would be wrong. NaN (no pixel at all) stays NaN.
  if (variance < 0.0f) variance = 0.0f;
  *deviation = std::sqrt(variance);
}

}  // namespace

void intensitySumsPlain(const uint8_t* pixels, int64_t n, StatisticSums* sums) {
  for (int64_t i = 0; i < n; ++i) add(*sums, pixels[i]);
}

void gradientSumsPlain(const uint8_t* pixels, int32_t width, int32_t height, StatisticSums* sums) {
  const ptrdiff_t step = width;
  for (int32_t y = 1; y < height; ++y) {
    const uint8_t* row = pixels + static_cast<ptrdiff_t>(y) * step;
    const uint8_t* up = row - step;
    for (int32_t x = 1; x < width; ++x) {
      const int32_t p = row[x];
      const int32_t left = row[x - 1] - p;
      const int32_t upper = up[x] - p;
      add(*sums, (left < 0 ? -left : left) + (upper < 0 ? -upper : upper));
    }
  }
}

void computeIntensityStatistics(const uint8_t* pixels, int32_t width, int32_t height, float* minimum,
                                float* mean, float* maximum, float* deviation) {
  StatisticSums acc{255, 0, 0, 0};
  const int64_t count = (width > 0 && height > 0) ? static_cast<int64_t>(width) * height : 0;
#if FOLVEX_X86_STATISTICS_KERNELS
  (avx2Runs() ? &intensitySumsAvx2 : &intensitySumsSse2)(pixels, count, &acc);
#elif FOLVEX_NEON_KERNELS
  (neonRuns() ? &intensitySumsNeon : &intensitySumsPlain)(pixels, count, &acc);
#else
  intensitySumsPlain(pixels, count, &acc);
#endif
  finish(acc, count, minimum, mean, maximum, deviation);
}

void computeGradientStatistics(const uint8_t* pixels, int32_t width, int32_t height, float* minimum,
                               float* mean, float* maximum, float* deviation) {
  // Starts at the largest gradient, so the reported minimum is the true one.
  StatisticSums acc{510, 0, 0, 0};
  int64_t count = 0;
  if (width > 1 && height > 1) {
    count = static_cast<int64_t>(width - 1) * (height - 1);
#if FOLVEX_X86_STATISTICS_KERNELS
    (avx2Runs() ? &gradientSumsAvx2 : &gradientSumsSse2)(pixels, width, height, &acc);
#elif FOLVEX_NEON_KERNELS
    (neonRuns() ? &gradientSumsNeon : &gradientSumsPlain)(pixels, width, height, &acc);
#else
    gradientSumsPlain(pixels, width, height, &acc);
#endif
  }
  finish(acc, count, minimum, mean, maximum, deviation);
}

}  // namespace folvex
