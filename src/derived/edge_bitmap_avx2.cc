// AVX2 row kernels of the edge bitmap, built with -mavx2 and used only when
// the CPU reports AVX2: the first pass 32 columns at a time, and the stretch
// as table lookups (pshufb over the 64 entries below the point where every
// value becomes 255).
#include <immintrin.h>

#include "derived/edge_bitmap_kernels.h"
#include "derived/edge_bitmap_steps.h"
#include "derived/edge_bitmap_x86.h"
#include "support/always_inline.h"
#include "support/overlapping_blocks.h"

namespace folvex {
namespace {

// table[from..from + 15] in both lanes.
inline __m256i entries(const uint8_t* table, int32_t from) {
  return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(table + from)));
}

inline __m256i widen(const uint8_t* p) {
  return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

// 16 strengths at x..x+15 as 16-bit lanes, as edgeStrength.
inline __m256i edgeHalf(const uint8_t* t, const uint8_t* m, const uint8_t* b, int32_t x) {
  const __m256i tl = widen(t + x - 1), tc = widen(t + x), tr = widen(t + x + 1);
  const __m256i ml = widen(m + x - 1), mr = widen(m + x + 1);
  const __m256i bl = widen(b + x - 1), bc = widen(b + x), br = widen(b + x + 1);
  const __m256i dm = _mm256_sub_epi16(mr, ml);
  const __m256i gx =
      _mm256_add_epi16(_mm256_add_epi16(_mm256_sub_epi16(tr, tl), _mm256_sub_epi16(br, bl)), _mm256_add_epi16(dm, dm));
  const __m256i dc = _mm256_sub_epi16(bc, tc);
  const __m256i gy =
      _mm256_add_epi16(_mm256_add_epi16(_mm256_sub_epi16(bl, tl), _mm256_sub_epi16(br, tr)), _mm256_add_epi16(dc, dc));
  return _mm256_srli_epi16(_mm256_max_epi16(_mm256_abs_epi16(gx), _mm256_abs_epi16(gy)), 2);
}

// 32 strengths at x..x+31 as bytes in order.
inline __m256i edgeStep(const uint8_t* t, const uint8_t* m, const uint8_t* b, int32_t x) {
  const __m256i lo = edgeHalf(t, m, b, x), hi = edgeHalf(t, m, b, x + 16);
  return _mm256_permute4x64_epi64(_mm256_packus_epi16(lo, hi), 0xD8);
}

// Steps of 32 columns over the interior columns 1 to width - 2, the last
// one overlapping the one before (overlappingBlocks).
// Rows with fewer than 32 interior columns take the SSE2 row.
int32_t strengthRowAvx2(const uint8_t* t, const uint8_t* m, const uint8_t* b, uint8_t* out, int32_t width) {
  if (width - 2 < 32) return sse2EdgeBitmapKernels().strengthRow(t, m, b, out, width);
  __m256i largest = _mm256_setzero_si256();
  overlappingBlocks<32>(width - 2, [&](int32_t i) FOLVEX_ALWAYS_INLINE {
    const int32_t x = i + 1;
    const __m256i e = edgeStep(t, m, b, x);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), e);
    largest = _mm256_max_epu8(largest, e);
  });
  return derived::largestByte(_mm_max_epu8(_mm256_castsi256_si128(largest), _mm256_extracti128_si256(largest, 1)));
}

// Four 16-entry shuffles cover table[0..63]; the high bits of v pick one.
// In place, so no overlapping tail: the last bytes take the plain step.
void stretchRowAvx2(uint8_t* row, int32_t count, const uint8_t* table) {
  const __m256i t0 = entries(table, 0), t1 = entries(table, 16), t2 = entries(table, 32), t3 = entries(table, 48);
  const __m256i low = _mm256_set1_epi8(0x0F);
  const __m256i c16 = _mm256_set1_epi8(16), c32 = _mm256_set1_epi8(32), c48 = _mm256_set1_epi8(48);
  const __m256i c63 = _mm256_set1_epi8(63);
  int32_t x = 0;
  for (; x + 32 <= count; x += 32) {
    __m256i* p = reinterpret_cast<__m256i*>(row + x);
    const __m256i v = _mm256_loadu_si256(p);
    const __m256i index = _mm256_and_si256(v, low);
    __m256i r = _mm256_shuffle_epi8(t0, index);
    // v >= 16, >= 32, >= 48 (unsigned: max(v, c) == v).
    r = _mm256_blendv_epi8(r, _mm256_shuffle_epi8(t1, index), _mm256_cmpeq_epi8(_mm256_max_epu8(v, c16), v));
    r = _mm256_blendv_epi8(r, _mm256_shuffle_epi8(t2, index), _mm256_cmpeq_epi8(_mm256_max_epu8(v, c32), v));
    r = _mm256_blendv_epi8(r, _mm256_shuffle_epi8(t3, index), _mm256_cmpeq_epi8(_mm256_max_epu8(v, c48), v));
    // v > 63 gives 255: OR with the mask of min(v, 63) != v.
    r = _mm256_or_si256(r, _mm256_andnot_si256(_mm256_cmpeq_epi8(_mm256_min_epu8(v, c63), v), _mm256_set1_epi8(-1)));
    _mm256_storeu_si256(p, r);
  }
  derived::stretchBytes(row + x, count - x, table);
}

constexpr EdgeBitmapKernels kAvx2 = {strengthRowAvx2, stretchRowAvx2};

}  // namespace

const EdgeBitmapKernels& avx2EdgeBitmapKernels() { return kAvx2; }

}  // namespace folvex
