// SSE2 statistics kernels: the x86-64 baseline.
#include <emmintrin.h>

#include <cstddef>

#include "measures/statistics_kernels.h"

namespace folvex {
namespace {

using V = __m128i;
inline V zeroVector() { return _mm_setzero_si128(); }
// The intrinsic takes a signed char; the cast keeps the bits, so 200 passes as -56 and each lane
// still holds 0xC8.
inline V splatByte(uint8_t b) { return _mm_set1_epi8(static_cast<char>(b)); }
inline V splat16(int16_t w) { return _mm_set1_epi16(w); }
inline V loadBytes(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void storeBytes(uint8_t* p, V v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
inline V andBytes(V a, V b) { return _mm_and_si128(a, b); }
inline V minU8(V a, V b) { return _mm_min_epu8(a, b); }
inline V maxU8(V a, V b) { return _mm_max_epu8(a, b); }
inline V subBytes(V a, V b) { return _mm_sub_epi8(a, b); }
inline V minI16(V a, V b) { return _mm_min_epi16(a, b); }
inline V maxI16(V a, V b) { return _mm_max_epi16(a, b); }
inline V add16(V a, V b) { return _mm_add_epi16(a, b); }
inline V add32(V a, V b) { return _mm_add_epi32(a, b); }
inline V add64(V a, V b) { return _mm_add_epi64(a, b); }
// Shifts within each 16-bit lane, so the odd byte arrives zero-extended: 0xAB12 becomes 0x00AB.
inline V shiftRight8(V v) { return _mm_srli_epi16(v, 8); }
inline V madd16(V a, V b) { return _mm_madd_epi16(a, b); }
// Gives two sums, one in each 64-bit half and at most 8 * 255 = 2040, in a form add64 can
// accumulate.
inline V sadBytes(V a, V b) { return _mm_sad_epu8(a, b); }
inline V unpackLow32(V a, V b) { return _mm_unpacklo_epi32(a, b); }
inline V unpackHigh32(V a, V b) { return _mm_unpackhi_epi32(a, b); }
// A zero lane compares to all ones and sets two mask bits; one such lane is enough for true.
inline bool anyZero16(V v) { return _mm_movemask_epi8(_mm_cmpeq_epi16(v, _mm_setzero_si128())) != 0; }

// The 16-bit gradients a + b of the even and of the odd bytes.
inline void gradientWords(V a, V b, V* even, V* odd) {
  // Lanes are little-endian, so the mask keeps bytes 0, 2, 4 and so on; the largest sum, 255 + 255
  // = 510, fits easily in 16 bits.
  const V mask = _mm_set1_epi16(0x00FF);
  *even = _mm_add_epi16(_mm_and_si128(a, mask), _mm_and_si128(b, mask));
  *odd = _mm_add_epi16(_mm_srli_epi16(a, 8), _mm_srli_epi16(b, 8));
}

}  // namespace

#include "measures/statistics_kernels_x86.inc"

void intensitySumsSse2(const uint8_t* pixels, int64_t n, StatisticSums* sums) { intensityVector(pixels, n, sums); }
void gradientSumsSse2(const uint8_t* pixels, int32_t width, int32_t height, StatisticSums* sums) {
  gradientVector(pixels, width, height, sums);
}

}  // namespace folvex
