// The scalar steps of the image statistics, written once: the plain loops
// are made of them, and the vector kernels finish what their vectors leave
// with them, so every path folds a value the same way. Each is static: the
// NEON and AVX2 sources include them too, and a copy built there must never
// serve the plain code on a CPU without the extension.
#pragma once

#include <cstddef>
#include <cstdint>

namespace folvex {

// The exact accumulators that the closing step turns into the four
// statistics of a set of values.
struct StatisticSums {
  int32_t minimum;
  int32_t maximum;
  int64_t sum;
  int64_t sumOfSquares;
};

// Folds one value into the sums.
static inline void accumulate(StatisticSums& sums, int32_t value) {
  if (value < sums.minimum) sums.minimum = value;
  if (value > sums.maximum) sums.maximum = value;
  sums.sum += value;
  sums.sumOfSquares += static_cast<int64_t>(value) * value;
}

// The gradient of pixel x of a row: |left - p| + |up - p|, 0 to 510.
static inline int32_t gradientAt(const uint8_t* row, const uint8_t* up, ptrdiff_t x) {
  const int32_t p = row[x];
  const int32_t left = row[x - 1] - p;
  const int32_t upper = up[x] - p;
  return (left < 0 ? -left : left) + (upper < 0 ? -upper : upper);
}

// Folds the lanes of a kernel's minimum and maximum vectors, stored as n
// values each, into the sums.
template <typename Lane>
static inline void foldExtremes(StatisticSums& sums, const Lane* lows, const Lane* highs, int n) {
  for (int k = 0; k < n; ++k) {
    if (lows[k] < sums.minimum) sums.minimum = lows[k];
    if (highs[k] > sums.maximum) sums.maximum = highs[k];
  }
}

// Loaded from tailKeepMask(skip), a vector of up to 32 lanes has its first
// `skip` bytes 0 and the rest 0xFF (skip in [0, 32]): the row-end vectors of
// the gradient kernels zero the lanes that an earlier vector counted.
alignas(64) inline constexpr uint8_t kTailKeepBytes[64] = {
    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
static inline const uint8_t* tailKeepMask(int32_t skip) { return kTailKeepBytes + 32 - skip; }

}  // namespace folvex
