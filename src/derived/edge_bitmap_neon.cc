// NEON row kernels of the edge bitmap: the first pass 16 columns at a
// time, and the stretch as table lookups. Bytes are loaded through uint8_t
// pointers only (no alignment is assumed).
#include <cstddef>

#include "derived/edge_bitmap_kernels.h"
#include "derived/edge_bitmap_steps.h"
#include "simd/neon.h"

namespace folvex {
namespace {

#define FOLVEX_STRETCH_INLINE inline __attribute__((always_inline))

// Eight strengths from the 8-byte columns left, centre and right of the rows
// above (t), at (m) and below (b). max(|Gx|, |Gy|) = (|Gx + Gy| + |Gx - Gy|)
// / 2, and Gx + Gy, Gx - Gy are even, so the strength's |G| is |u| + |w|
// with u = (br - tl) + (mr - ml) + (bc - tc) and w = (tr - bl) + (mr - ml)
// - (bc - tc): with e = (br - tl) + (mr - ml), f = (bl - tr) - (mr - ml) and
// c = tc - bc, u = e - c and -w = f - c, an absolute difference and an
// accumulated one. 16-bit lanes: |e|, |f| <= 510, |G| <= 1020.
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

// Steps of 16 columns (overInteriorColumns).
// Rows with fewer than 16 interior columns take the plain steps.
int32_t strengthRowNeon(const uint8_t* t, const uint8_t* m, const uint8_t* b, uint8_t* out, int32_t width) {
  if (width - 2 < 16) return derived::edgeStrengths(t, m, b, out, width);
  uint8x16_t largest = vdupq_n_u8(0);
  derived::overInteriorColumns<16>(width, [&](int32_t x) __attribute__((always_inline)) {
    const uint8x16_t e = edgeStep(t, m, b, x);
    vst1q_u8(out + x, e);
    largest = vmaxq_u8(largest, e);
  });
  uint8x8_t r = vmax_u8(vget_low_u8(largest), vget_high_u8(largest));
  r = vpmax_u8(r, r);
  r = vpmax_u8(r, r);
  r = vpmax_u8(r, r);
  return vget_lane_u8(r, 0);
}

#if defined(__aarch64__)
// One four-register lookup covers table[0..63] for 16 bytes; indexes past
// it give 0, which the mask of v >= 64 turns into 255 (v >= largest / 4).
FOLVEX_STRETCH_INLINE uint8x16_t stretch16(uint8x16_t v, uint8x16x4_t entries, uint8x16_t c64) {
  return vorrq_u8(vqtbl4q_u8(entries, v), vcgeq_u8(v, c64));
}
#else
// Two four-register lookups per 8 bytes cover table[0..63] (the second
// leaves bytes whose index is out of its range alone); v >= 64 gives 255
// (v >= largest / 4).
FOLVEX_STRETCH_INLINE uint8x8_t stretch8(uint8x8_t v, uint8x8x4_t low, uint8x8x4_t high, uint8x8_t c32,
                                         uint8x8_t c64) {
  return vorr_u8(vtbx4_u8(vtbl4_u8(low, v), high, vsub_u8(v, c32)), vcge_u8(v, c64));
}
#endif

// In place, 16 bytes a step. The last 16 bytes are read before any store
// reaches them and written last, so where they overlap the step before,
// both write the same bytes; rows shorter than 16 take the plain step.
void stretchRowNeon(uint8_t* row, int32_t count, const uint8_t* table) {
  if (count < 16) {
    derived::stretchBytes(row, count, table);
    return;
  }
#if defined(__aarch64__)
  const uint8x16x4_t entries = vld1q_u8_x4(table);
  const uint8x16_t c64 = vdupq_n_u8(64);
#define FOLVEX_STRETCH16(v) stretch16(v, entries, c64)
#else
  uint8x8x4_t low, high;
  for (int k = 0; k < 4; ++k) {
    low.val[k] = vld1_u8(table + 8 * k);
    high.val[k] = vld1_u8(table + 32 + 8 * k);
  }
  const uint8x8_t c32 = vdup_n_u8(32), c64 = vdup_n_u8(64);
#define FOLVEX_STRETCH16(v) \
  vcombine_u8(stretch8(vget_low_u8(v), low, high, c32, c64), stretch8(vget_high_u8(v), low, high, c32, c64))
#endif
  const uint8x16_t last = vld1q_u8(row + count - 16);
  int32_t x = 0;
  for (; x + 16 <= count; x += 16) {
    const uint8x16_t v = vld1q_u8(row + x);
    vst1q_u8(row + x, FOLVEX_STRETCH16(v));
  }
  if (x < count) vst1q_u8(row + count - 16, FOLVEX_STRETCH16(last));
#undef FOLVEX_STRETCH16
}

constexpr EdgeBitmapKernels kNeon = {strengthRowNeon, stretchRowNeon};

}  // namespace

const EdgeBitmapKernels& neonEdgeBitmapKernels() { return kNeon; }

}  // namespace folvex
