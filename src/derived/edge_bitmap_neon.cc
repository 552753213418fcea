// NEON row kernels of the edge bitmap: the first pass 16 columns at a
// time, and the stretch as table lookups. Bytes are loaded through uint8_t
// pointers only (no alignment is assumed).
#include <cstddef>

#include "derived/edge_bitmap_kernels.h"
#include "derived/edge_bitmap_steps.h"
#include "simd/neon.h"

namespace folvex {
namespace {

// Eight strengths from the 8-byte columns left, centre and right of the rows
// above (t), at (m) and below (b): Gx = (tr - tl) + 2 (mr - ml) + (br - bl),
// Gy = (bl - tl) + 2 (bc - tc) + (br - tr), in 16-bit lanes (|G| <= 1020).
inline uint8x8_t strengths8(uint8x8_t tl, uint8x8_t tc, uint8x8_t tr, uint8x8_t ml, uint8x8_t mr, uint8x8_t bl,
                            uint8x8_t bc, uint8x8_t br) {
  const int16x8_t dm = vreinterpretq_s16_u16(vsubl_u8(mr, ml));
  const int16x8_t gx = vaddq_s16(vaddq_s16(vreinterpretq_s16_u16(vsubl_u8(tr, tl)),
                                           vreinterpretq_s16_u16(vsubl_u8(br, bl))),
                                 vaddq_s16(dm, dm));
  const int16x8_t dc = vreinterpretq_s16_u16(vsubl_u8(bc, tc));
  const int16x8_t gy = vaddq_s16(vaddq_s16(vreinterpretq_s16_u16(vsubl_u8(bl, tl)),
                                           vreinterpretq_s16_u16(vsubl_u8(br, tr))),
                                 vaddq_s16(dc, dc));
  const uint16x8_t e = vshrq_n_u16(vreinterpretq_u16_s16(vmaxq_s16(vabsq_s16(gx), vabsq_s16(gy))), 2);
  return vmovn_u16(e);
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

// Two four-register lookups cover table[0..63] (the second leaves bytes
// whose index is out of its range alone); v >= 64 gives 255. In place, so
// no overlapping tail: the last bytes take the plain step.
void stretchRowNeon(uint8_t* row, int32_t count, const uint8_t* table) {
  uint8x8x4_t low, high;
  for (int k = 0; k < 4; ++k) {
    low.val[k] = vld1_u8(table + 8 * k);
    high.val[k] = vld1_u8(table + 32 + 8 * k);
  }
  const uint8x8_t c32 = vdup_n_u8(32), c64 = vdup_n_u8(64);
  int32_t x = 0;
  for (; x + 8 <= count; x += 8) {
    const uint8x8_t v = vld1_u8(row + x);
    uint8x8_t r = vtbl4_u8(low, v);
    r = vtbx4_u8(r, high, vsub_u8(v, c32));
    r = vorr_u8(r, vcge_u8(v, c64));
    vst1_u8(row + x, r);
  }
  derived::stretchBytes(row + x, count - x, table);
}

constexpr EdgeBitmapKernels kNeon = {strengthRowNeon, stretchRowNeon};

}  // namespace

const EdgeBitmapKernels& neonEdgeBitmapKernels() { return kNeon; }

}  // namespace folvex
