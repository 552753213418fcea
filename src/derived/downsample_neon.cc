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

// `steps` times 32 outputs from 64 columns of the rows r0 and r1, the same
// arithmetic as by2Step. The downsampling by 2 has only four vector
// operations per 16 outputs, so the loads count: 64 bytes per instruction on
// arm64; on armv7, 32 (vld1.8 {d0-d3}), which gcc 12 cannot emit from
// intrinsics and clang 14 emits with a 32-byte alignment hint (vld1q_u8_x2),
// a fault on unaligned rows: there the loop is written in assembly.
#if defined(__arm__)
inline void by2Steps(const uint8_t* r0, const uint8_t* r1, uint8_t* out, int32_t steps) {
  asm volatile(
      "1:                                 \n"
      "vld1.8     {d0-d3}, [%[r0]]!       \n"
      "vld1.8     {d4-d7}, [%[r0]]!       \n"
      "vld1.8     {d16-d19}, [%[r1]]!     \n"
      "vld1.8     {d20-d23}, [%[r1]]!     \n"
      "vpaddl.u8  q0, q0                  \n"
      "vpaddl.u8  q1, q1                  \n"
      "vpaddl.u8  q2, q2                  \n"
      "vpaddl.u8  q3, q3                  \n"
      "vpadal.u8  q0, q8                  \n"
      "vpadal.u8  q1, q9                  \n"
      "vpadal.u8  q2, q10                 \n"
      "vpadal.u8  q3, q11                 \n"
      "vshrn.u16  d24, q0, #2             \n"
      "vshrn.u16  d25, q1, #2             \n"
      "vshrn.u16  d26, q2, #2             \n"
      "vshrn.u16  d27, q3, #2             \n"
      "subs       %[steps], %[steps], #1  \n"
      "vst1.8     {d24-d27}, [%[out]]!    \n"
      "bgt        1b                      \n"
      : [r0] "+r"(r0), [r1] "+r"(r1), [out] "+r"(out), [steps] "+r"(steps)
      :
      : "cc", "memory", "q0", "q1", "q2", "q3", "q8", "q9", "q10", "q11", "q12", "q13");
}
#else
inline void by2Steps(const uint8_t* r0, const uint8_t* r1, uint8_t* out, int32_t steps) {
  for (; steps > 0; --steps, r0 += 64, r1 += 64, out += 32) {
    const uint8x16x4_t a = vld1q_u8_x4(r0);
    const uint8x16x4_t b = vld1q_u8_x4(r1);
    const uint16x8_t s0 = vpadalq_u8(vpaddlq_u8(a.val[0]), b.val[0]);
    const uint16x8_t s1 = vpadalq_u8(vpaddlq_u8(a.val[1]), b.val[1]);
    const uint16x8_t s2 = vpadalq_u8(vpaddlq_u8(a.val[2]), b.val[2]);
    const uint16x8_t s3 = vpadalq_u8(vpaddlq_u8(a.val[3]), b.val[3]);
    vst1q_u8(out, vcombine_u8(vshrn_n_u16(s0, 2), vshrn_n_u16(s1, 2)));
    vst1q_u8(out + 16, vcombine_u8(vshrn_n_u16(s2, 2), vshrn_n_u16(s3, 2)));
  }
}
#endif

// Steps of 32 outputs, the last one moved back to end at count (it
// overlaps the one before with equal values); rows shorter than that take
// steps of 16 (overRow).
void rowBy2Neon(const uint8_t* in, ptrdiff_t step, uint8_t* out, int32_t count, ptrdiff_t) {
  if (count < 32) {
    derived::overRow<2, 16>(in, step, out, count,
                            [=](int32_t i) __attribute__((always_inline)) { by2Step(in + 2 * i, step, out + i); });
    return;
  }
  by2Steps(in, in + step, out, count / 32);
  if (count % 32 != 0) {
    const ptrdiff_t last = count - 32;
    by2Steps(in + 2 * last, in + step + 2 * last, out + last, 1);
  }
}

void rowBy4Neon(const uint8_t* in, ptrdiff_t step, uint8_t* out, int32_t count, ptrdiff_t) {
  derived::overRow<4, 8>(in, step, out, count,
                         [=](int32_t i) __attribute__((always_inline)) { by4Step(in + 4 * i, step, out + i); });
}

constexpr DownsampleKernels kNeon = {rowBy2Neon, rowBy4Neon};

}  // namespace

const DownsampleKernels& neonDownsampleKernels() { return kNeon; }

}  // namespace folvex
