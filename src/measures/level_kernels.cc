#include "measures/level_kernels.h"

#include "cpu/vector_paths.h"

namespace folvex {

void countLevelsPlain(const uint8_t* bytes, int64_t n, int32_t* counts) {
  for (int64_t i = 0; i < n; ++i) {
    if (bytes[i] < 16) ++counts[bytes[i]];
  }
}

void flatLevelsPlain(const uint8_t* row, ptrdiff_t step, int32_t n, uint8_t* out) {
  for (int32_t x = 0; x < n; ++x) {
    const uint8_t c = row[x];
    const bool flat = row[x - 1] == c && row[x + 1] == c && row[x - step] == c && row[x + step] == c;
    out[x] = flat ? c : kNotFlat;
  }
}

const LevelKernels* vectorLevelKernels() {
#if FOLVEX_X86_LEVEL_KERNELS
  static const LevelKernels sse2{&countLevelsSse2, &flatLevelsSse2, &quantizeCountSse2};
  static const LevelKernels avx2{&countLevelsAvx2, &flatLevelsAvx2, &quantizeCountAvx2};
  return avx2Runs() ? &avx2 : &sse2;
#elif FOLVEX_NEON_KERNELS
  static const LevelKernels neon{&countLevelsNeon, &flatLevelsNeon, nullptr};
  return neonRuns() ? &neon : nullptr;
#else
  return nullptr;
#endif
}

}  // namespace folvex
