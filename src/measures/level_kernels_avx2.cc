// AVX2 scene-measure kernels, chosen after avx2Runs(); only this file is
// built with AVX2.
#include "measures/level_kernels.h"
#include "measures/level_kernels_vector.h"
#include "measures/x86_vectors.h"

namespace folvex {
namespace {

constexpr LevelKernels kAvx2 = {quantizeCountVector<Avx2, CompareCounter<Avx2>>,
                                countInteriorVector<Avx2, CompareCounter<Avx2>>};

}  // namespace

const LevelKernels& avx2LevelKernels() { return kAvx2; }

}  // namespace folvex
