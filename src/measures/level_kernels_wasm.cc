// WebAssembly's scene-measure kernels: the shared vector code over 128-bit
// SIMD, counting levels with the NEON file's carry-save counter
// (level_counter.h). Through SIMDe the NEON file itself loops over lanes
// (its variable byte shifts and pairwise widening sums have no 128-bit
// form), several times slower than the plain kernels (bench/README.md,
// "Web"). Here a byte's one-hot byte is a table lookup (a swizzle, which
// gives 0 for any byte of 16 or more), and the two vectors of a pair are two
// loads: counting needs no byte order.
#include <wasm_simd128.h>

#include "measures/level_counter.h"
#include "measures/level_kernels.h"
#include "measures/level_kernels_vector.h"
#include "support/always_inline.h"

namespace folvex {
namespace {

// The sum of the bytes (at most 16 * 255).
inline int32_t byteSum(v128_t v) {
  const v128_t sums = wasm_u32x4_extadd_pairwise_u16x8(wasm_u16x8_extadd_pairwise_u8x16(v));
  return wasm_i32x4_extract_lane(sums, 0) + wasm_i32x4_extract_lane(sums, 1) + wasm_i32x4_extract_lane(sums, 2) +
         wasm_i32x4_extract_lane(sums, 3);
}

struct Wasm {
  using V = v128_t;
  static constexpr int kBytes = 16;
  static V zero() { return wasm_i8x16_splat(0); }
  static V splat8(uint8_t b) { return wasm_i8x16_splat(static_cast<int8_t>(b)); }
  static V load(const uint8_t* p) { return wasm_v128_load(p); }
  static void store(uint8_t* p, V v) { wasm_v128_store(p, v); }
  static V bitAnd(V a, V b) { return wasm_v128_and(a, b); }
  static V bitOr(V a, V b) { return wasm_v128_or(a, b); }
  static V bitXor(V a, V b) { return wasm_v128_xor(a, b); }
  static V andNot(V a, V b) { return wasm_v128_andnot(b, a); }  // ~a & b
  static V select(V m, V a, V b) { return wasm_v128_bitselect(a, b, m); }
  static V equal8(V a, V b) { return wasm_i8x16_eq(a, b); }
  static V highNibbles(V v) { return wasm_u8x16_shr(v, 4); }

  // The one-hot bytes of the bytes from p on for the levels kFirst ..
  // kFirst + 7, 0 for any other byte: `table` holds 1 << (k - kFirst) at
  // those levels k and 0 at the others.
  template <int kFirst>
  struct OneHot {
    const uint8_t* p;
    v128_t table = kFirst == 0 ? wasm_i8x16_make(1, 2, 4, 8, 16, 32, 64, -128, 0, 0, 0, 0, 0, 0, 0, 0)
                               : wasm_i8x16_make(0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 4, 8, 16, 32, 64, -128);
    FOLVEX_ALWAYS_INLINE inline Pair<V> pair() {
      const Pair<V> v{wasm_i8x16_swizzle(table, wasm_v128_load(p)), wasm_i8x16_swizzle(table, wasm_v128_load(p + 16))};
      p += 32;
      return v;
    }
  };

  // counts[j] += weight * (the number of lanes of v with bit j set).
  static void addBitCounts(V v, int32_t weight, int32_t* counts) {
    const V one = wasm_i8x16_splat(1);
    for (int j = 0; j < 8; ++j) counts[j] += weight * byteSum(wasm_v128_and(wasm_u8x16_shr(v, j), one));
  }
};

using WasmCounter = CarrySave<Wasm>::Counter;

constexpr LevelKernels kWasm = {quantizeCountVector<Wasm, WasmCounter>, countInteriorVector<Wasm, WasmCounter>};

}  // namespace

const LevelKernels& wasmLevelKernels() { return kWasm; }

}  // namespace folvex
