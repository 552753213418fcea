// SSE2 statistics kernels: the x86-64 baseline.
#include "measures/image_statistics_kernels.h"
#include "measures/image_statistics_x86.h"

namespace folvex {
namespace {

constexpr StatisticsKernels kSse2 = {frameSumsX86<Sse2>};

}  // namespace

const StatisticsKernels& sse2StatisticsKernels() { return kSse2; }

}  // namespace folvex
