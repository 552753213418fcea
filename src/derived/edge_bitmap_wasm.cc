// WebAssembly's row kernel of the edge bitmap's first pass, the SSE2 file's
// steps in 128-bit SIMD; the stretch is the plain one. Through SIMDe the
// NEON rows loop over lanes, slower than the plain rows (bench/README.md,
// "Web"). Loads and stores assume no alignment.
#include <wasm_simd128.h>

#include "derived/edge_bitmap_kernels.h"
#include "derived/edge_bitmap_steps.h"
#include "support/always_inline.h"
#include "support/overlapping_blocks.h"

namespace folvex {
namespace {

inline v128_t load(const uint8_t* p) { return wasm_v128_load(p); }

// Eight edge strengths from 16-bit columns: Gx = (tr - tl) + 2 (mr - ml) +
// (br - bl) and Gy = (bl - tl) + 2 (bc - tc) + (br - tr), as edgeStrength.
inline v128_t strengths8(v128_t tl, v128_t tc, v128_t tr, v128_t ml, v128_t mr, v128_t bl, v128_t bc, v128_t br) {
  const v128_t dm = wasm_i16x8_sub(mr, ml);
  const v128_t gx = wasm_i16x8_add(wasm_i16x8_add(wasm_i16x8_sub(tr, tl), wasm_i16x8_sub(br, bl)),
                                   wasm_i16x8_add(dm, dm));
  const v128_t dc = wasm_i16x8_sub(bc, tc);
  const v128_t gy = wasm_i16x8_add(wasm_i16x8_add(wasm_i16x8_sub(bl, tl), wasm_i16x8_sub(br, tr)),
                                   wasm_i16x8_add(dc, dc));
  const v128_t zero = wasm_i16x8_splat(0);
  const v128_t ax = wasm_i16x8_max(gx, wasm_i16x8_sub(zero, gx));
  const v128_t ay = wasm_i16x8_max(gy, wasm_i16x8_sub(zero, gy));
  return wasm_u16x8_shr(wasm_i16x8_max(ax, ay), 2);
}

// 16 strengths at x..x+15, as bytes.
inline v128_t edgeStep(const uint8_t* t, const uint8_t* m, const uint8_t* b, int32_t x) {
  const v128_t tl = load(t + x - 1), tc = load(t + x), tr = load(t + x + 1);
  const v128_t ml = load(m + x - 1), mr = load(m + x + 1);
  const v128_t bl = load(b + x - 1), bc = load(b + x), br = load(b + x + 1);
  const auto low = [](v128_t v) { return wasm_u16x8_extend_low_u8x16(v); };
  const auto high = [](v128_t v) { return wasm_u16x8_extend_high_u8x16(v); };
  const v128_t lo = strengths8(low(tl), low(tc), low(tr), low(ml), low(mr), low(bl), low(bc), low(br));
  const v128_t hi = strengths8(high(tl), high(tc), high(tr), high(ml), high(mr), high(bl), high(bc), high(br));
  return wasm_u8x16_narrow_i16x8(lo, hi);
}

inline int32_t largestByte(v128_t v) {
  v = wasm_u8x16_max(v, wasm_i64x2_shuffle(v, v, 1, 0));
  v = wasm_u8x16_max(v, wasm_i32x4_shuffle(v, v, 1, 0, 3, 2));
  v = wasm_u8x16_max(v, wasm_i16x8_shuffle(v, v, 1, 0, 3, 2, 5, 4, 7, 6));
  v = wasm_u8x16_max(v, wasm_u16x8_shr(v, 8));
  return wasm_u8x16_extract_lane(v, 0);
}

// Steps of 16 columns over the interior columns 1 to width - 2, the last
// one overlapping the one before (overlappingBlocks).
// Rows with fewer than 16 interior columns take the plain steps.
int32_t strengthRowWasm(const uint8_t* t, const uint8_t* m, const uint8_t* b, uint8_t* out, int32_t width) {
  if (width - 2 < 16) return derived::edgeStrengths(t, m, b, out, width);
  v128_t largest = wasm_i8x16_splat(0);
  overlappingBlocks<16>(width - 2, [&](int32_t i) FOLVEX_ALWAYS_INLINE {
    const int32_t x = i + 1;
    const v128_t e = edgeStep(t, m, b, x);
    wasm_v128_store(out + x, e);
    largest = wasm_u8x16_max(largest, e);
  });
  return largestByte(largest);
}

constexpr EdgeBitmapKernels kWasm = {strengthRowWasm, stretchRowPlain};

}  // namespace

const EdgeBitmapKernels& wasmEdgeBitmapKernels() { return kWasm; }

}  // namespace folvex
