// NEON kernels of the sharpness analysis (armv7 with NEON, and arm64): the
// vector steps of the decomposition (haar_levels.h), 8 cells at a time in
// 16-bit lanes, and of the block search (block_keys.h), with 32-bit keys.
#include <cstddef>

#include "sharpness/block_keys.h"
#include "sharpness/haar_levels.h"
#include "sharpness/sharpness_kernels.h"
#include "simd/neon.h"

namespace folvex {
namespace {

// Halves 16-bit sums rounding toward zero: (s + (s < 0)) >> 1.
inline int16x8_t halveTowardZero(int16x8_t s) {
  const uint16x8_t u = vreinterpretq_u16_s16(s);
  return vshrq_n_s16(vreinterpretq_s16_u16(vsraq_n_u16(u, u, 15)), 1);
}

// Eight 16-bit lanes widened into out[0..7], out advanced past them: the
// even lanes and the odd ones as words, then one interleaving store.
inline void storeWidened(int32_t*& out, int16x8_t v) {
  const int32x4_t pairs = vreinterpretq_s32_s16(v);
  int32x4x2_t words;
  words.val[0] = vshrq_n_s32(vshlq_n_s32(pairs, 16), 16);
  words.val[1] = vshrq_n_s32(pairs, 16);
  vst2q_s32(out, words);
  out += 8;
}

// Cells 0 .. 8k - 1 of a cell row; the averages as bytes, or (level 3) as
// words into upper[c].
template <bool kAveragesAsBytes>
int32_t vectorCellsTo(const uint8_t* top, const uint8_t* bottom, int32_t half, int32_t* upper, int32_t* lower,
                      uint8_t* averages) {
  const int32_t count = half & ~7;
  int32_t* right = upper + half;
  int32_t* corner = lower + half;
  for (int32_t c = 0; c < count; c += 8) {
    const uint8x8x2_t t = vld2_u8(top);
    const uint8x8x2_t b = vld2_u8(bottom);
    top += 16;
    bottom += 16;
    // The row step on both rows (averages of bytes need no rounding fix).
    const uint8x8_t topAverage = vhadd_u8(t.val[0], t.val[1]);
    const uint8x8_t bottomAverage = vhadd_u8(b.val[0], b.val[1]);
    const int16x8_t topDetail = vreinterpretq_s16_u16(vsubl_u8(t.val[0], topAverage));
    const int16x8_t bottomDetail = vreinterpretq_s16_u16(vsubl_u8(b.val[0], bottomAverage));
    // The column step on the averages and on the details.
    const uint8x8_t average = vhadd_u8(topAverage, bottomAverage);
    const int16x8_t rightDetail = halveTowardZero(vaddq_s16(topDetail, bottomDetail));
    storeWidened(right, rightDetail);
    storeWidened(lower, vreinterpretq_s16_u16(vsubl_u8(topAverage, average)));
    storeWidened(corner, vsubq_s16(topDetail, rightDetail));
    if constexpr (kAveragesAsBytes) {
      vst1_u8(averages, average);
      averages += 8;
    } else {
      storeWidened(upper, vreinterpretq_s16_u16(vmovl_u8(average)));
    }
  }
  return count;
}

int32_t vectorCells(const uint8_t* top, const uint8_t* bottom, int32_t half, int32_t* upper, int32_t* lower,
                    uint8_t* averages) {
  if (averages != nullptr) return vectorCellsTo<true>(top, bottom, half, upper, lower, averages);
  return vectorCellsTo<false>(top, bottom, half, upper, lower, nullptr);
}

// The block keys are built a row at a time: a row's sums join as sum << 6
// while every earlier row's largest key gains what a row is worth in
// n - 1 - p (the block width), so after the last row each lane holds the key
// of its best position less its column's share, which a lane constant adds
// (in blocks of 8 to each row's keys, where even and odd lanes meet).

inline int32x4_t shiftedSums(const int32_t* right, const int32_t* lower, const int32_t* corner) {
  const int32x4_t zero = vdupq_n_s32(0);
  const int32x4_t sum = vabaq_s32(vabsq_s32(vld1q_s32(right)), vld1q_s32(lower), zero);
  return vshlq_n_s32(vabaq_s32(sum, vld1q_s32(corner), zero), 6);
}

inline int32_t largestLane(int32x4_t v) {
#if defined(__aarch64__)
  return vmaxvq_s32(v);
#else
  const int32x2_t pairs = vpmax_s32(vget_low_s32(v), vget_high_s32(v));
  return vget_lane_s32(vpmax_s32(pairs, pairs), 0);
#endif
}

// Blocks of 8: one deinterleaving load per detail and row puts the even
// positions in one vector and the odd ones in the other; their keys, with
// the columns' shares, meet in one vector per row.
int32_t blockKey8(const int32_t* right, const int32_t* lower, const int32_t* corner, ptrdiff_t step) {
  static constexpr int32_t kEvenColumns[4] = {7, 5, 3, 1}, kOddColumns[4] = {6, 4, 2, 0};
  const int32x4_t zero = vdupq_n_s32(0), eight = vdupq_n_s32(8);
  const int32x4_t evenColumns = vld1q_s32(kEvenColumns), oddColumns = vld1q_s32(kOddColumns);
  int32x4_t best = zero;
#pragma GCC unroll 8
  for (int32_t r = 0; r < 8; ++r, right += step, lower += step, corner += step) {
    const int32x4x2_t rr = vld2q_s32(right), dd = vld2q_s32(lower), cc = vld2q_s32(corner);
    const int32x4_t evenSums = vabaq_s32(vabaq_s32(vabsq_s32(rr.val[0]), dd.val[0], zero), cc.val[0], zero);
    const int32x4_t oddSums = vabaq_s32(vabaq_s32(vabsq_s32(rr.val[1]), dd.val[1], zero), cc.val[1], zero);
    const int32x4_t keys = vmaxq_s32(vaddq_s32(vshlq_n_s32(evenSums, 6), evenColumns),
                                     vaddq_s32(vshlq_n_s32(oddSums, 6), oddColumns));
    best = r == 0 ? keys : vmaxq_s32(vaddq_s32(best, eight), keys);
  }
  return largestLane(best);
}

// Blocks of 4: a block row is one vector.
int32_t blockKey4(const int32_t* right, const int32_t* lower, const int32_t* corner, ptrdiff_t step) {
  const int32x4_t four = vdupq_n_s32(4);
  int32x4_t best = shiftedSums(right, lower, corner);
#pragma GCC unroll 3
  for (int32_t r = 1; r < 4; ++r) {
    best = vmaxq_s32(vaddq_s32(best, four), shiftedSums(right + r * step, lower + r * step, corner + r * step));
  }
  static constexpr int32_t kColumns[4] = {3, 2, 1, 0};
  return largestLane(vaddq_s32(best, vld1q_s32(kColumns)));
}

// Blocks of 2: a block row is half a vector.
int32_t blockKey2(const int32_t* right, const int32_t* lower, const int32_t* corner, ptrdiff_t step) {
  const int32x2_t zero = vdup_n_s32(0);
  auto shifted = [zero](const int32_t* r, const int32_t* d, const int32_t* c) {
    return vshl_n_s32(vaba_s32(vaba_s32(vabs_s32(vld1_s32(r)), vld1_s32(d), zero), vld1_s32(c), zero), 6);
  };
  const int32x2_t first = shifted(right, lower, corner);
  const int32x2_t second = shifted(right + step, lower + step, corner + step);
  static constexpr int32_t kColumns[2] = {1, 0};
  const int32x2_t best = vadd_s32(vmax_s32(vadd_s32(first, vdup_n_s32(2)), second), vld1_s32(kColumns));
  return vget_lane_s32(vpmax_s32(best, best), 0);
}

constexpr SharpnessKernels kNeon{&decomposeByLevels<vectorCells>,
                                 &countSharpEdgesByKeys<blockKey2, blockKey4, blockKey8>};

}  // namespace

const SharpnessKernels& neonSharpnessKernels() {
#if defined(__wasm_simd128__)
  static_cast<void>(kNeon);  // built as on ARM, not used here
  return wasmSharpnessKernels();
#else
  return kNeon;
#endif
}

}  // namespace folvex
