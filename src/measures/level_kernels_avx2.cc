// AVX2 level kernels. This file alone is built with AVX2 enabled; it is
// called only after cpuHasAvx2(), and it defines nothing with external
// linkage but the three kernels, so no AVX2 code can leak into shared inline
// functions.
#include <immintrin.h>

#include "measures/level_kernels.h"

namespace folvex {
namespace {

using V = __m256i;
inline V zeroVector() { return _mm256_setzero_si256(); }
inline V splatByte(uint8_t b) { return _mm256_set1_epi8(static_cast<char>(b)); }
inline V loadBytes(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
inline void storeBytes(uint8_t* p, V v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
inline V equalBytes(V a, V b) { return _mm256_cmpeq_epi8(a, b); }
inline V subBytes(V a, V b) { return _mm256_sub_epi8(a, b); }
inline V andBytes(V a, V b) { return _mm256_and_si256(a, b); }
inline V orBytes(V a, V b) { return _mm256_or_si256(a, b); }
inline V andNotBytes(V a, V b) { return _mm256_andnot_si256(a, b); }
inline V shiftRight4(V v) { return _mm256_srli_epi16(v, 4); }
inline int32_t horizontalByteSum(V v) {
  const V sums = _mm256_sad_epu8(v, _mm256_setzero_si256());
  const __m128i half = _mm_add_epi64(_mm256_castsi256_si128(sums), _mm256_extracti128_si256(sums, 1));
  return _mm_cvtsi128_si32(half) + _mm_cvtsi128_si32(_mm_unpackhi_epi64(half, half));
}

}  // namespace

#include "measures/level_kernels_simd.inc"

void countLevelsAvx2(const uint8_t* bytes, int64_t n, int32_t* counts) { countLevelsVector(bytes, n, counts); }
void flatLevelsAvx2(const uint8_t* row, ptrdiff_t step, int32_t n, uint8_t* out) {
  flatLevelsVector(row, step, n, out);
}
void quantizeCountAvx2(const uint8_t* frame, int32_t stride, int32_t left, int32_t top, int32_t cropW,
                       int32_t cropH, uint8_t* plane, int32_t* counts) {
  quantizeCountVector(frame, stride, left, top, cropW, cropH, plane, counts);
}

}  // namespace folvex
