// WebAssembly's own ARGB8888 and RGBA to NV21 rows, in the vector table there
// (neonColourKernels): through SIMDe the NEON rows' de-interleaving loads
// become lane loops, slower than the plain rows (bench/README.md, "Web").
//
// Memory contract (nv21_convert_kernels.h): blocks of 8 columns of both rows,
// the last block overlapping the one before where the width is not a
// multiple of 8 (support/overlapping_blocks.h); rows narrower than 8 take the
// scalar steps. No access leaves the rows' columns; loads and stores assume
// no alignment.
//
// A pixel's bytes 0 and 2 (R and B for RGBA, B and R for ARGB words),
// masked into 16-bit lanes, take their weights in one multiply-add per four
// pixels (i32x4.dot); G, in 16-bit lanes of its own, takes its weight by a
// 16-bit multiply (by a shift and an add for luma's 129): few multiplies, the
// engines' bottleneck here. Exactness: the dot sums (66 R + 25 B at most
// 23205, 112 R - 18 B and -38 R + 112 B within -9690..28560) are exact and
// narrow to 16 bits without saturating. From there 16-bit lanes wrap modulo
// 2^16, and each final value lies in 0..65535, so the lane holds it exactly:
// luma's 66 R + 129 G + 25 B + 128 + 16 * 256 is at most 60324, and shifted
// right by 8 it is the plain step's byte; V's 112 R - 94 G - 18 B and U's
// -38 R - 74 G + 112 B lie within +-28560, so + 128 + 32 * 1024 they are
// 4336 to 61456 and the logical shift by 10 is the plain step's floored share
// + 32. A block's four shares (4..60 each) add to at most 240, so V and U
// share a 16-bit lane, U in its high byte.
#include <wasm_simd128.h>

#include <cstdint>
#include <cstring>
#include <utility>

#include "support/always_inline.h"
#include "support/overlapping_blocks.h"
#include "yuv/nv21_convert_kernels.h"
#include "yuv/nv21_convert_steps.h"

