// NEON kernels of the motion cue: pairwise widening adds for the band sums,
// absolute-difference accumulation for the shift costs. Bytes and ints are
// loaded through their own pointer types only (no alignment is assumed).
#include <cstddef>
#include <cstdint>

#include "capture/frame_motion.h"
#include "capture/frame_motion_kernels.h"
#include "capture/frame_motion_steps.h"
#include "simd/neon.h"

namespace folvex {
namespace {

// The four lanes of a vector added up.
int32_t lanesSum(int32x4_t v) {
  const int32x2_t half = vadd_s32(vget_low_s32(v), vget_high_s32(v));
  return vget_lane_s32(vpadd_s32(half, half), 0);
}

int32_t lanesSum(uint16x8_t v) {
  const uint32x4_t wide = vpaddlq_u16(v);
  const uint32x2_t half = vadd_u32(vget_low_u32(wide), vget_high_u32(wide));
  return static_cast<int32_t>(vget_lane_u32(vpadd_u32(half, half), 0));
}

void columnPairsNeon(const uint8_t* const* runs, int32_t count, ptrdiff_t stride, int32_t offset, int32_t bytes,
                     uint16_t* pairs) {
  // Eight pairs a vector, at most 96 rows of 2 x 255 a lane.
  int32_t x = 0;
  for (; x + 16 <= bytes; x += 16) {
    uint16x8_t sum = vdupq_n_u16(0);
    for (int32_t r = 0; r < count; ++r) {
      const uint8_t* p = runs[r] + offset + x;
      sum = vpadalq_u8(sum, vld1q_u8(p));
      sum = vpadalq_u8(sum, vld1q_u8(p + stride));
    }
    vst1q_u16(pairs + x / 2, sum);
  }
  columnPairsFrom(x / 2, runs, count, stride, offset, bytes, pairs);
}

void rowRunsNeon(const uint8_t* first, const uint8_t* second, ptrdiff_t stride, int32_t f, int32_t cellRows,
                 int32_t* sums) {
  const int32_t rows = cellRows * f;
  for (int32_t cy = 0; cy < cellRows; ++cy) {
    // At most 16 rows (f = 32) of 4 vectors adding 2 x 255 a lane each.
    uint16x8_t sum = vdupq_n_u16(0);
    for (int32_t y = cy * f; y < (cy + 1) * f; y += 2) {
      const ptrdiff_t at = y * stride;
      if (y + kPrefetchRows < rows) {
        __builtin_prefetch(first + at + kPrefetchRows * stride);
        if (second != nullptr) __builtin_prefetch(second + at + kPrefetchRows * stride);
      }
      sum = vpadalq_u8(sum, vld1q_u8(first + at));
      sum = vpadalq_u8(sum, vld1q_u8(first + at + 16));
      if (second != nullptr) {
        sum = vpadalq_u8(sum, vld1q_u8(second + at));
        sum = vpadalq_u8(sum, vld1q_u8(second + at + 16));
      }
    }
    sums[cy] = lanesSum(sum);
  }
}

int32_t absoluteDifferencesNeon(const int32_t* a, const int32_t* b, int32_t n, int32_t bound, bool* whole) {
  // Differences below 2^18, sums below 2^27: no lane overflows.
  int32x4_t sum = vdupq_n_s32(0);
  int32_t i = 0;
  for (; i + 16 <= n; i += 16) {
    sum = vabaq_s32(sum, vld1q_s32(a + i), vld1q_s32(b + i));
    sum = vabaq_s32(sum, vld1q_s32(a + i + 4), vld1q_s32(b + i + 4));
    sum = vabaq_s32(sum, vld1q_s32(a + i + 8), vld1q_s32(b + i + 8));
    sum = vabaq_s32(sum, vld1q_s32(a + i + 12), vld1q_s32(b + i + 12));
    const int32_t c = lanesSum(sum);
    if (c > bound) {
      *whole = false;
      return c;
    }
  }
  int32_t c = lanesSum(sum);
  for (; i < n; ++i) {
    const int32_t d = a[i] - b[i];
    c += d < 0 ? -d : d;
  }
  *whole = true;
  return c;
}

}  // namespace

const MotionKernels& neonMotionKernels() {
  static constexpr MotionKernels kNeon = {columnPairsNeon, rowRunsNeon, absoluteDifferencesNeon};
#if defined(__wasm_simd128__)
  // In WebAssembly these measure slower than the plain kernels (a 1280 x 720
  // CaptureDecider.next under node: 134 against 95 us).
  static_cast<void>(kNeon);  // built as on ARM, not used here
  return plainMotionKernels();
#else
  return kNeon;
#endif
}

}  // namespace folvex
