// WebAssembly's scene-measure kernels: the shared vector code over 128-bit
// SIMD, with the NEON file's way of counting levels (one-hot bytes added in
// carry-save form; level_kernels_neon.cc says how). Through SIMDe the NEON
// file itself loops over lanes (its variable byte shifts and pairwise
// widening sums have no 128-bit form), several times slower than the plain
// kernels (bench/README.md, "Web"). Here a byte's one-hot byte is a table
// lookup (a swizzle, which gives 0 for any byte of 16 or more), and the two
// vectors of a pair are two loads: counting needs no byte order.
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
  static V highNibbles(V v) { return wasm_u8x16_shr(v, 4); }
};

// The sum of the bytes (at most 16 * 255).
inline int32_t byteSum(v128_t v) {
  const v128_t sums = wasm_u32x4_extadd_pairwise_u16x8(wasm_u16x8_extadd_pairwise_u8x16(v));
  return wasm_i32x4_extract_lane(sums, 0) + wasm_i32x4_extract_lane(sums, 1) + wasm_i32x4_extract_lane(sums, 2) +
         wasm_i32x4_extract_lane(sums, 3);
}

struct Pair {
  v128_t a, b;
};

// Bit planes of a count per bit position and lane: bit j of `ones` is bit 0
// of the count of bit position j, and so on.
struct BitPlanes {
  v128_t ones, twos, fours, eights;
};

BitPlanes emptyPlanes() { return {wasm_i8x16_splat(0), wasm_i8x16_splat(0), wasm_i8x16_splat(0), wasm_i8x16_splat(0)}; }

// A full adder on every bit: low = a ^ b ^ c, high = the majority of the three.
[[gnu::always_inline]] inline void fullAdd(v128_t& high, v128_t& low, v128_t a, v128_t b, v128_t c) {
  const v128_t u = wasm_v128_xor(a, b);
  high = wasm_v128_bitselect(c, a, u);
  low = wasm_v128_xor(u, c);
}

// Adds sixteen vectors, from eight calls of in.pair(), to the planes;
// returns the carries of weight 16.
template <class In>
[[gnu::always_inline]] inline v128_t addSixteen(BitPlanes& s, In& in) {
  const auto addTwo = [&](v128_t& twos) __attribute__((always_inline)) {
    const Pair p = in.pair();
    fullAdd(twos, s.ones, s.ones, p.a, p.b);
  };
  const auto addFour = [&](v128_t& fours) __attribute__((always_inline)) {
    v128_t a, b;
    addTwo(a);
    addTwo(b);
    fullAdd(fours, s.twos, s.twos, a, b);
  };
  const auto addEight = [&](v128_t& eights) __attribute__((always_inline)) {
    v128_t a, b;
    addFour(a);
    addFour(b);
    fullAdd(eights, s.fours, s.fours, a, b);
  };
  v128_t a, b, sixteens;
  addEight(a);
  addEight(b);
  fullAdd(sixteens, s.eights, s.eights, a, b);
  return sixteens;
}

// The one-hot bytes of the bytes from p on for the levels kFirst ..
// kFirst + 7, 0 for any other byte: `table` holds 1 << (k - kFirst) at
// those levels k and 0 at the others.
struct OneHot {
  const uint8_t* p;
  v128_t table;
  [[gnu::always_inline]] inline Pair pair() {
    const Pair v{wasm_i8x16_swizzle(table, wasm_v128_load(p)), wasm_i8x16_swizzle(table, wasm_v128_load(p + 16))};
    p += 32;
    return v;
  }
};

// The first n of 16 stored vectors, then zeros.
struct Stored {
  const v128_t* v;
  int32_t n;
  int32_t k = 0;
  [[gnu::always_inline]] inline Pair pair() {
    const Pair r{k < n ? v[k] : wasm_i8x16_splat(0), k + 1 < n ? v[k + 1] : wasm_i8x16_splat(0)};
    k += 2;
    return r;
  }
};

