// WebAssembly's sharpness kernels, the SSE2 file's steps in 128-bit SIMD:
// the decomposition (haar_levels.h), 8 cells at a time in 16-bit lanes, and
// the block search (block_keys.h) with 16-bit keys (at most 3 * 128 << 6 |
// 63 = 24639; the details are narrowed to 16 bits with signed saturation,
// which keeps values in -128..128 as they are). Through SIMDe the NEON
// file's pairwise and widening steps loop over lanes, slower than the plain
// kernels (bench/README.md, "Web"). Loads and stores assume no alignment.
#include <wasm_simd128.h>

#include <cstddef>
#include <cstring>

#include "sharpness/block_keys.h"
#include "sharpness/haar_levels.h"
#include "sharpness/sharpness_kernels.h"

namespace folvex {
namespace {

inline v128_t load(const void* p) { return wasm_v128_load(p); }

inline void store(int32_t* out, v128_t v) { wasm_v128_store(out, v); }

// Eight 16-bit lanes widened with their sign into out[0..7].
inline void storeWidened(int32_t* out, v128_t v) {
  store(out, wasm_i32x4_extend_low_i16x8(v));
  store(out + 4, wasm_i32x4_extend_high_i16x8(v));
}

int32_t vectorCells(const uint8_t* top, const uint8_t* bottom, int32_t half, int32_t* upper, int32_t* lower,
                    uint8_t* averages) {
  const v128_t lowBytes = wasm_i16x8_splat(0x00FF);
  int32_t c = 0;
  for (; c + 8 <= half; c += 8) {
    const v128_t t = load(top + 2 * c), b = load(bottom + 2 * c);
    // Even and odd bytes of each row as 16-bit lanes, then the row step.
    const v128_t p = wasm_v128_and(t, lowBytes), q = wasm_u16x8_shr(t, 8);
    const v128_t s = wasm_v128_and(b, lowBytes), u = wasm_u16x8_shr(b, 8);
    const v128_t topAverage = wasm_u16x8_shr(wasm_i16x8_add(p, q), 1);
    const v128_t bottomAverage = wasm_u16x8_shr(wasm_i16x8_add(s, u), 1);
    const v128_t topDetail = wasm_i16x8_sub(p, topAverage);
    const v128_t bottomDetail = wasm_i16x8_sub(s, bottomAverage);
    // The column step; the details' sum is halved toward zero.
    const v128_t average = wasm_u16x8_shr(wasm_i16x8_add(topAverage, bottomAverage), 1);
    const v128_t sum = wasm_i16x8_add(topDetail, bottomDetail);
    const v128_t right = wasm_i16x8_shr(wasm_i16x8_add(sum, wasm_u16x8_shr(sum, 15)), 1);
    storeWidened(upper + half + c, right);
    storeWidened(lower + c, wasm_i16x8_sub(topAverage, average));
    storeWidened(lower + half + c, wasm_i16x8_sub(topDetail, right));
    if (averages != nullptr) {
      const int64_t bytes = wasm_i64x2_extract_lane(wasm_u8x16_narrow_i16x8(average, average), 0);
      std::memcpy(averages + c, &bytes, sizeof bytes);
    } else {
      store(upper + c, wasm_u32x4_extend_low_u16x8(average));
      store(upper + c + 4, wasm_u32x4_extend_high_u16x8(average));
    }
  }
  return c;
}

// Eight positions' keys folded into the per-lane largest; r, d and c hold
// their right, lower and corner details as 16-bit lanes.
inline v128_t foldKeys(v128_t best, v128_t index, v128_t r, v128_t d, v128_t c) {
  const v128_t zero = wasm_i16x8_splat(0);
  const v128_t sum = wasm_i16x8_add(wasm_i16x8_add(wasm_i16x8_max(r, wasm_i16x8_sub(zero, r)),
                                                   wasm_i16x8_max(d, wasm_i16x8_sub(zero, d))),
                                    wasm_i16x8_max(c, wasm_i16x8_sub(zero, c)));
  return wasm_i16x8_max(best, wasm_v128_or(wasm_i16x8_shl(sum, 6), index));
}

inline int32_t largestLane(v128_t v) {
  v = wasm_i16x8_max(v, wasm_i64x2_shuffle(v, v, 1, 0));
  v = wasm_i16x8_max(v, wasm_i32x4_shuffle(v, v, 1, 0, 3, 2));
  v = wasm_i16x8_max(v, wasm_i16x8_shuffle(v, v, 1, 0, 3, 2, 5, 4, 7, 6));
  return wasm_u16x8_extract_lane(v, 0);
}

// Four details at `first` and four at `second` as eight 16-bit lanes.
inline v128_t packed(const int32_t* first, const int32_t* second) {
  return wasm_i16x8_narrow_i32x4(load(first), load(second));
}

// Blocks of 8 and 4: each vector holds 8 consecutive positions of the block,
// one row of 8 or two rows of 4.
template <int32_t kBlock>
int32_t blockKey(const int32_t* right, const int32_t* lower, const int32_t* corner, ptrdiff_t step) {
  constexpr int32_t kRows = 8 / kBlock;
  // The second half of a vector is 4 entries on, or a row down.
  const ptrdiff_t second = kBlock == 8 ? 4 : step;
  constexpr int16_t kLast = kBlock * kBlock - 1;
  const v128_t eight = wasm_i16x8_splat(8);
  v128_t index = wasm_i16x8_make(kLast, kLast - 1, kLast - 2, kLast - 3, kLast - 4, kLast - 5, kLast - 6, kLast - 7);
  v128_t best = wasm_i16x8_splat(0);
  for (int32_t r = 0; r < kBlock; r += kRows) {
    best = foldKeys(best, index, packed(right, right + second), packed(lower, lower + second),
                    packed(corner, corner + second));
    index = wasm_i16x8_sub(index, eight);
    right += kRows * step;
    lower += kRows * step;
    corner += kRows * step;
  }
  return largestLane(best);
}

// Blocks of 2: both rows in one half of a vector, repeated in the other.
inline v128_t packedRows(const int32_t* first, ptrdiff_t step) {
  int64_t a, b;
  std::memcpy(&a, first, sizeof a);
  std::memcpy(&b, first + step, sizeof b);
  const v128_t both = wasm_i64x2_make(a, b);
  return wasm_i16x8_narrow_i32x4(both, both);
}

int32_t blockKey2(const int32_t* right, const int32_t* lower, const int32_t* corner, ptrdiff_t step) {
  const v128_t index = wasm_i16x8_make(3, 2, 1, 0, 3, 2, 1, 0);
  return largestLane(foldKeys(wasm_i16x8_splat(0), index, packedRows(right, step), packedRows(lower, step),
                              packedRows(corner, step)));
}

constexpr SharpnessKernels kWasm{&decomposeByLevels<vectorCells>,
                                 &countSharpEdgesByKeys<blockKey2, blockKey<4>, blockKey<8>>};

}  // namespace

const SharpnessKernels& wasmSharpnessKernels() { return kWasm; }

}  // namespace folvex
