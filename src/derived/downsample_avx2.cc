// AVX2 row kernels of the downsampling, built with -mavx2 and used only
// when the CPU reports AVX2: pair sums by pmaddubsw, 16-bit row sums,
// pmaddwd for the 4 x 4 blocks, truncating shifts (overRow walks the row).
#include <immintrin.h>

#include "derived/downsample_kernels.h"
#include "derived/downsample_steps.h"
#include "support/always_inline.h"

namespace folvex {
namespace {

inline __m256i pairSums(const uint8_t* p) {
  return _mm256_maddubs_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), _mm256_set1_epi8(1));
}

// Pair sums of the 32 bytes at p and of the three rows below (at most 2040).
inline __m256i fourRowPairSums(const uint8_t* p, ptrdiff_t step) {
  const __m256i a = _mm256_add_epi16(pairSums(p), pairSums(p + step));
  const __m256i b = _mm256_add_epi16(pairSums(p + 2 * step), pairSums(p + 3 * step));
  return _mm256_add_epi16(a, b);
}

// 32 outputs from 64 columns of two rows.
void rowBy2Avx2(const uint8_t* in, ptrdiff_t step, uint8_t* out, int32_t count, ptrdiff_t ahead) {
  derived::overRow<2, 32>(in, step, out, count, [=](int32_t i) FOLVEX_ALWAYS_INLINE {
    const uint8_t* r0 = in + 2 * i;
    const uint8_t* r1 = r0 + step;
    derived::prefetchRows<2>(r0 + ahead, step);
    const __m256i s0 = _mm256_srli_epi16(_mm256_add_epi16(pairSums(r0), pairSums(r1)), 2);
    const __m256i s1 = _mm256_srli_epi16(_mm256_add_epi16(pairSums(r0 + 32), pairSums(r1 + 32)), 2);
    // packus works within 128-bit lanes: put the four quarters back in order.
    const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(s0, s1), 0xD8);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), packed);
  });
}

// 16 outputs from 64 columns of four rows.
void rowBy4Avx2(const uint8_t* in, ptrdiff_t step, uint8_t* out, int32_t count, ptrdiff_t ahead) {
  derived::overRow<4, 16>(in, step, out, count, [=](int32_t i) FOLVEX_ALWAYS_INLINE {
    const uint8_t* r = in + 4 * i;
    derived::prefetchRows<4>(r + ahead, step);
    const __m256i ones = _mm256_set1_epi16(1);
    const __m256i x = _mm256_srli_epi32(_mm256_madd_epi16(fourRowPairSums(r, step), ones), 4);       // blocks 0-3 | 4-7
    const __m256i y = _mm256_srli_epi32(_mm256_madd_epi16(fourRowPairSums(r + 32, step), ones), 4);  // 8-11 | 12-15
    const __m256i bytes = _mm256_packus_epi16(_mm256_packs_epi32(x, y), _mm256_setzero_si256());
    // Dwords now hold blocks 0-3, 8-11 | 4-7, 12-15: gather them in order.
    const __m256i ordered = _mm256_permutevar8x32_epi32(bytes, _mm256_setr_epi32(0, 4, 1, 5, 2, 3, 6, 7));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm256_castsi256_si128(ordered));
  });
}

constexpr DownsampleKernels kAvx2 = {rowBy2Avx2, rowBy4Avx2};

}  // namespace

const DownsampleKernels& avx2DownsampleKernels() { return kAvx2; }

}  // namespace folvex
