// AVX2 statistics kernels, chosen after avx2Runs(); only this file is built
// with AVX2.
#include "measures/image_statistics_kernels.h"
#include "measures/image_statistics_x86.h"

namespace folvex {
namespace {

constexpr StatisticsKernels kAvx2 = {frameSumsX86<Avx2>};

}  // namespace

const StatisticsKernels& avx2StatisticsKernels() { return kAvx2; }

}  // namespace folvex