// counts[j] += weight * (the number of lanes of v with bit j set).
void addBitCounts(v128_t v, int32_t weight, int32_t* counts) {
  const v128_t one = wasm_i8x16_splat(1);
  for (int j = 0; j < 8; ++j) counts[j] += weight * byteSum(wasm_v128_and(wasm_u8x16_shr(v, j), one));
}

void addPlaneCounts(const BitPlanes& s, int32_t unit, int32_t* counts) {
  addBitCounts(s.ones, unit, counts);
  addBitCounts(s.twos, 2 * unit, counts);
  addBitCounts(s.fours, 4 * unit, counts);
  addBitCounts(s.eights, 8 * unit, counts);
}

// The count of levels kFirst .. kFirst + 7: planes of weight 1 to 8, planes
// of the carries (weight 16 to 128), and the counts of the carries' carries.
template <int kFirst>
struct HalfCount {
  BitPlanes planes = emptyPlanes();
  BitPlanes carryPlanes = emptyPlanes();
  int32_t counts[8] = {};

  // 16 * groups (1 to 16) vectors from bytes.
  void add(const uint8_t* bytes, int32_t groups) {
    const v128_t table = kFirst == 0 ? wasm_i8x16_make(1, 2, 4, 8, 16, 32, 64, -128, 0, 0, 0, 0, 0, 0, 0, 0)
                                     : wasm_i8x16_make(0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 4, 8, 16, 32, 64, -128);
    v128_t carries[16];
    BitPlanes s = planes;
    OneHot in{bytes, table};
    for (int32_t g = 0; g < groups; ++g) carries[g] = addSixteen(s, in);
    planes = s;
    Stored stored{carries, groups};
    addBitCounts(addSixteen(carryPlanes, stored), 256, counts);
  }

  void addTo(int32_t* out) const {
    int32_t all[8] = {};
    for (int j = 0; j < 8; ++j) all[j] = counts[j];
    addPlaneCounts(planes, 1, all);
    addPlaneCounts(carryPlanes, 16, all);
    for (int j = 0; j < 8; ++j) out[kFirst + j] += all[j];
  }
};

// The level counter of the shared code, as the NEON file's: groups of 16
// vectors, up to 16 groups (4096 bytes) at a time, counted for levels 0-7,
// then for levels 8-15; the last vectors that fill no group from a copy
// padded with bytes of no level, the last bytes by the plain step.
struct WasmCounter {
  HalfCount<0> low;
  HalfCount<8> high;
  int32_t rest[16] = {};

  void add(const uint8_t* bytes, int64_t n) {
    int64_t i = 0;
    while (n - i >= 256) {
      const int64_t groups = (n - i) / 256;
      const int32_t chunk = static_cast<int32_t>(groups < 16 ? groups : 16);
      low.add(bytes + i, chunk);
      high.add(bytes + i, chunk);
      i += 256 * static_cast<int64_t>(chunk);
    }
    if (n - i >= 16) {
      uint8_t padded[256];
      const int64_t whole = (n - i) & ~int64_t{15};
      for (int64_t k = 0; k < 256; ++k) padded[k] = k < whole ? bytes[i + k] : 0xFF;
      low.add(padded, 1);
      high.add(padded, 1);
      i += whole;
    }
    for (; i < n; ++i) {
      if (bytes[i] < 16) ++rest[bytes[i]];
    }
  }

  void addTo(int32_t* out) const {
    low.addTo(out);
    high.addTo(out);
    for (int k = 0; k < 16; ++k) out[k] += rest[k];
  }
};

constexpr LevelKernels kWasm = {quantizeCountVector<Wasm, WasmCounter>, countInteriorVector<Wasm, WasmCounter>};

}  // namespace

const LevelKernels& wasmLevelKernels() { return kWasm; }

}  // namespace folvex
