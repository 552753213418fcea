#include "measures/image_statistics.h"

#include <cmath>
#include <cstddef>

namespace folvex {
namespace {

// Sums are 64-bit so frames of any size add up exactly; below 2^31 their
// float conversions equal those of 32-bit sums, so results are unchanged.
struct Accumulator {
  int32_t minimum;
  int32_t maximum = 0;
  int64_t sum = 0;
  int64_t sumOfSquares = 0;

  explicit Accumulator(int32_t start) : minimum(start) {}

  void add(int32_t value) {
    if (value <= minimum) minimum = value;
    if (value > maximum) maximum = value;
    sum += value;
    sumOfSquares += static_cast<int64_t>(value) * value;
  }
};

// Single precision, each operation rounded on its own (the build disables
// contraction), in the order that defines the results.
void finish(const Accumulator& acc, int64_t count, float* minimum, float* mean, float* maximum,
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

void computeIntensityStatistics(const uint8_t* pixels, int32_t width, int32_t height, float* minimum,
                                float* mean, float* maximum, float* deviation) {
  Accumulator acc(255);
  const int64_t count = (width > 0 && height > 0) ? static_cast<int64_t>(width) * height : 0;
  for (int64_t i = 0; i < count; ++i) acc.add(pixels[i]);
  finish(acc, count, minimum, mean, maximum, deviation);
}

void computeGradientStatistics(const uint8_t* pixels, int32_t width, int32_t height, float* minimum,
                               float* mean, float* maximum, float* deviation) {
  // Starts at the largest gradient, so the reported minimum is the true one.
  Accumulator acc(510);
  int64_t count = 0;
  if (width > 1 && height > 1) {
    count = static_cast<int64_t>(width - 1) * (height - 1);
    const ptrdiff_t step = width;
    for (int32_t y = 1; y < height; ++y) {
      const uint8_t* row = pixels + static_cast<ptrdiff_t>(y) * step;
      const uint8_t* up = row - step;
      for (int32_t x = 1; x < width; ++x) {
        const int32_t p = row[x];
        const int32_t left = row[x - 1] - p;
        const int32_t upper = up[x] - p;
        acc.add((left < 0 ? -left : left) + (upper < 0 ? -upper : upper));
      }
    }
  }
  finish(acc, count, minimum, mean, maximum, deviation);
}

}  // namespace folvex
