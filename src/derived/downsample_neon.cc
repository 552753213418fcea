// NEON row kernels of the downsampling by 4 and by 2: pairwise widening adds
// over the rows, truncating narrowing shifts. Bytes are loaded through
// uint8_t pointers only (no alignment is assumed).
#include <cstddef>

#include "derived/downsample_kernels.h"
#include "derived/downsample_steps.h"
#include "simd/neon.h"

namespace folvex {
namespace {

// Eight block means from input columns 0 to 31 of the four rows at `in`.
// A two-way deinterleaving load (32 bytes in one instruction) gives the even
// and the odd columns of a row; pairwise widening adds of each, accumulated
// over the rows, hold columns 4k + {0, 2} and 4k + {1, 3} of block k, so
// their sum is the block's (at most 4080), and a truncating narrowing shift
// by 4 is sum / 16.
// (The rows are written out: gcc -O2 keeps a loop of three as a loop.)
inline void accumulateRow(uint16x8_t& even, uint16x8_t& odd, const uint8_t* p) {
  const uint8x16x2_t row = vld2q_u8(p);
  even = vpadalq_u8(even, row.val[0]);
  odd = vpadalq_u8(odd, row.val[1]);
}

inline void by4Step(const uint8_t* in, ptrdiff_t step, uint8_t* out) {
  const uint8x16x2_t top = vld2q_u8(in);
  uint16x8_t even = vpaddlq_u8(top.val[0]);
  uint16x8_t odd = vpaddlq_u8(top.val[1]);
  accumulateRow(even, odd, in + step);
  accumulateRow(even, odd, in + 2 * step);
  accumulateRow(even, odd, in + 3 * step);
  vst1_u8(out, vshrn_n_u16(vaddq_u16(even, odd), 4));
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
  derived::overRow<2, 16>(in, step, out, count,
                          [=](int32_t i) __attribute__((always_inline)) { by2Step(in + 2 * i, step, out + i); });
}

void rowBy4Neon(const uint8_t* in, ptrdiff_t step, uint8_t* out, int32_t count, ptrdiff_t) {
  derived::overRow<4, 8>(in, step, out, count,
                         [=](int32_t i) __attribute__((always_inline)) { by4Step(in + 4 * i, step, out + i); });
}

constexpr DownsampleKernels kNeon = {rowBy2Neon, rowBy4Neon};

}  // namespace

const DownsampleKernels& neonDownsampleKernels() { return kNeon; }

}  // namespace folvex
