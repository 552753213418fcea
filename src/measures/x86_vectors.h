// The x86 vector types of the measures kernels: SSE2 (16 bytes) and AVX2
// (32 bytes, only where the including file is built with AVX2) behind one
// set of names, so each kernel body is written once as a template over them
// (image_statistics_x86.h, level_kernels_vector.h).
//
// Everything here has internal linkage: the AVX2 file's copies never stand
// in for the SSE2 file's, which must run on every x86-64 processor.
#pragma once

#include <immintrin.h>

#include <cstdint>

namespace folvex {
namespace {

struct Sse2 {
  using V = __m128i;
  static constexpr int kBytes = 16;
  static V zero() { return _mm_setzero_si128(); }
  static V splat8(uint8_t b) { return _mm_set1_epi8(static_cast<char>(b)); }
  static V splat16(int16_t w) { return _mm_set1_epi16(w); }
  static V load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
  static void store(uint8_t* p, V v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
  static V bitAnd(V a, V b) { return _mm_and_si128(a, b); }
  static V bitOr(V a, V b) { return _mm_or_si128(a, b); }
  static V bitXor(V a, V b) { return _mm_xor_si128(a, b); }
  static V andNot(V a, V b) { return _mm_andnot_si128(a, b); }  // ~a & b
  static V equal8(V a, V b) { return _mm_cmpeq_epi8(a, b); }
  static V sub8(V a, V b) { return _mm_sub_epi8(a, b); }
  static V minU8(V a, V b) { return _mm_min_epu8(a, b); }
  static V maxU8(V a, V b) { return _mm_max_epu8(a, b); }
  static V minI16(V a, V b) { return _mm_min_epi16(a, b); }
  static V maxI16(V a, V b) { return _mm_max_epi16(a, b); }
  static V add16(V a, V b) { return _mm_add_epi16(a, b); }
  static V add32(V a, V b) { return _mm_add_epi32(a, b); }
  static V add64(V a, V b) { return _mm_add_epi64(a, b); }
  template <int kShift>
  static V shiftRight16(V v) {
    return _mm_srli_epi16(v, kShift);
  }
  // Each byte's high four bits, as a value 0 to 15.
  static V highNibbles(V v) { return _mm_and_si128(_mm_srli_epi16(v, 4), _mm_set1_epi8(0x0F)); }
  static V madd16(V a, V b) { return _mm_madd_epi16(a, b); }
  static V sumAbsDiff8(V a, V b) { return _mm_sad_epu8(a, b); }
  static V unpackLow32(V a, V b) { return _mm_unpacklo_epi32(a, b); }
  static V unpackHigh32(V a, V b) { return _mm_unpackhi_epi32(a, b); }
  static bool anyZero8(V v) { return _mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128())) != 0; }
  static bool anyZero16(V v) { return _mm_movemask_epi8(_mm_cmpeq_epi16(v, _mm_setzero_si128())) != 0; }
  // The sum of the bytes (at most 16 * 255).
  static int32_t byteSum(V v) {
    const V sums = _mm_sad_epu8(v, _mm_setzero_si128());
    return _mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_unpackhi_epi64(sums, sums));
  }
  // 16-bit sums a + b of the bytes of a and b, the even bytes in one vector
  // and the odd ones in the other (no byte multiply-add before SSSE3).
  static void pairSums16(V a, V b, V* first, V* second) {
    const V mask = _mm_set1_epi16(0x00FF);
    *first = _mm_add_epi16(_mm_and_si128(a, mask), _mm_and_si128(b, mask));
    *second = _mm_add_epi16(_mm_srli_epi16(a, 8), _mm_srli_epi16(b, 8));
  }
};

#if defined(__AVX2__)
struct Avx2 {
  using V = __m256i;
  static constexpr int kBytes = 32;
  static V zero() { return _mm256_setzero_si256(); }
  static V splat8(uint8_t b) { return _mm256_set1_epi8(static_cast<char>(b)); }
  static V splat16(int16_t w) { return _mm256_set1_epi16(w); }
  static V load(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
  static void store(uint8_t* p, V v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
  static V bitAnd(V a, V b) { return _mm256_and_si256(a, b); }
  static V bitOr(V a, V b) { return _mm256_or_si256(a, b); }
  static V bitXor(V a, V b) { return _mm256_xor_si256(a, b); }
  static V andNot(V a, V b) { return _mm256_andnot_si256(a, b); }  // ~a & b
  static V equal8(V a, V b) { return _mm256_cmpeq_epi8(a, b); }
  static V sub8(V a, V b) { return _mm256_sub_epi8(a, b); }
  static V minU8(V a, V b) { return _mm256_min_epu8(a, b); }
  static V maxU8(V a, V b) { return _mm256_max_epu8(a, b); }
  static V minI16(V a, V b) { return _mm256_min_epi16(a, b); }
  static V maxI16(V a, V b) { return _mm256_max_epi16(a, b); }
  static V add16(V a, V b) { return _mm256_add_epi16(a, b); }
  static V add32(V a, V b) { return _mm256_add_epi32(a, b); }
  static V add64(V a, V b) { return _mm256_add_epi64(a, b); }
  template <int kShift>
  static V shiftRight16(V v) {
    return _mm256_srli_epi16(v, kShift);
  }
  static V highNibbles(V v) { return _mm256_and_si256(_mm256_srli_epi16(v, 4), _mm256_set1_epi8(0x0F)); }
  static V madd16(V a, V b) { return _mm256_madd_epi16(a, b); }
  static V sumAbsDiff8(V a, V b) { return _mm256_sad_epu8(a, b); }
  static V unpackLow32(V a, V b) { return _mm256_unpacklo_epi32(a, b); }
  static V unpackHigh32(V a, V b) { return _mm256_unpackhi_epi32(a, b); }
  static bool anyZero8(V v) { return _mm256_movemask_epi8(_mm256_cmpeq_epi8(v, _mm256_setzero_si256())) != 0; }
  static bool anyZero16(V v) { return _mm256_movemask_epi8(_mm256_cmpeq_epi16(v, _mm256_setzero_si256())) != 0; }
  static int32_t byteSum(V v) {
    const V sums = _mm256_sad_epu8(v, _mm256_setzero_si256());
    const __m128i half = _mm_add_epi64(_mm256_castsi256_si128(sums), _mm256_extracti128_si256(sums, 1));
    return _mm_cvtsi128_si32(half) + _mm_cvtsi128_si32(_mm_unpackhi_epi64(half, half));
  }
  // 16-bit sums a + b of the bytes of a and b, the low bytes of each 128-bit
  // lane in one vector and the high ones in the other: byte pairs (a, b)
  // added by the multiply-add of unsigned by signed bytes.
  static void pairSums16(V a, V b, V* first, V* second) {
    const V ones = _mm256_set1_epi8(1);
    *first = _mm256_maddubs_epi16(_mm256_unpacklo_epi8(a, b), ones);
    *second = _mm256_maddubs_epi16(_mm256_unpackhi_epi8(a, b), ones);
  }
};
#endif

}  // namespace
}  // namespace folvex
