// SSE2 scene-measure kernels: the x86-64 baseline.
#include "measures/level_kernels.h"
#include "measures/level_kernels_vector.h"
#include "measures/x86_vectors.h"

namespace folvex {
namespace {

constexpr LevelKernels kSse2 = {quantizeCountVector<Sse2, CompareCounter<Sse2>>,
                                countInteriorVector<Sse2, CompareCounter<Sse2>>};

}  // namespace

const LevelKernels& sse2LevelKernels() { return kSse2; }

}  // namespace folvex
