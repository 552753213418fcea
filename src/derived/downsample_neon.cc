// NEON row kernels of the downsampling by 4 and by 2: pairwise widening adds
// over the rows, truncating narrowing shifts. Bytes are loaded through
// uint8_t pointers only (no alignment is assumed).
#include <cstddef>

#include "derived/downsample_kernels.h"
#include "derived/downsample_steps.h"
#include "simd/armv7_loops.h"
#include "simd/neon.h"
#include "support/always_inline.h"
#include "support/overlapping_blocks.h"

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
// The ARM loops run kRepeat steps an iteration (`steps` >= 1 iterations),
// which shares the loop's counter and branch between them.
#if defined(__arm__)
template <int kRepeat>
inline void by2Steps(const uint8_t* r0, const uint8_t* r1, uint8_t* out, int32_t steps) {
  asm volatile(
      FOLVEX_ARMV7_SHORT_LOOP_START
      ".rept %c[repeat]                   \n"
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
      "vst1.8     {d24-d27}, [%[out]]!    \n"
      ".endr                              \n"
      "subs       %[steps], %[steps], #1  \n"
      FOLVEX_ARMV7_SHORT_LOOP_BRANCH
      : [r0] "+r"(r0), [r1] "+r"(r1), [out] "+r"(out), [steps] "+r"(steps)
      : [repeat] "i"(kRepeat)
      : "cc", "memory", "q0", "q1", "q2", "q3", "q8", "q9", "q10", "q11", "q12", "q13");
}
#elif defined(__aarch64__)
// arm64: the intrinsics' steps with one four-register load per row, which
// both compilers split into pairs (15 instructions per 32 outputs).
template <int kRepeat>
inline void by2Steps(const uint8_t* r0, const uint8_t* r1, uint8_t* out, int32_t steps) {
  asm volatile(
      "1:                                          \n"
      ".rept %c[repeat]                            \n"
      "ld1        {v0.16b-v3.16b}, [%[r0]], #64    \n"
      "ld1        {v4.16b-v7.16b}, [%[r1]], #64    \n"
      "uaddlp     v0.8h, v0.16b                    \n"
      "uaddlp     v1.8h, v1.16b                    \n"
      "uaddlp     v2.8h, v2.16b                    \n"
      "uaddlp     v3.8h, v3.16b                    \n"
      "uadalp     v0.8h, v4.16b                    \n"
      "uadalp     v1.8h, v5.16b                    \n"
      "uadalp     v2.8h, v6.16b                    \n"
      "uadalp     v3.8h, v7.16b                    \n"
      "shrn       v16.8b, v0.8h, #2                \n"
      "shrn2      v16.16b, v1.8h, #2               \n"
      "shrn       v17.8b, v2.8h, #2                \n"
      "shrn2      v17.16b, v3.8h, #2               \n"
      "st1        {v16.16b, v17.16b}, [%[out]], #32 \n"
      ".endr                                       \n"
      "subs       %w[steps], %w[steps], #1         \n"
      "b.gt       1b                               \n"
      : [r0] "+r"(r0), [r1] "+r"(r1), [out] "+r"(out), [steps] "+r"(steps)
      : [repeat] "i"(kRepeat)
      : "cc", "memory", "v0", "v1", "v2", "v3", "v4", "v5", "v6", "v7", "v16", "v17");
}
#else
template <int kRepeat>
inline void by2Steps(const uint8_t* r0, const uint8_t* r1, uint8_t* out, int32_t steps) {
  for (steps *= kRepeat; steps > 0; --steps, r0 += 64, r1 += 64, out += 32) {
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

// Steps of 32 outputs, two at a time, the last one moved back to end at
// count (overlappingBlockRuns); rows shorter than that take steps of 16
// (overRow).
void rowBy2Neon(const uint8_t* in, ptrdiff_t step, uint8_t* out, int32_t count, ptrdiff_t) {
  if (count < 32) {
    derived::overRow<2, 16>(in, step, out, count,
                            [=](int32_t i) FOLVEX_ALWAYS_INLINE { by2Step(in + 2 * i, step, out + i); });
    return;
  }
  overlappingBlockRuns<32>(count, [=](int32_t first, int32_t steps) FOLVEX_ALWAYS_INLINE {
    const uint8_t* r0 = in + 2 * static_cast<ptrdiff_t>(first);
    if (steps >= 2) by2Steps<2>(r0, r0 + step, out + first, steps / 2);
    if (steps % 2 != 0) {
      const ptrdiff_t x = first + 32 * static_cast<ptrdiff_t>(steps - 1);
      by2Steps<1>(in + 2 * x, in + step + 2 * x, out + x, 1);
    }
  });
}

// `steps` times 16 outputs from 64 columns of the four rows r0-r3, the sums
// of by4Step. The ARM loops are assembly (from the intrinsics both
// compilers took 40 to 50 instructions per 16 outputs).
#if defined(__arm__) && !defined(FOLVEX_NEON_EMULATED)
// armv7: per row two two-way loads (32 bytes each: q0, q2 the even columns,
// q1, q3 the odd); q8-q11 the sums of columns 4k + {0, 2} and 4k + {1, 3}
// of outputs 0-7 and 8-15; 31 instructions per 16 outputs.
#define FOLVEX_BY4_ROW(R, OP)                     \
  "vld2.8     {d0-d3}, [%[" R "]]!      \n"      \
  "vld2.8     {d4-d7}, [%[" R "]]!      \n"      \
  OP ".u8  q8, q0                        \n"     \
  OP ".u8  q9, q1                        \n"     \
  OP ".u8  q10, q2                       \n"     \
  OP ".u8  q11, q3                       \n"

inline void by4Steps(const uint8_t* r0, const uint8_t* r1, const uint8_t* r2, const uint8_t* r3, uint8_t* out,
                     int32_t steps) {
  asm volatile(
      FOLVEX_ARMV7_SHORT_LOOP_START
      FOLVEX_BY4_ROW("r0", "vpaddl") FOLVEX_BY4_ROW("r1", "vpadal") FOLVEX_BY4_ROW("r2", "vpadal")
      FOLVEX_BY4_ROW("r3", "vpadal")
      "vadd.i16   q8, q8, q9              \n"
      "vadd.i16   q10, q10, q11           \n"
      "vshrn.i16  d24, q8, #4             \n"
      "vshrn.i16  d25, q10, #4            \n"
      "subs       %[steps], %[steps], #1  \n"
      "vst1.8     {d24, d25}, [%[out]]!   \n"
      FOLVEX_ARMV7_SHORT_LOOP_BRANCH
      : [r0] "+r"(r0), [r1] "+r"(r1), [r2] "+r"(r2), [r3] "+r"(r3), [out] "+r"(out), [steps] "+r"(steps)
      :
      : "cc", "memory", "q0", "q1", "q2", "q3", "q8", "q9", "q10", "q11", "q12");
}
#elif defined(__aarch64__) && !defined(FOLVEX_NEON_EMULATED)
// arm64: one four-register load per row; v16-v19 the pairwise sums of
// columns 0-15, 16-31, 32-47, 48-63, whose pairwise adds are the outputs'
// sums; 27 instructions per 16 outputs.
#define FOLVEX_BY4_ROW(R, OP)                             \
  "ld1        {v0.16b-v3.16b}, [%[" R "]], #64  \n"      \
  OP "     v16.8h, v0.16b                       \n"      \
  OP "     v17.8h, v1.16b                       \n"      \
  OP "     v18.8h, v2.16b                       \n"      \
  OP "     v19.8h, v3.16b                       \n"

inline void by4Steps(const uint8_t* r0, const uint8_t* r1, const uint8_t* r2, const uint8_t* r3, uint8_t* out,
                     int32_t steps) {
  asm volatile(
      "1:                                          \n"
      FOLVEX_BY4_ROW("r0", "uaddlp") FOLVEX_BY4_ROW("r1", "uadalp") FOLVEX_BY4_ROW("r2", "uadalp")
      FOLVEX_BY4_ROW("r3", "uadalp")
      "addp       v16.8h, v16.8h, v17.8h           \n"
      "addp       v18.8h, v18.8h, v19.8h           \n"
      "shrn       v20.8b, v16.8h, #4               \n"
      "shrn2      v20.16b, v18.8h, #4              \n"
      "subs       %w[steps], %w[steps], #1         \n"
      "str        q20, [%[out]], #16               \n"
      "b.gt       1b                               \n"
      : [r0] "+r"(r0), [r1] "+r"(r1), [r2] "+r"(r2), [r3] "+r"(r3), [out] "+r"(out), [steps] "+r"(steps)
      :
      : "cc", "memory", "v0", "v1", "v2", "v3", "v16", "v17", "v18", "v19", "v20");
}
#else
inline void by4Steps(const uint8_t* r0, const uint8_t* r1, const uint8_t*, const uint8_t*, uint8_t* out,
                     int32_t steps) {
  const ptrdiff_t step = r1 - r0;
  for (; steps > 0; --steps, r0 += 64, out += 16) {
    by4Step(r0, step, out);
    by4Step(r0 + 32, step, out + 8);
  }
}
#endif

// Steps of 16 outputs, the last one moved back to end at count
// (overlappingBlockRuns); rows shorter than that take steps of 8 (overRow).
void rowBy4Neon(const uint8_t* in, ptrdiff_t step, uint8_t* out, int32_t count, ptrdiff_t) {
  if (count < 16) {
    derived::overRow<4, 8>(in, step, out, count,
                           [=](int32_t i) FOLVEX_ALWAYS_INLINE { by4Step(in + 4 * i, step, out + i); });
    return;
  }
  const uint8_t *r1 = in + step, *r2 = in + 2 * step, *r3 = in + 3 * step;
  overlappingBlockRuns<16>(count, [=](int32_t x, int32_t steps) FOLVEX_ALWAYS_INLINE {
    const ptrdiff_t at = 4 * static_cast<ptrdiff_t>(x);
    by4Steps(in + at, r1 + at, r2 + at, r3 + at, out + x, steps);
  });
}

constexpr DownsampleKernels kNeon = {rowBy2Neon, rowBy4Neon};

}  // namespace

const DownsampleKernels& neonDownsampleKernels() { return kNeon; }

}  // namespace folvex
