// AVX2 statistics kernels, called only after cpuHasAvx2(); only this file is
// built with AVX2, and it defines nothing external but its two kernels.
#include <immintrin.h>

#include <cstddef>

#include "measures/statistics_kernels.h"

namespace folvex {
namespace {

using V = __m256i;
inline V zeroVector() { return _mm256_setzero_si256(); }
inline V splatByte(uint8_t b) { return _mm256_set1_epi8(static_cast<char>(b)); }
inline V splat16(int16_t w) { return _mm256_set1_epi16(w); }
inline V loadBytes(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
inline void storeBytes(uint8_t* p, V v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
inline V andBytes(V a, V b) { return _mm256_and_si256(a, b); }
inline V minU8(V a, V b) { return _mm256_min_epu8(a, b); }
inline V maxU8(V a, V b) { return _mm256_max_epu8(a, b); }
inline V subBytes(V a, V b) { return _mm256_sub_epi8(a, b); }
inline V minI16(V a, V b) { return _mm256_min_epi16(a, b); }
inline V maxI16(V a, V b) { return _mm256_max_epi16(a, b); }
inline V add16(V a, V b) { return _mm256_add_epi16(a, b); }
inline V add32(V a, V b) { return _mm256_add_epi32(a, b); }
inline V add64(V a, V b) { return _mm256_add_epi64(a, b); }
inline V shiftRight8(V v) { return _mm256_srli_epi16(v, 8); }
inline V madd16(V a, V b) { return _mm256_madd_epi16(a, b); }
inline V sadBytes(V a, V b) { return _mm256_sad_epu8(a, b); }
inline V unpackLow32(V a, V b) { return _mm256_unpacklo_epi32(a, b); }
inline V unpackHigh32(V a, V b) { return _mm256_unpackhi_epi32(a, b); }
inline bool anyZero16(V v) { return _mm256_movemask_epi8(_mm256_cmpeq_epi16(v, _mm256_setzero_si256())) != 0; }

// The 16-bit gradients a + b of the low and of the high bytes of each lane:
// pairs (a, b) added by the multiply-add of unsigned by signed bytes.
inline void gradientWords(V a, V b, V* first, V* second) {
  const V ones = _mm256_set1_epi8(1);
  *first = _mm256_maddubs_epi16(_mm256_unpacklo_epi8(a, b), ones);
  *second = _mm256_maddubs_epi16(_mm256_unpackhi_epi8(a, b), ones);
}

}  // namespace

#include "measures/statistics_kernels_x86.inc"

void intensitySumsAvx2(const uint8_t* pixels, int64_t n, StatisticSums* sums) { intensityVector(pixels, n, sums); }
void gradientSumsAvx2(const uint8_t* pixels, int32_t width, int32_t height, StatisticSums* sums) {
  gradientVector(pixels, width, height, sums);
}

}  // namespace folvex
