// WebAssembly's own ARGB8888 to NV21 rows, in the vector table there
// (neonColourKernels): through SIMDe the NEON rows' de-interleaving loads
// become lane loops, slower than the plain rows (bench/README.md, "Web").
//
// Memory contract (nv21_convert_kernels.h): blocks of 8 columns of both rows,
// the last block overlapping the one before where the width is not a
// multiple of 8 (support/overlapping_blocks.h); rows narrower than 8 take the
// scalar steps.
// No access leaves the rows' columns; loads and stores assume no alignment.
//
// Exactness: the channels (0-255) sit in 16-bit lanes, where products and
// sums wrap modulo 2^16. Luma's 66 R + 129 G + 25 B + 128 is below 65536,
// so its logical shift by 8 is the plain step's; V's 112 R - 94 G - 18 B +
// 128 and U's -38 R - 74 G + 112 B + 128 lie within +-28688, so their
// arithmetic shift by 10 floors as the plain step does. A block's four
// shares (4..60 each) add to at most 240.
#include <wasm_simd128.h>

#include <cstring>

#include "support/always_inline.h"
#include "support/overlapping_blocks.h"
#include "yuv/nv21_convert_kernels.h"
#include "yuv/nv21_convert_steps.h"

namespace folvex {
namespace {

struct Channels16 {
  v128_t r, g, b;
};

// Eight ARGB words as three channels of eight 16-bit lanes.
inline Channels16 channelsOf(const int32_t* pixels) {
  const v128_t lo = wasm_v128_load(pixels);
  const v128_t hi = wasm_v128_load(pixels + 4);
  const v128_t byte = wasm_i32x4_splat(0xFF);
  auto channel = [&](int shift) {
    return wasm_u16x8_narrow_i32x4(wasm_v128_and(wasm_u32x4_shr(lo, shift), byte),
                                   wasm_v128_and(wasm_u32x4_shr(hi, shift), byte));
  };
  return {channel(16), channel(8), channel(0)};
}

inline v128_t weighted(const Channels16& c, int16_t kr, int16_t kg, int16_t kb) {
  const v128_t sum = wasm_i16x8_add(wasm_i16x8_mul(c.r, wasm_i16x8_splat(kr)),
                                    wasm_i16x8_add(wasm_i16x8_mul(c.g, wasm_i16x8_splat(kg)),
                                                   wasm_i16x8_mul(c.b, wasm_i16x8_splat(kb))));
  return wasm_i16x8_add(sum, wasm_i16x8_splat(128));
}

inline v128_t lumaOf(const Channels16& c) {
  return wasm_i16x8_add(wasm_u16x8_shr(weighted(c, 66, 129, 25), 8), wasm_i16x8_splat(16));
}

// One share of each pixel's block, plus 32.
inline v128_t vSharesOf(const Channels16& c) {
  return wasm_i16x8_add(wasm_i16x8_shr(weighted(c, 112, -94, -18), 10), wasm_i16x8_splat(32));
}
inline v128_t uSharesOf(const Channels16& c) {
  return wasm_i16x8_add(wasm_i16x8_shr(weighted(c, -38, -74, 112), 10), wasm_i16x8_splat(32));
}

// The low 8 bytes of a vector.
inline void store8(uint8_t* out, v128_t v) {
  const int64_t low = wasm_i64x2_extract_lane(v, 0);
  std::memcpy(out, &low, sizeof low);
}

// Columns x to x + 7 of both rows.
inline void argbBlock(const int32_t* pixels0, const int32_t* pixels1, uint8_t* luma0, uint8_t* luma1,
                      uint8_t* chroma) {
  const Channels16 top = channelsOf(pixels0);
  const Channels16 bottom = channelsOf(pixels1);
  const v128_t luma = wasm_u8x16_narrow_i16x8(lumaOf(top), lumaOf(bottom));
  store8(luma0, luma);
  store8(luma1, wasm_i64x2_shuffle(luma, luma, 1, 1));
  // Each column's two rows, then each pair of columns: the four 2 x 2 blocks.
  const v128_t v = wasm_i16x8_add(vSharesOf(top), vSharesOf(bottom));
  const v128_t u = wasm_i16x8_add(uSharesOf(top), uSharesOf(bottom));
  const v128_t vBlocks = wasm_i16x8_add(wasm_i16x8_shuffle(v, v, 0, 2, 4, 6, 0, 2, 4, 6),
                                        wasm_i16x8_shuffle(v, v, 1, 3, 5, 7, 1, 3, 5, 7));
  const v128_t uBlocks = wasm_i16x8_add(wasm_i16x8_shuffle(u, u, 0, 2, 4, 6, 0, 2, 4, 6),
                                        wasm_i16x8_shuffle(u, u, 1, 3, 5, 7, 1, 3, 5, 7));
  const v128_t pairs = wasm_i16x8_shuffle(vBlocks, uBlocks, 0, 8, 1, 9, 2, 10, 3, 11);
  store8(chroma, wasm_u8x16_narrow_i16x8(pairs, pairs));
}

}  // namespace

void wasmArgbToNv21Rows(const int32_t* pixels0, const int32_t* pixels1, uint8_t* luma0, uint8_t* luma1,
                        uint8_t* chroma, int32_t width) {
  constexpr int32_t kBlock = 8;
  if (width < kBlock) {
    colour::argbToNv21RowsPlain(pixels0, pixels1, luma0, luma1, chroma, width);
    return;
  }
  overlappingBlocks<kBlock>(width, [&](int32_t x) FOLVEX_ALWAYS_INLINE {
    argbBlock(pixels0 + x, pixels1 + x, luma0 + x, luma1 + x, chroma + x);
  });
}

}  // namespace folvex
