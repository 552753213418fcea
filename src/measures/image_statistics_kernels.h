// The kernels of the image statistics, one complete set per instruction set.
// The plain set (image_statistics.cc) is the definition; every other set
// fills exactly the same integer sums, and each is directly callable so the
// tests run them all on the same frames.
#pragma once

#include <cstdint>

#include "measures/image_statistics_steps.h"

namespace folvex {

struct StatisticsKernels {
  // One pass over a width x height frame (width, height >= 1, rows
  // `stride` >= width bytes apart): folds every pixel into *intensity and the
  // gradient of every pixel outside row 0 and column 0 into *gradient
  // (nothing when the width or the height is 1). Reads exactly the width
  // bytes of each row and writes only the two sums.
  void (*frameSums)(const uint8_t* pixels, int32_t stride, int32_t width, int32_t height, StatisticSums* intensity,
                    StatisticSums* gradient);
};

const StatisticsKernels& plainStatisticsKernels();

#if FOLVEX_NEON_KERNELS || defined(FOLVEX_NEON_EMULATED)
// NEON (on the host through SIMDe, for the tests only).
const StatisticsKernels& neonStatisticsKernels();
#endif

#if FOLVEX_X86_KERNELS
const StatisticsKernels& sse2StatisticsKernels();
const StatisticsKernels& avx2StatisticsKernels();
#endif

// The set the routines use on this processor.
const StatisticsKernels& activeStatisticsKernels();

// computeImageStatistics over a given set.
void computeImageStatisticsWith(const StatisticsKernels& kernels, const uint8_t* pixels, int32_t stride,
                                int32_t width, int32_t height, float* values);

}  // namespace folvex
