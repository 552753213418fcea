// NEON row kernels of the edge bitmap: the first pass 16 columns at a
// time, and the stretch as table lookups. Bytes are loaded through uint8_t
// pointers only (no alignment is assumed).
#include <cstddef>

#include "derived/edge_bitmap_kernels.h"
#include "derived/edge_bitmap_steps.h"
#include "simd/armv7_loops.h"
#include "simd/neon.h"
#include "support/always_inline.h"
#include "support/overlapping_blocks.h"

namespace folvex {
namespace {

// Eight strengths from the 8-byte columns left, centre and right of the rows
// above (t), at (m) and below (b). max(|Gx|, |Gy|) = (|Gx + Gy| + |Gx - Gy|)
// / 2, and Gx + Gy, Gx - Gy are even, so the strength's |G| is |u| + |w|
// with u = (br - tl) + (mr - ml) + (bc - tc) and w = (tr - bl) + (mr - ml)
// - (bc - tc): with e = (br - tl) + (mr - ml), f = (bl - tr) - (mr - ml) and
// c = tc - bc, u = e - c and -w = f - c, an absolute difference and an
// accumulated one. 16-bit lanes: |e|, |f| <= 510, |G| <= 1020. The ARM
// builds run these steps as the assembly below; the emulated build, as
// written here.
#if defined(FOLVEX_NEON_EMULATED)
inline uint8x8_t strengths8(uint8x8_t tl, uint8x8_t tc, uint8x8_t tr, uint8x8_t ml, uint8x8_t mr, uint8x8_t bl,
                            uint8x8_t bc, uint8x8_t br) {
  const int16x8_t d = vreinterpretq_s16_u16(vsubl_u8(mr, ml));
  const int16x8_t e = vaddq_s16(vreinterpretq_s16_u16(vsubl_u8(br, tl)), d);
  const int16x8_t f = vsubq_s16(vreinterpretq_s16_u16(vsubl_u8(bl, tr)), d);
  const int16x8_t c = vreinterpretq_s16_u16(vsubl_u8(tc, bc));
  return vshrn_n_u16(vreinterpretq_u16_s16(vabaq_s16(vabdq_s16(e, c), f, c)), 2);
}

// 16 strengths at x..x+15.
inline uint8x16_t edgeStep(const uint8_t* t, const uint8_t* m, const uint8_t* b, int32_t x) {
  const uint8x16_t tl = vld1q_u8(t + x - 1), tc = vld1q_u8(t + x), tr = vld1q_u8(t + x + 1);
  const uint8x16_t ml = vld1q_u8(m + x - 1), mr = vld1q_u8(m + x + 1);
  const uint8x16_t bl = vld1q_u8(b + x - 1), bc = vld1q_u8(b + x), br = vld1q_u8(b + x + 1);
  const uint8x8_t lo = strengths8(vget_low_u8(tl), vget_low_u8(tc), vget_low_u8(tr), vget_low_u8(ml),
                                  vget_low_u8(mr), vget_low_u8(bl), vget_low_u8(bc), vget_low_u8(br));
  const uint8x8_t hi = strengths8(vget_high_u8(tl), vget_high_u8(tc), vget_high_u8(tr), vget_high_u8(ml),
                                  vget_high_u8(mr), vget_high_u8(bl), vget_high_u8(bc), vget_high_u8(br));
  return vcombine_u8(lo, hi);
}
#endif

// `blocks` >= 1 steps of 16 strengths from column x of the rows t, m, b
// (the pointers are to column x) into out (also at x), and the running
// largest strength of each lane.
#if defined(__arm__) && !defined(FOLVEX_NEON_EMULATED)
// armv7: the steps of strengths8 in assembly, 31 instructions per 16
// strengths (both compilers' loops from the intrinsics take 38 or 39: they
// recompute addresses and reorder the sums). Each row's pointer walks its
// three loads by register increments of 1, 1 and 14 (the centre of the
// middle row is loaded and not used), which keeps the operands to seven,
// as many as the sanitizer build can allocate. Registers: q0-q7 the eight
// neighbour vectors tl, tc, tr, ml, mr, bl, bc, br; q8-q11 the 16-bit
// terms d, e, f, c of 8 lanes; q12 the 16 strengths; the running largest
// in a register of the compiler's choice. No load or store carries an
// alignment hint.
#define FOLVEX_EDGE_EIGHT(TL, TC, TR, ML, MR, BL, BC, BR, OUT) \
  "vsubl.u8     q8, " MR ", " ML "  \n" /* d */                \
  "vsubl.u8     q9, " BR ", " TL "  \n"                        \
  "vsubl.u8     q10, " BL ", " TR " \n"                        \
  "vsubl.u8     q11, " TC ", " BC " \n" /* c */                \
  "vadd.i16     q9, q9, q8          \n" /* e */                \
  "vsub.i16     q10, q10, q8        \n" /* f */                \
  "vabd.s16     q9, q9, q11         \n" /* |u| */              \
  "vaba.s16     q9, q10, q11        \n" /* + |w| */            \
  "vshrn.i16    " OUT ", q9, #2     \n"

FOLVEX_ALWAYS_INLINE inline uint8x16_t strengthBlocks(const uint8_t* t, const uint8_t* m, const uint8_t* b,
                                                      uint8_t* out, int32_t blocks, uint8x16_t largest) {
  const uint8_t *tl = t - 1, *ml = m - 1, *bl = b - 1;
  const int32_t one = 1, fourteen = 14;
  asm volatile(
      FOLVEX_ARMV7_SHORT_LOOP_START
      "vld1.8       {d0, d1}, [%[t]], %[one]        \n"
      "vld1.8       {d2, d3}, [%[t]], %[one]        \n"
      "vld1.8       {d4, d5}, [%[t]], %[fourteen]   \n"
      "vld1.8       {d6, d7}, [%[m]], %[one]        \n"
      "vld1.8       {d16, d17}, [%[m]], %[one]      \n"
      "vld1.8       {d8, d9}, [%[m]], %[fourteen]   \n"
      "vld1.8       {d10, d11}, [%[b]], %[one]      \n"
      "vld1.8       {d12, d13}, [%[b]], %[one]      \n"
      "vld1.8       {d14, d15}, [%[b]], %[fourteen] \n"
      FOLVEX_EDGE_EIGHT("d0", "d2", "d4", "d6", "d8", "d10", "d12", "d14", "d24")
      FOLVEX_EDGE_EIGHT("d1", "d3", "d5", "d7", "d9", "d11", "d13", "d15", "d25")
      "vst1.8       {d24, d25}, [%[out]]!  \n"
      "vmax.u8      %q[largest], %q[largest], q12 \n"
      "subs         %[n], %[n], #1         \n"
      FOLVEX_ARMV7_SHORT_LOOP_BRANCH
      : [t] "+r"(tl), [m] "+r"(ml), [b] "+r"(bl), [out] "+r"(out), [n] "+r"(blocks), [largest] "+w"(largest)
      : [one] "r"(one), [fourteen] "r"(fourteen)
      : "cc", "memory", "q0", "q1", "q2", "q3", "q4", "q5", "q6", "q7", "q8", "q9", "q10", "q11", "q12");
  return largest;
}
#elif defined(__aarch64__) && !defined(FOLVEX_NEON_EMULATED)
// arm64: the same with a pointer per load, 30 instructions per 16
// strengths (from the intrinsics, 32 with gcc and 36 with clang).
// Registers: v0-v7 the neighbour vectors as on armv7; v16-v19 the terms of
// the first 8 lanes, v20-v23 of the next 8; v24 the 16 strengths.
#define FOLVEX_EDGE_SIXTEEN(L, H, D, E, F, C, SH)                  \
  "usubl" H "   " D ".8h, v4." L ", v3." L "   \n" /* d */         \
  "usubl" H "   " E ".8h, v7." L ", v0." L "   \n"                 \
  "usubl" H "   " F ".8h, v5." L ", v2." L "   \n"                 \
  "usubl" H "   " C ".8h, v1." L ", v6." L "   \n" /* c */         \
  "add          " E ".8h, " E ".8h, " D ".8h   \n" /* e */         \
  "sub          " F ".8h, " F ".8h, " D ".8h   \n" /* f */         \
  "sabd         " E ".8h, " E ".8h, " C ".8h   \n" /* |u| */       \
  "saba         " E ".8h, " F ".8h, " C ".8h   \n" /* + |w| */     \
  SH

FOLVEX_ALWAYS_INLINE inline uint8x16_t strengthBlocks(const uint8_t* t, const uint8_t* m, const uint8_t* b,
                                                      uint8_t* out, int32_t blocks, uint8x16_t largest) {
  const uint8_t *tl = t - 1, *tr = t + 1, *ml = m - 1, *mr = m + 1, *bl = b - 1, *br = b + 1;
  asm volatile(
      "1:                                  \n"
      "ldr          q0, [%[tl]], #16       \n"
      "ldr          q1, [%[tc]], #16       \n"
      "ldr          q2, [%[tr]], #16       \n"
      "ldr          q3, [%[ml]], #16       \n"
      "ldr          q4, [%[mr]], #16       \n"
      "ldr          q5, [%[bl]], #16       \n"
      "ldr          q6, [%[bc]], #16       \n"
      "ldr          q7, [%[br]], #16       \n"
      FOLVEX_EDGE_SIXTEEN("8b", " ", "v16", "v17", "v18", "v19", "shrn         v24.8b, v17.8h, #2 \n")
      FOLVEX_EDGE_SIXTEEN("16b", "2", "v20", "v21", "v22", "v23", "shrn2        v24.16b, v21.8h, #2 \n")
      "str          q24, [%[out]], #16     \n"
      "umax         %[largest].16b, %[largest].16b, v24.16b \n"
      "subs         %w[n], %w[n], #1       \n"
      "b.gt         1b                     \n"
      : [tl] "+r"(tl), [tc] "+r"(t), [tr] "+r"(tr), [ml] "+r"(ml), [mr] "+r"(mr), [bl] "+r"(bl), [bc] "+r"(b),
        [br] "+r"(br), [out] "+r"(out), [n] "+r"(blocks), [largest] "+w"(largest)
      :
      : "cc", "memory", "v0", "v1", "v2", "v3", "v4", "v5", "v6", "v7", "v16", "v17", "v18", "v19", "v20", "v21",
        "v22", "v23", "v24");
  return largest;
}
#else
FOLVEX_ALWAYS_INLINE inline uint8x16_t strengthBlocks(const uint8_t* t, const uint8_t* m, const uint8_t* b,
                                                      uint8_t* out, int32_t blocks, uint8x16_t largest) {
  for (; blocks > 0; --blocks, t += 16, m += 16, b += 16, out += 16) {
    const uint8x16_t e = edgeStep(t, m, b, 0);
    vst1q_u8(out, e);
    largest = vmaxq_u8(largest, e);
  }
  return largest;
}
#endif

// Steps of 16 over the interior columns 1 to width - 2, the last one
// overlapping the one before (overlappingBlockRuns). Rows with fewer than
// 16 interior columns take the plain steps.
int32_t strengthRowNeon(const uint8_t* t, const uint8_t* m, const uint8_t* b, uint8_t* out, int32_t width) {
  const int32_t interior = width - 2;
  if (interior < 16) return derived::edgeStrengths(t, m, b, out, width);
  uint8x16_t largest = vdupq_n_u8(0);
  overlappingBlockRuns<16>(interior, [&](int32_t i, int32_t blocks) FOLVEX_ALWAYS_INLINE {
    const int32_t x = i + 1;
    largest = strengthBlocks(t + x, m + x, b + x, out + x, blocks, largest);
  });
  uint8x8_t r = vmax_u8(vget_low_u8(largest), vget_high_u8(largest));
  r = vpmax_u8(r, r);
  r = vpmax_u8(r, r);
  r = vpmax_u8(r, r);
  return vget_lane_u8(r, 0);
}

// The stretch, in place, `blocks` >= 1 steps of 16 bytes from `row` (two
// at a time in the ARM loops) and,
// where `tail` is not 0, one more at `last`. Only table[0..63] is looked
// up: v >= 64 gives 255 (v >= largest / 4), by or-ing in the mask of
// v >= 64. The last step's bytes are read before any store reaches them
// and written last, so where they overlap the step before, both write the
// same bytes.
#if defined(__arm__) && !defined(FOLVEX_NEON_EMULATED)
// armv7: two four-register lookups per 8 bytes (the second, of v - 32 in
// table[32..63], leaves bytes whose index is out of its range alone), 18
// instructions per 32 bytes (then 11 for an odd step of 16). Registers:
// d16-d19 table[0..31], d20-d23 table[32..63], q12 32, q13 64, q14 the
// last 16 bytes; q0 and q1 the bytes, q2 and q3 their results, q15 scratch.
#define FOLVEX_STRETCH8X2(V, VL, VH, RL, RH)           \
  "vtbl.8       " RL ", {d16-d19}, " VL "      \n"   \
  "vtbl.8       " RH ", {d16-d19}, " VH "      \n"   \
  "vsub.i8      q15, " V ", q12                \n"   \
  "vtbx.8       " RL ", {d20-d23}, d30         \n"   \
  "vtbx.8       " RH ", {d20-d23}, d31         \n"   \
  "vcge.u8      q15, " V ", q13                \n"

FOLVEX_ALWAYS_INLINE inline void stretchBlocks(uint8_t* row, int32_t blocks, uint8_t* last, int32_t tail,
                                               const uint8_t* table) {
  int32_t pairs = blocks / 2;
  const int32_t odd = blocks % 2;
  asm volatile(
      "vld1.8       {d16-d19}, [%[table]]!         \n"
      "vld1.8       {d20-d23}, [%[table]]          \n"
      "vmov.i8      q12, #32                       \n"
      "vmov.i8      q13, #64                       \n"
      "vld1.8       {d28, d29}, [%[last]]          \n"
      "cmp          %[n], #0                       \n"
      "beq          2f                             \n"
      FOLVEX_ARMV7_SHORT_LOOP_START
      "vld1.8       {d0-d3}, [%[row]]              \n"
      FOLVEX_STRETCH8X2("q0", "d0", "d1", "d4", "d5")
      "vorr         q2, q2, q15                    \n"
      FOLVEX_STRETCH8X2("q1", "d2", "d3", "d6", "d7")
      "vorr         q3, q3, q15                    \n"
      "vst1.8       {d4-d7}, [%[row]]!             \n"
      "subs         %[n], %[n], #1                 \n"
      FOLVEX_ARMV7_SHORT_LOOP_BRANCH
      "2:                                          \n"
      "cmp          %[odd], #0                     \n"
      "beq          3f                             \n"
      "vld1.8       {d0, d1}, [%[row]]             \n"
      FOLVEX_STRETCH8X2("q0", "d0", "d1", "d4", "d5")
      "vorr         q2, q2, q15                    \n"
      "vst1.8       {d4, d5}, [%[row]]!            \n"
      "3:                                          \n"
      "cmp          %[tail], #0                    \n"
      "beq          4f                             \n"
      FOLVEX_STRETCH8X2("q14", "d28", "d29", "d4", "d5")
      "vorr         q2, q2, q15                    \n"
      "vst1.8       {d4, d5}, [%[last]]            \n"
      "4:                                          \n"
      : [row] "+r"(row), [n] "+r"(pairs), [table] "+r"(table)
      : [last] "r"(last), [odd] "r"(odd), [tail] "r"(tail)
      : "cc", "memory", "q0", "q1", "q2", "q3", "q8", "q9", "q10", "q11", "q12", "q13", "q14", "q15");
}
#elif defined(__aarch64__) && !defined(FOLVEX_NEON_EMULATED)
// arm64: one four-register lookup covers table[0..63] for 16 bytes
// (indexes past it give 0), 10 instructions per 32 bytes (then 7 for an odd
// step of 16). Registers: v0-v3 the table, v4 64, v5 the last 16 bytes; v6
// and v7 the bytes, v16 and v17 their results.
#define FOLVEX_STRETCH16(V, R)                             \
  "tbl          " R ".16b, {v0.16b-v3.16b}, " V ".16b \n" \
  "cmhs         " V ".16b, " V ".16b, v4.16b        \n"   \
  "orr          " R ".16b, " R ".16b, " V ".16b     \n"

FOLVEX_ALWAYS_INLINE inline void stretchBlocks(uint8_t* row, int32_t blocks, uint8_t* last, int32_t tail,
                                               const uint8_t* table) {
  int32_t pairs = blocks / 2;
  const int32_t odd = blocks % 2;
  asm volatile(
      "ld1          {v0.16b-v3.16b}, [%[table]]    \n"
      "movi         v4.16b, #64                    \n"
      "ldr          q5, [%[last]]                  \n"
      "cbz          %w[n], 2f                      \n"
      "1:                                          \n"
      "ld1          {v6.16b, v7.16b}, [%[row]]     \n"
      FOLVEX_STRETCH16("v6", "v16")
      FOLVEX_STRETCH16("v7", "v17")
      "st1          {v16.16b, v17.16b}, [%[row]], #32 \n"
      "subs         %w[n], %w[n], #1               \n"
      "b.gt         1b                             \n"
      "2:                                          \n"
      "cbz          %w[odd], 3f                    \n"
      "ldr          q6, [%[row]]                   \n"
      FOLVEX_STRETCH16("v6", "v16")
      "str          q16, [%[row]], #16             \n"
      "3:                                          \n"
      "cbz          %w[tail], 4f                   \n"
      FOLVEX_STRETCH16("v5", "v16")
      "str          q16, [%[last]]                 \n"
      "4:                                          \n"
      : [row] "+r"(row), [n] "+r"(pairs)
      : [table] "r"(table), [last] "r"(last), [odd] "r"(odd), [tail] "r"(tail)
      : "cc", "memory", "v0", "v1", "v2", "v3", "v4", "v5", "v6", "v7", "v16", "v17");
}
#else
FOLVEX_ALWAYS_INLINE inline uint8x8_t stretch8(uint8x8_t v, uint8x8x4_t low, uint8x8x4_t high, uint8x8_t c32,
                                               uint8x8_t c64) {
  return vorr_u8(vtbx4_u8(vtbl4_u8(low, v), high, vsub_u8(v, c32)), vcge_u8(v, c64));
}

FOLVEX_ALWAYS_INLINE inline uint8x16_t stretch16(uint8x16_t v, uint8x8x4_t low, uint8x8x4_t high, uint8x8_t c32,
                                                 uint8x8_t c64) {
  return vcombine_u8(stretch8(vget_low_u8(v), low, high, c32, c64), stretch8(vget_high_u8(v), low, high, c32, c64));
}

// The armv7 steps, as intrinsics.
FOLVEX_ALWAYS_INLINE inline void stretchBlocks(uint8_t* row, int32_t blocks, uint8_t* last, int32_t tail,
                                               const uint8_t* table) {
  uint8x8x4_t low, high;
  for (int k = 0; k < 4; ++k) {
    low.val[k] = vld1_u8(table + 8 * k);
    high.val[k] = vld1_u8(table + 32 + 8 * k);
  }
  const uint8x8_t c32 = vdup_n_u8(32), c64 = vdup_n_u8(64);
  const uint8x16_t lastBytes = vld1q_u8(last);
  for (; blocks > 0; --blocks, row += 16) vst1q_u8(row, stretch16(vld1q_u8(row), low, high, c32, c64));
  if (tail != 0) vst1q_u8(last, stretch16(lastBytes, low, high, c32, c64));
}
#endif

// Rows shorter than one step take the plain step.
void stretchRowNeon(uint8_t* row, int32_t count, const uint8_t* table) {
  if (count < 16) {
    derived::stretchBytes(row, count, table);
    return;
  }
  stretchBlocks(row, count / 16, row + count - 16, count % 16, table);
}

constexpr EdgeBitmapKernels kNeon = {strengthRowNeon, stretchRowNeon};

}  // namespace

const EdgeBitmapKernels& neonEdgeBitmapKernels() {
#if defined(__wasm_simd128__)
  static_cast<void>(kNeon);  // built as on ARM, not used here
  return wasmEdgeBitmapKernels();
#else
  return kNeon;
#endif
}

}  // namespace folvex
