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
// The counter itself is level_counter.h's, shared with WebAssembly's kernels.
#include "measures/level_counter.h"
#include "measures/level_kernels.h"
#include "measures/level_kernels_vector.h"
#include "simd/neon.h"
#include "support/always_inline.h"

namespace folvex {
namespace {

// Bytes go through uint8_t pointers only (wider-typed loads of unaligned
// data can fault on ARMv7). Also the vector type of the level counter
// (level_counter.h).
struct Neon {
  using V = uint8x16_t;
  static constexpr int kBytes = 16;
  static V zero() { return vdupq_n_u8(0); }
  static V splat8(uint8_t b) { return vdupq_n_u8(b); }
  static V load(const uint8_t* p) { return vld1q_u8(p); }
  static void store(uint8_t* p, V v) { vst1q_u8(p, v); }
  static V bitAnd(V a, V b) { return vandq_u8(a, b); }
  static V bitOr(V a, V b) { return vorrq_u8(a, b); }
  static V bitXor(V a, V b) { return veorq_u8(a, b); }
  static V andNot(V a, V b) { return vbicq_u8(b, a); }  // ~a & b
  static V select(V m, V a, V b) { return vbslq_u8(m, a, b); }
  static V equal8(V a, V b) { return vceqq_u8(a, b); }
  static V highNibbles(V v) { return vshrq_n_u8(v, 4); }

  // The one-hot bytes of the bytes from p on for the levels kFirst ..
  // kFirst + 7: 1 << (level - kFirst), and 0 for any other byte, as the
  // shift is then negative (a right shift of 1) or at least 8. Counting
  // needs no byte order, so 32 bytes come in one two-way deinterleaving load.
  template <int kFirst>
  struct OneHot {
    const uint8_t* p;
    uint8x16_t one = vdupq_n_u8(1);
    int8x16_t offset = vdupq_n_s8(static_cast<int8_t>(-kFirst));
    FOLVEX_ALWAYS_INLINE inline uint8x16_t of(uint8x16_t v) const {
      int8x16_t shift = vreinterpretq_s8_u8(v);
      if (kFirst != 0) shift = vaddq_s8(shift, offset);
      return vshlq_u8(one, shift);
    }
    FOLVEX_ALWAYS_INLINE inline Pair<V> pair() {
      const uint8x16x2_t v = vld2q_u8(p);
      p += 32;
      return {of(v.val[0]), of(v.val[1])};
    }
  };

  // counts[j] += weight * (the number of lanes of v with bit j set).
  static void addBitCounts(uint8x16_t v, int32_t weight, int32_t* counts) {
    const uint8x16_t one = vdupq_n_u8(1);
    for (int j = 0; j < 8; ++j) {
      const uint8x16_t bits = vandq_u8(vshlq_u8(v, vdupq_n_s8(static_cast<int8_t>(-j))), one);
      const uint64x2_t sums = vpaddlq_u32(vpaddlq_u16(vpaddlq_u8(bits)));
      counts[j] += weight * static_cast<int32_t>(vgetq_lane_u64(sums, 0) + vgetq_lane_u64(sums, 1));
    }
  }
};

using NeonCounter = CarrySave<Neon>::Counter;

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
