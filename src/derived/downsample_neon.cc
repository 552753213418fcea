// NEON row kernels of the downsampling by 4 and by 2: pairwise widening adds
// over the rows, truncating narrowing shifts. Bytes are loaded through
// uint8_t pointers only (no alignment is assumed).
#include <cstddef>

#include "derived/downsample_kernels.h"
#include "derived/downsample_steps.h"
#include "simd/neon.h"

namespace folvex {
namespace {

// Eight block means from input columns 0 to 31 of the four rows at `in`:
// pairwise widening adds over the rows, one more pairwise add for the 4 x 4
// sums, then a saturating narrowing shift by 4 (exactly sum / 16, since a
// sum is at most 4080) and a narrowing to bytes.
inline void by4Step(const uint8_t* in, ptrdiff_t step, uint8_t* out) {
  uint16x8_t left = vpaddlq_u8(vld1q_u8(in));
  uint16x8_t right = vpaddlq_u8(vld1q_u8(in + 16));
  for (int j = 1; j < 4; ++j) {
    const uint8_t* row = in + j * step;
    left = vpadalq_u8(left, vld1q_u8(row));
    right = vpadalq_u8(right, vld1q_u8(row + 16));
  }
  const uint16x4_t l = vqshrn_n_u32(vpaddlq_u16(left), 4);
  const uint16x4_t r = vqshrn_n_u32(vpaddlq_u16(right), 4);
  vst1_u8(out, vmovn_u16(vcombine_u16(l, r)));
}

// 16 outputs from 32 columns of two rows: pairwise widening adds of both
// rows (at most 1020), then a truncating narrowing shift by 2.
inline void by2Step(const uint8_t* in, ptrdiff_t step, uint8_t* out) {
  const uint8_t* r1 = in + step;
  const uint16x8_t left = vpadalq_u8(vpaddlq_u8(vld1q_u8(in)), vld1q_u8(r1));
  const uint16x8_t right = vpadalq_u8(vpaddlq_u8(vld1q_u8(in + 16)), vld1q_u8(r1 + 16));
  vst1q_u8(out, vcombine_u8(vshrn_n_u16(left, 2), vshrn_n_u16(right, 2)));
}

void rowBy2Neon(const uint8_t* in, ptrdiff_t step, uint8_t* out, int32_t count, ptrdiff_t) {
  derived::overRow<2, 16>(in, step, out, count, [=](int32_t i) { by2Step(in + 2 * i, step, out + i); });
}

void rowBy4Neon(const uint8_t* in, ptrdiff_t step, uint8_t* out, int32_t count, ptrdiff_t) {
  derived::overRow<4, 8>(in, step, out, count, [=](int32_t i) { by4Step(in + 4 * i, step, out + i); });
}

constexpr DownsampleKernels kNeon = {rowBy2Neon, rowBy4Neon};

}  // namespace

const DownsampleKernels& neonDownsampleKernels() { return kNeon; }

}  // namespace folvex
