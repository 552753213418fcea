// NEON scene-measure kernels (built with NEON on armv7, and through the NEON
// emulation for the host's parity tests). Quantising and the flat levels are
// the shared vector code; counting levels is this file's own.
//
// Counting: each byte becomes a one-hot byte, bit j set for level j (levels
// 0-7) or level 8 + j (levels 8-15, a second pass over the same data), and
// the one-hot vectors are added up bit by bit in carry-save form: sixteen
// vectors go through a tree of full adders (three operations each, the
// majority by a bit select) into bit planes of weight 1, 2, 4 and 8 and one
// vector of carries of weight 16; sixteen of those go through the same tree
// again, and only its carries, of weight 256, are counted bit by bit. Per 16
// bytes that is about 11 vector instructions for both halves (one-hot bytes
// by a shift, 2.8 for the adders, half a load), against 32 compares and
// subtractions with eight counters per pass, which also spill on armv7.
// The helpers are always_inline: gcc -O2 left the adder tree out of line,
// and then the bit planes went through memory on every step.
#include "measures/level_kernels.h"
#include "measures/level_kernels_vector.h"
#include "simd/neon.h"

namespace folvex {
namespace {

// Bytes go through uint8_t pointers only (wider-typed loads of unaligned
// data can fault on ARMv7).
struct Neon {
  using V = uint8x16_t;
  static constexpr int kBytes = 16;
  static V splat8(uint8_t b) { return vdupq_n_u8(b); }
  static V load(const uint8_t* p) { return vld1q_u8(p); }
  static void store(uint8_t* p, V v) { vst1q_u8(p, v); }
  static V bitAnd(V a, V b) { return vandq_u8(a, b); }
  static V bitOr(V a, V b) { return vorrq_u8(a, b); }
  static V andNot(V a, V b) { return vbicq_u8(b, a); }  // ~a & b
  static V equal8(V a, V b) { return vceqq_u8(a, b); }
  static V highNibbles(V v) { return vshrq_n_u8(v, 4); }
};

// Bit planes of a count per bit position and lane: bit j of `ones` is bit 0
// of the count of bit position j, and so on.
struct BitPlanes {
  uint8x16_t ones, twos, fours, eights;
};

BitPlanes emptyPlanes() { return {vdupq_n_u8(0), vdupq_n_u8(0), vdupq_n_u8(0), vdupq_n_u8(0)}; }

// A full adder on every bit: low = a ^ b ^ c, high = the majority of the three.
[[gnu::always_inline]] inline void fullAdd(uint8x16_t& high, uint8x16_t& low, uint8x16_t a, uint8x16_t b,
                                           uint8x16_t c) {
  const uint8x16_t u = veorq_u8(a, b);
  high = vbslq_u8(u, c, a);
  low = veorq_u8(u, c);
}

// Adds sixteen vectors, from eight calls of in.pair(), to the planes;
// returns the carries of weight 16. The sum does not depend on which call
// feeds which adder, so the order in which the compiler makes the calls
// does not matter.
template <class In>
[[gnu::always_inline]] inline uint8x16_t addSixteen(BitPlanes& s, In& in) {
  // Each step adds its inputs' carries at the next weight and hands on its
  // own: two inputs give a carry of weight 2, four of weight 4, and so on.
  const auto addTwo = [&](uint8x16_t& twos) __attribute__((always_inline)) {
    const uint8x16x2_t p = in.pair();
    fullAdd(twos, s.ones, s.ones, p.val[0], p.val[1]);
  };
  const auto addFour = [&](uint8x16_t& fours) __attribute__((always_inline)) {
    uint8x16_t a, b;
    addTwo(a);
    addTwo(b);
    fullAdd(fours, s.twos, s.twos, a, b);
  };
  const auto addEight = [&](uint8x16_t& eights) __attribute__((always_inline)) {
    uint8x16_t a, b;
    addFour(a);
    addFour(b);
    fullAdd(eights, s.fours, s.fours, a, b);
  };
  uint8x16_t a, b, sixteens;
  addEight(a);
  addEight(b);
  fullAdd(sixteens, s.eights, s.eights, a, b);
  return sixteens;
}

// The one-hot bytes of the bytes from p on for the levels kFirst ..
// kFirst + 7: 1 << (level - kFirst), and 0 for any other byte, as the shift
// is then negative (a right shift of 1) or at least 8. Counting needs no
// byte order, so 32 bytes come in one two-way deinterleaving load.
template <int kFirst>
struct OneHot {
  const uint8_t* p;
  uint8x16_t one;
  int8x16_t offset;  // -kFirst in every lane
  [[gnu::always_inline]] inline uint8x16_t of(uint8x16_t v) const {
    int8x16_t shift = vreinterpretq_s8_u8(v);
    if (kFirst != 0) shift = vaddq_s8(shift, offset);
    return vshlq_u8(one, shift);
  }
  [[gnu::always_inline]] inline uint8x16x2_t pair() {
    uint8x16x2_t v = vld2q_u8(p);
    p += 32;
    v.val[0] = of(v.val[0]);
    v.val[1] = of(v.val[1]);
    return v;
  }
};

// The first n of 16 stored vectors, then zeros.
struct Stored {
  const uint8x16_t* v;
  int32_t n;
  int32_t k = 0;
  [[gnu::always_inline]] inline uint8x16x2_t pair() {
    uint8x16x2_t r;
    r.val[0] = k < n ? v[k] : vdupq_n_u8(0);
    r.val[1] = k + 1 < n ? v[k + 1] : vdupq_n_u8(0);
    k += 2;
    return r;
  }
};

// counts[j] += weight * (the number of lanes of v with bit j set).
void addBitCounts(uint8x16_t v, int32_t weight, int32_t* counts) {
  const uint8x16_t one = vdupq_n_u8(1);
  for (int j = 0; j < 8; ++j) {
    const uint8x16_t bits = vandq_u8(vshlq_u8(v, vdupq_n_s8(static_cast<int8_t>(-j))), one);
    const uint64x2_t sums = vpaddlq_u32(vpaddlq_u16(vpaddlq_u8(bits)));
    counts[j] += weight * static_cast<int32_t>(vgetq_lane_u64(sums, 0) + vgetq_lane_u64(sums, 1));
  }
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
    const uint8x16_t one = vdupq_n_u8(1);
    const int8x16_t offset = vdupq_n_s8(static_cast<int8_t>(-kFirst));
    uint8x16_t carries[16];
    BitPlanes s = planes;
    OneHot<kFirst> in{bytes, one, offset};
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

// The level counter of the shared code (level_kernels_vector.h): groups of 16
// vectors, up to 16 groups (4096 bytes, in the first-level cache for the
// second pass) at a time, counted for levels 0-7, then for levels 8-15. The
// last vectors that fill no group are counted from a copy padded with bytes
// of no level, the last bytes that fill no vector by the plain step.
struct NeonCounter {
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

constexpr LevelKernels kNeon = {quantizeCountVector<Neon, NeonCounter>, countInteriorVector<Neon, NeonCounter>};

}  // namespace

const LevelKernels& neonLevelKernels() {
#if defined(__wasm_simd128__)
  static_cast<void>(kNeon);  // built as on ARM, not used here
  return wasmLevelKernels();
#else
  return kNeon;
#endif
}

}  // namespace folvex
