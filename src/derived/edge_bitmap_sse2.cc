// SSE2 row kernel of the edge bitmap's first pass (the x86-64 baseline);
// the stretch is the plain one (table lookups need a byte shuffle).
#include <emmintrin.h>

#include "derived/edge_bitmap_kernels.h"
#include "derived/edge_bitmap_steps.h"
#include "derived/edge_bitmap_x86.h"
#include "support/always_inline.h"
#include "support/overlapping_blocks.h"

namespace folvex {
namespace {

inline __m128i load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// Eight edge strengths from 16-bit columns: Gx = (tr - tl) + 2 (mr - ml) +
// (br - bl) and Gy = (bl - tl) + 2 (bc - tc) + (br - tr), as edgeStrength.
inline __m128i strengths8(__m128i tl, __m128i tc, __m128i tr, __m128i ml, __m128i mr, __m128i bl, __m128i bc,
                          __m128i br) {
  const __m128i dm = _mm_sub_epi16(mr, ml);
  const __m128i gx = _mm_add_epi16(_mm_add_epi16(_mm_sub_epi16(tr, tl), _mm_sub_epi16(br, bl)), _mm_add_epi16(dm, dm));
  const __m128i dc = _mm_sub_epi16(bc, tc);
  const __m128i gy = _mm_add_epi16(_mm_add_epi16(_mm_sub_epi16(bl, tl), _mm_sub_epi16(br, tr)), _mm_add_epi16(dc, dc));
  const __m128i zero = _mm_setzero_si128();
  const __m128i ax = _mm_max_epi16(gx, _mm_sub_epi16(zero, gx));
  const __m128i ay = _mm_max_epi16(gy, _mm_sub_epi16(zero, gy));
  return _mm_srli_epi16(_mm_max_epi16(ax, ay), 2);
}

// 16 strengths at x..x+15, as bytes.
inline __m128i edgeStep(const uint8_t* t, const uint8_t* m, const uint8_t* b, int32_t x) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i tl = load(t + x - 1), tc = load(t + x), tr = load(t + x + 1);
  const __m128i ml = load(m + x - 1), mr = load(m + x + 1);
  const __m128i bl = load(b + x - 1), bc = load(b + x), br = load(b + x + 1);
  const __m128i lo = strengths8(_mm_unpacklo_epi8(tl, zero), _mm_unpacklo_epi8(tc, zero), _mm_unpacklo_epi8(tr, zero),
                                _mm_unpacklo_epi8(ml, zero), _mm_unpacklo_epi8(mr, zero), _mm_unpacklo_epi8(bl, zero),
                                _mm_unpacklo_epi8(bc, zero), _mm_unpacklo_epi8(br, zero));
  const __m128i hi = strengths8(_mm_unpackhi_epi8(tl, zero), _mm_unpackhi_epi8(tc, zero), _mm_unpackhi_epi8(tr, zero),
                                _mm_unpackhi_epi8(ml, zero), _mm_unpackhi_epi8(mr, zero), _mm_unpackhi_epi8(bl, zero),
                                _mm_unpackhi_epi8(bc, zero), _mm_unpackhi_epi8(br, zero));
  return _mm_packus_epi16(lo, hi);
}

// Steps of 16 columns over the interior columns 1 to width - 2, the last
// one overlapping the one before (overlappingBlocks).
// Rows with fewer than 16 interior columns take the plain steps.
int32_t strengthRowSse2(const uint8_t* t, const uint8_t* m, const uint8_t* b, uint8_t* out, int32_t width) {
  if (width - 2 < 16) return derived::edgeStrengths(t, m, b, out, width);
  __m128i largest = _mm_setzero_si128();
  overlappingBlocks<16>(width - 2, [&](int32_t i) FOLVEX_ALWAYS_INLINE {
    const int32_t x = i + 1;
    const __m128i e = edgeStep(t, m, b, x);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), e);
    largest = _mm_max_epu8(largest, e);
  });
  return derived::largestByte(largest);
}

constexpr EdgeBitmapKernels kSse2 = {strengthRowSse2, stretchRowPlain};

}  // namespace

const EdgeBitmapKernels& sse2EdgeBitmapKernels() { return kSse2; }

}  // namespace folvex
