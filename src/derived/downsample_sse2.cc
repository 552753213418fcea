// SSE2 row kernels of the downsampling (the x86-64 baseline): pair sums by
// mask and shift (SSE2 has no pmaddubsw), 16-bit row sums, pmaddwd for the
// 4 x 4 blocks, truncating shifts. Steps of 16 outputs (overRow).
#include <emmintrin.h>

#include "derived/downsample_kernels.h"
#include "derived/downsample_steps.h"
#include "support/always_inline.h"

namespace folvex {
namespace {

inline __m128i load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// Sums of adjacent byte pairs as 16-bit lanes.
inline __m128i pairSums(__m128i v) {
  const __m128i low = _mm_set1_epi16(0x00FF);
  return _mm_add_epi16(_mm_and_si128(v, low), _mm_srli_epi16(v, 8));
}

// Pair sums of the 16 bytes at p and of the three rows below (at most 2040).
inline __m128i fourRowPairSums(const uint8_t* p, ptrdiff_t step) {
  const __m128i a = _mm_add_epi16(pairSums(load(p)), pairSums(load(p + step)));
  const __m128i b = _mm_add_epi16(pairSums(load(p + 2 * step)), pairSums(load(p + 3 * step)));
  return _mm_add_epi16(a, b);
}

// 16 outputs from 32 columns of two rows: pair sums of both rows, >> 2.
void rowBy2Sse2(const uint8_t* in, ptrdiff_t step, uint8_t* out, int32_t count, ptrdiff_t ahead) {
  derived::overRow<2, 16>(in, step, out, count, [=](int32_t i) FOLVEX_ALWAYS_INLINE {
    const uint8_t* r0 = in + 2 * i;
    const uint8_t* r1 = r0 + step;
    derived::prefetchRows<2>(r0 + ahead, step);
    const __m128i s0 = _mm_add_epi16(pairSums(load(r0)), pairSums(load(r1)));
    const __m128i s1 = _mm_add_epi16(pairSums(load(r0 + 16)), pairSums(load(r1 + 16)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                     _mm_packus_epi16(_mm_srli_epi16(s0, 2), _mm_srli_epi16(s1, 2)));
  });
}

// 16 outputs from 64 columns of four rows: pair sums over the rows, adjacent
// pairs added into 32-bit block sums, >> 4.
void rowBy4Sse2(const uint8_t* in, ptrdiff_t step, uint8_t* out, int32_t count, ptrdiff_t ahead) {
  derived::overRow<4, 16>(in, step, out, count, [=](int32_t i) FOLVEX_ALWAYS_INLINE {
    const uint8_t* r = in + 4 * i;
    derived::prefetchRows<4>(r + ahead, step);
    const __m128i ones = _mm_set1_epi16(1);
    const __m128i s0 = _mm_srli_epi32(_mm_madd_epi16(fourRowPairSums(r, step), ones), 4);
    const __m128i s1 = _mm_srli_epi32(_mm_madd_epi16(fourRowPairSums(r + 16, step), ones), 4);
    const __m128i s2 = _mm_srli_epi32(_mm_madd_epi16(fourRowPairSums(r + 32, step), ones), 4);
    const __m128i s3 = _mm_srli_epi32(_mm_madd_epi16(fourRowPairSums(r + 48, step), ones), 4);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                     _mm_packus_epi16(_mm_packs_epi32(s0, s1), _mm_packs_epi32(s2, s3)));
  });
}

constexpr DownsampleKernels kSse2 = {rowBy2Sse2, rowBy4Sse2};

}  // namespace

const DownsampleKernels& sse2DownsampleKernels() { return kSse2; }

}  // namespace folvex
