// NEON level kernels, chosen by the feature word (built with NEON enabled on
// armv7, and through the NEON emulation for the host's parity tests).
#include "measures/level_kernels.h"
#include "simd/neon.h"

namespace folvex {
namespace {

// Bytes go through uint8_t pointers only (wider-typed loads of unaligned
// data can fault on ARMv7).
using V = uint8x16_t;
inline V zeroVector() { return vdupq_n_u8(0); }
inline V splatByte(uint8_t b) { return vdupq_n_u8(b); }
inline V loadBytes(const uint8_t* p) { return vld1q_u8(p); }
inline void storeBytes(uint8_t* p, V v) { vst1q_u8(p, v); }
inline V equalBytes(V a, V b) { return vceqq_u8(a, b); }
inline V subBytes(V a, V b) { return vsubq_u8(a, b); }
inline V andBytes(V a, V b) { return vandq_u8(a, b); }
inline V orBytes(V a, V b) { return vorrq_u8(a, b); }
inline V andNotBytes(V a, V b) { return vbicq_u8(b, a); }  // ~a & b
inline V shiftRight4(V v) { return vshrq_n_u8(v, 4); }
inline int32_t horizontalByteSum(V v) {
  const uint64x2_t sums = vpaddlq_u32(vpaddlq_u16(vpaddlq_u8(v)));
  return static_cast<int32_t>(vgetq_lane_u64(sums, 0) + vgetq_lane_u64(sums, 1));
}

}  // namespace

#include "measures/level_kernels_simd.inc"

void countLevelsNeon(const uint8_t* bytes, int64_t n, int32_t* counts) { countLevelsVector(bytes, n, counts); }
void flatLevelsNeon(const uint8_t* row, ptrdiff_t step, int32_t n, uint8_t* out) {
  flatLevelsVector(row, step, n, out);
}

}  // namespace folvex