namespace folvex {
namespace {

// The channel weights of byte 0 and byte 2 of a pixel (even and odd 16-bit
// lanes once masked), and of G.
struct Weights {
  int16_t low, high, green;
};

// The byte order of a pixel: RGBA bytes, or ARGB8888 words in memory
// (B, G, R, A on a little-endian machine, as WebAssembly is).
struct RgbaOrder {
  static constexpr Weights kLuma{66, 25, 129}, kV{112, -18, -94}, kU{-38, 112, -74};
};
struct ArgbOrder {
  static constexpr Weights kLuma{25, 66, 129}, kV{-18, 112, -94}, kU{112, -38, -74};
};

// Byte 0 and byte 2 of four pixels in 16-bit lanes.
inline v128_t outerOf(v128_t q) { return wasm_v128_and(q, wasm_i16x8_splat(0xFF)); }

// Eight pixels of a row: their luma and their V and U shares + 32, 16-bit
// lanes.
struct Row8 {
  v128_t luma, v, u;
};

template <class Order>
inline Row8 row8(const uint8_t* p) {
  const v128_t qa = wasm_v128_load(p), qb = wasm_v128_load(p + 16);
  const v128_t a = outerOf(qa), b = outerOf(qb);
  const v128_t byte = wasm_i32x4_splat(0xFF);
  const v128_t green = wasm_u16x8_narrow_i32x4(wasm_v128_and(wasm_u32x4_shr(qa, 8), byte),
                                               wasm_v128_and(wasm_u32x4_shr(qb, 8), byte));
  auto outer = [&](Weights w) {
    const v128_t weights = wasm_i16x8_make(w.low, w.high, w.low, w.high, w.low, w.high, w.low, w.high);
    return std::pair{wasm_i32x4_dot_i16x8(a, weights), wasm_i32x4_dot_i16x8(b, weights)};
  };
  const auto [la, lb] = outer(Order::kLuma);
  // 129 G as a shift and an add.
  const v128_t lumaSum = wasm_i16x8_add(wasm_u16x8_narrow_i32x4(la, lb),
                                        wasm_i16x8_add(wasm_i16x8_shl(green, 7), green));
  const v128_t luma = wasm_u16x8_shr(wasm_i16x8_add(lumaSum, wasm_i16x8_splat(128 + 16 * 256)), 8);
  constexpr int32_t kBias = 128 + 32 * 1024;  // 32896, as a 16-bit lane
  auto share = [&](Weights w) {
    const auto [sa, sb] = outer(w);
    const v128_t greenPart = wasm_i16x8_mul(green, wasm_i16x8_splat(w.green));
    const v128_t sum = wasm_i16x8_add(wasm_i16x8_narrow_i32x4(sa, sb), greenPart);
    return wasm_u16x8_shr(wasm_i16x8_add(sum, wasm_i16x8_splat(static_cast<int16_t>(kBias - 65536))), 10);
  };
  const v128_t v = share(Order::kV);
  return {luma, v, share(Order::kU)};
}

// The low 8 bytes of a vector.
inline void store8(uint8_t* out, v128_t v) {
  const int64_t low = wasm_i64x2_extract_lane(v, 0);
  std::memcpy(out, &low, sizeof low);
}

// A row's column pairs: the V and U shares of columns 2k and 2k + 1 added,
// as chroma bytes (V, U), low 8 bytes.
inline v128_t pairSums(const Row8& row) {
  const v128_t sums = wasm_u32x4_extadd_pairwise_u16x8(wasm_i16x8_add(row.v, wasm_i16x8_shl(row.u, 8)));
  return wasm_u16x8_narrow_i32x4(sums, sums);
}

// Columns x to x + 7 of both rows, `p0` and `p1` at their column x. The top
// row's pair sums go to the chroma row and come back for the bottom row's:
// the store orders the engine's code, so the top row's vectors are dead
// before the bottom row's loads (kept side by side, they spilled). A last
// block overlapping the one before writes the top row's sums again first,
// so no column gets the bottom row's twice.
template <class Order>
inline void block8(const uint8_t* p0, const uint8_t* p1, uint8_t* luma0, uint8_t* luma1, uint8_t* chroma) {
  const Row8 top = row8<Order>(p0);
  store8(luma0, wasm_u8x16_narrow_i16x8(top.luma, top.luma));
  store8(chroma, pairSums(top));
  const Row8 bottom = row8<Order>(p1);
  store8(luma1, wasm_u8x16_narrow_i16x8(bottom.luma, bottom.luma));
  int64_t topSums;
  std::memcpy(&topSums, chroma, sizeof topSums);
  // Each pair sum is at most 120, so the bytes add without carry.
  store8(chroma, wasm_i8x16_add(wasm_i64x2_splat(topSums), pairSums(bottom)));
}

constexpr int32_t kBlock = 8;

}  // namespace

void wasmArgbToNv21Rows(const int32_t* pixels0, const int32_t* pixels1, uint8_t* luma0, uint8_t* luma1,
                        uint8_t* chroma, int32_t width) {
  if (width < kBlock) {
    colour::argbToNv21RowsPlain(pixels0, pixels1, luma0, luma1, chroma, width);
    return;
  }
  const auto* bytes0 = reinterpret_cast<const uint8_t*>(pixels0);
  const auto* bytes1 = reinterpret_cast<const uint8_t*>(pixels1);
  overlappingBlocks<kBlock>(width, [&](int32_t x) FOLVEX_ALWAYS_INLINE {
    block8<ArgbOrder>(bytes0 + 4 * x, bytes1 + 4 * x, luma0 + x, luma1 + x, chroma + x);
  });
}

void wasmRgbaToNv21Rows(const uint8_t* pixels0, const uint8_t* pixels1, uint8_t* luma0, uint8_t* luma1,
                        uint8_t* chroma, int32_t width) {
  if (width < kBlock) {
    colour::rgbaToNv21RowsPlain(pixels0, pixels1, luma0, luma1, chroma, width);
    return;
  }
  overlappingBlocks<kBlock>(width, [&](int32_t x) FOLVEX_ALWAYS_INLINE {
    block8<RgbaOrder>(pixels0 + 4 * x, pixels1 + 4 * x, luma0 + x, luma1 + x, chroma + x);
  });
}

}  // namespace folvex
