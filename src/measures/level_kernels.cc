/*
 * Scalar loops turn a crop into a plane of 4-bit levels and tally a plane's interior by level and
 * flatness; the selector falls back to them when no vector set runs.
 */
#include "measures/level_kernels.h"

#include <cstddef>

#include "cpu/vector_paths.h"
#include "measures/level_steps.h"

namespace folvex {
namespace {

// The definitions: every crop pixel, then every interior pixel, in turn.
void quantizeCountPlain(const uint8_t* frame, int32_t stride, int32_t left, int32_t top, int32_t cropW,
                        int32_t cropH, uint8_t* plane, int32_t* counts) {
  for (int32_t k = 0; k < 16; ++k) counts[k] = 0;
  for (int32_t y = 0; y < cropH; ++y) {
    // Widened first so the row offset cannot overflow int32_t on 64-bit targets.
    const uint8_t* src = frame + (static_cast<ptrdiff_t>(top) + y) * stride + left;
    uint8_t* dst = plane + static_cast<ptrdiff_t>(y) * cropW;
    for (int32_t x = 0; x < cropW; ++x) {
      const uint8_t level = levelOf(src[x]);
      dst[x] = level;
      ++counts[level];
    }
  }
}

void countInteriorPlain(const uint8_t* plane, int32_t cropW, int32_t cropH, int32_t* histogram) {
  for (int32_t k = 0; k < 32; ++k) histogram[k] = 0;
  const ptrdiff_t step = cropW;
  // Border pixels are skipped because isFlat reads all four neighbours.
  for (int32_t y = 1; y < cropH - 1; ++y) {
    const uint8_t* row = plane + y * step;
    // Level 5 lands in slot 21 when flat, else in slot 5, so plane bytes must stay below 16.
    for (int32_t x = 1; x < cropW - 1; ++x) ++histogram[row[x] + (isFlat(row + x, step) ? 16 : 0)];
  }
}

constexpr LevelKernels kPlain = {quantizeCountPlain, countInteriorPlain};

}  // namespace

const LevelKernels& plainLevelKernels() { return kPlain; }

const LevelKernels& activeLevelKernels() {
#if FOLVEX_NEON_KERNELS
  if (neonRuns()) return neonLevelKernels();
#endif
#if FOLVEX_X86_KERNELS
  // AVX2 processors also have SSE2, so testing SSE2 first would never pick this set.
  if (avx2Runs()) return avx2LevelKernels();
  if (sse2Runs()) return sse2LevelKernels();
#endif
  return plainLevelKernels();
}

}  // namespace folvex
