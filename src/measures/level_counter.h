// The carry-save level counter of the NEON and WebAssembly scene-measure
// kernels (level_kernels_neon.cc says how it counts), written once over a
// vector type T:
//   T::V                          a vector of 16 bytes
//   T::zero(), T::bitXor(a, b)    the zero vector, a ^ b
//   T::select(m, a, b)            a where m's bits are set, b elsewhere
//   T::OneHot<kFirst>{bytes}      .pair(): the one-hot bytes of the next 32
//                                 bytes for levels kFirst .. kFirst + 7
//                                 (0 for any other byte), as a Pair
//   T::addBitCounts(v, w, counts) counts[j] += w * (lanes of v with bit j)
// Everything here has internal linkage, so code built for one instruction
// set never stands in for another's. The helpers are forced inline: gcc -O2
// left the adder tree out of line, and then the bit planes went through
// memory on every step.
#pragma once

#include <cstdint>

#include "support/always_inline.h"

namespace folvex {
namespace {

template <class V>
struct Pair {
  V first, second;
};

template <class T>
struct CarrySave {
  using V = typename T::V;

  // Bit planes of a count per bit position and lane: bit j of `ones` is
  // bit 0 of the count of bit position j, and so on.
  struct BitPlanes {
    V ones = T::zero(), twos = T::zero(), fours = T::zero(), eights = T::zero();
  };

  // A full adder on every bit: low = a ^ b ^ c, high = the majority of the three.
  FOLVEX_ALWAYS_INLINE static inline void fullAdd(V& high, V& low, V a, V b, V c) {
    const V u = T::bitXor(a, b);
    high = T::select(u, c, a);
    low = T::bitXor(u, c);
  }

  // Adds sixteen vectors, from eight calls of in.pair(), to the planes;
  // returns the carries of weight 16. The sum does not depend on which call
  // feeds which adder, so the order in which the compiler makes the calls
  // does not matter.
  template <class In>
  FOLVEX_ALWAYS_INLINE static inline V addSixteen(BitPlanes& s, In& in) {
    // Each step adds its inputs' carries at the next weight and hands on its
    // own: two inputs give a carry of weight 2, four of weight 4, and so on.
    const auto addTwo = [&](V& twos) FOLVEX_ALWAYS_INLINE {
      const Pair<V> p = in.pair();
      fullAdd(twos, s.ones, s.ones, p.first, p.second);
    };
    const auto addFour = [&](V& fours) FOLVEX_ALWAYS_INLINE {
      V a, b;
      addTwo(a);
      addTwo(b);
      fullAdd(fours, s.twos, s.twos, a, b);
    };
    const auto addEight = [&](V& eights) FOLVEX_ALWAYS_INLINE {
      V a, b;
      addFour(a);
      addFour(b);
      fullAdd(eights, s.fours, s.fours, a, b);
    };
    V a, b, sixteens;
    addEight(a);
    addEight(b);
    fullAdd(sixteens, s.eights, s.eights, a, b);
    return sixteens;
  }

  // The first n of 16 stored vectors, then zeros.
  struct Stored {
    const V* v;
    int32_t n;
    int32_t k = 0;
    FOLVEX_ALWAYS_INLINE inline Pair<V> pair() {
      const Pair<V> r{k < n ? v[k] : T::zero(), k + 1 < n ? v[k + 1] : T::zero()};
      k += 2;
      return r;
    }
  };

  static void addPlaneCounts(const BitPlanes& s, int32_t unit, int32_t* counts) {
    T::addBitCounts(s.ones, unit, counts);
    T::addBitCounts(s.twos, 2 * unit, counts);
    T::addBitCounts(s.fours, 4 * unit, counts);
    T::addBitCounts(s.eights, 8 * unit, counts);
  }

  // The count of levels kFirst .. kFirst + 7: planes of weight 1 to 8,
  // planes of the carries (weight 16 to 128), and the counts of the
  // carries' carries.
  template <int kFirst>
  struct HalfCount {
    BitPlanes planes;
    BitPlanes carryPlanes;
    int32_t counts[8] = {};

    // 16 * groups (1 to 16) vectors from bytes.
    void add(const uint8_t* bytes, int32_t groups) {
      V carries[16];
      BitPlanes s = planes;
      typename T::template OneHot<kFirst> in{bytes};
      for (int32_t g = 0; g < groups; ++g) carries[g] = addSixteen(s, in);
      planes = s;
      Stored stored{carries, groups};
      T::addBitCounts(addSixteen(carryPlanes, stored), 256, counts);
    }

    void addTo(int32_t* out) const {
      int32_t all[8] = {};
      for (int j = 0; j < 8; ++j) all[j] = counts[j];
      addPlaneCounts(planes, 1, all);
      addPlaneCounts(carryPlanes, 16, all);
      for (int j = 0; j < 8; ++j) out[kFirst + j] += all[j];
    }
  };

  // The level counter of the shared code (level_kernels_vector.h): groups
  // of 16 vectors, up to 16 groups (4096 bytes, in the first-level cache for
  // the second pass) at a time, counted for levels 0-7, then for levels
  // 8-15. The last vectors that fill no group are counted from a copy padded
  // with bytes of no level, the last bytes that fill no vector by the plain
  // step.
  struct Counter {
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
};

}  // namespace
}  // namespace folvex
