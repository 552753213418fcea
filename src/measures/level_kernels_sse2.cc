// SSE2 level kernels: the x86-64 baseline, no run-time check needed.
#include <emmintrin.h>


#include "measures/level_kernels.h"

namespace folvex {
namespace {

using V = __m128i;
inline V zeroVector() { return _mm_setzero_si128(); }
inline V splatByte(uint8_t b) { return _mm_set1_epi8(static_cast<char>(b)); }
inline V loadBytes(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void storeBytes(uint8_t* p, V v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
inline V equalBytes(V a, V b) { return _mm_cmpeq_epi8(a, b); }
inline V subBytes(V a, V b) { return _mm_sub_epi8(a, b); }
inline V andBytes(V a, V b) { return _mm_and_si128(a, b); }
inline V orBytes(V a, V b) { return _mm_or_si128(a, b); }
inline V andNotBytes(V a, V b) { return _mm_andnot_si128(a, b); }
inline V shiftRight4(V v) { return _mm_srli_epi16(v, 4); }
inline int32_t horizontalByteSum(V v) {
  const V sums = _mm_sad_epu8(v, _mm_setzero_si128());
  return _mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_unpackhi_epi64(sums, sums));
}

}  // namespace

#include "measures/level_kernels_simd.inc"

void countLevelsSse2(const uint8_t* bytes, int64_t n, int32_t* counts) { countLevelsVector(bytes, n, counts); }
void flatLevelsSse2(const uint8_t* row, ptrdiff_t step, int32_t n, uint8_t* out) {
  flatLevelsVector(row, step, n, out);
}
void quantizeCountSse2(const uint8_t* frame, int32_t stride, int32_t left, int32_t top, int32_t cropW,
                       int32_t cropH, uint8_t* plane, int32_t* counts) {
  quantizeCountVector(frame, stride, left, top, cropW, cropH, plane, counts);
}

}  // namespace folvex
