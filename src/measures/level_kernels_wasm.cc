// WebAssembly's scene-measure kernels: the shared vector code over 128-bit
// SIMD, counting levels by compares. Through SIMDe the NEON file's
// one-hot counting loops over lanes (its variable byte shifts and pairwise
// widening sums have no 128-bit form), several times slower than the plain
// kernels (bench/README.md, "Web").
#include <wasm_simd128.h>

#include "measures/level_kernels.h"
#include "measures/level_kernels_vector.h"

namespace folvex {
namespace {

struct Wasm {
  using V = v128_t;
  static constexpr int kBytes = 16;
  static V zero() { return wasm_i8x16_splat(0); }
  static V splat8(uint8_t b) { return wasm_i8x16_splat(static_cast<int8_t>(b)); }
  static V load(const uint8_t* p) { return wasm_v128_load(p); }
  static void store(uint8_t* p, V v) { wasm_v128_store(p, v); }
  static V bitAnd(V a, V b) { return wasm_v128_and(a, b); }
  static V bitOr(V a, V b) { return wasm_v128_or(a, b); }
  static V andNot(V a, V b) { return wasm_v128_andnot(b, a); }  // ~a & b
  static V equal8(V a, V b) { return wasm_i8x16_eq(a, b); }
  static V sub8(V a, V b) { return wasm_i8x16_sub(a, b); }
  static V highNibbles(V v) { return wasm_u8x16_shr(v, 4); }
  // The sum of the bytes (at most 16 * 255).
  static int32_t byteSum(V v) {
    const V sums = wasm_u32x4_extadd_pairwise_u16x8(wasm_u16x8_extadd_pairwise_u8x16(v));
    return wasm_i32x4_extract_lane(sums, 0) + wasm_i32x4_extract_lane(sums, 1) + wasm_i32x4_extract_lane(sums, 2) +
           wasm_i32x4_extract_lane(sums, 3);
  }
};

constexpr LevelKernels kWasm = {quantizeCountVector<Wasm, CompareCounter<Wasm>>,
                                countInteriorVector<Wasm, CompareCounter<Wasm>>};

}  // namespace

const LevelKernels& wasmLevelKernels() { return kWasm; }

}  // namespace folvex
