// Vector kernels of the image statistics: the exact integer accumulators
// (minimum, maximum, sum, sum of squares) that the plain loops produce, for
// the closing step to finish. The plain functions are the
// definition; the vector twins give the same sums.
#pragma once

#include <cstdint>

namespace folvex {

struct StatisticSums {
  int32_t minimum;
  int32_t maximum;
  int64_t sum;
  int64_t sumOfSquares;
};

// The plain definitions: fold the n pixel values into *sums; fold the
// gradients |left - p| + |up - p| of every pixel outside row 0 and column 0
// of a dense width x height frame (width, height >= 2) into *sums.
void intensitySumsPlain(const uint8_t* pixels, int64_t n, StatisticSums* sums);
void gradientSumsPlain(const uint8_t* pixels, int32_t width, int32_t height, StatisticSums* sums);

// NEON twins, chosen by the feature word.
void intensitySumsNeon(const uint8_t* pixels, int64_t n, StatisticSums* sums);
void gradientSumsNeon(const uint8_t* pixels, int32_t width, int32_t height, StatisticSums* sums);

#if FOLVEX_X86_KERNELS
#define FOLVEX_X86_STATISTICS_KERNELS 1
// Their twins, giving the same sums.
void intensitySumsSse2(const uint8_t* pixels, int64_t n, StatisticSums* sums);
void intensitySumsAvx2(const uint8_t* pixels, int64_t n, StatisticSums* sums);
void gradientSumsSse2(const uint8_t* pixels, int32_t width, int32_t height, StatisticSums* sums);
void gradientSumsAvx2(const uint8_t* pixels, int32_t width, int32_t height, StatisticSums* sums);
#else
#define FOLVEX_X86_STATISTICS_KERNELS 0
#endif

}  // namespace folvex
