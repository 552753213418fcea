#include "derived/host_simd.h"

#if FOLVEX_HOST_SIMD
#include <immintrin.h>


namespace folvex::host {
namespace {

// Whole blocks with the plain arithmetic, for rows shorter than a vector.
template <int32_t kFactor>
void blockMeans(const uint8_t* in, ptrdiff_t step, uint8_t* out, int32_t begin, int32_t end) {
  for (int32_t i = begin; i < end; ++i) {
    int32_t sum = 0;
    for (int32_t j = 0; j < kFactor; ++j) {
      const uint8_t* row = in + j * step + kFactor * i;
      for (int32_t k = 0; k < kFactor; ++k) sum += row[k];
    }
    out[i] = static_cast<uint8_t>(sum / (kFactor * kFactor));
  }
}

// Runs `step(i)` (kWidth outputs from i) over 0..count-1; the last step ends
// at count and may overlap the one before (its outputs are pure, so the
// shared ones are written again with equal values). Shorter rows go plain.
template <int32_t kFactor, int32_t kWidth, typename Step>
inline void overRow(const uint8_t* in, ptrdiff_t step, uint8_t* out, int32_t count, Step body) {
  if (count < kWidth) {
    blockMeans<kFactor>(in, step, out, 0, count);
    return;
  }
  int32_t i = 0;
  for (; i + kWidth <= count; i += kWidth) body(i);
  if (i < count) body(count - kWidth);
}

// Sums of adjacent byte pairs as 16-bit lanes (SSE2 has no pmaddubsw).
inline __m128i pairSums(__m128i v) {
  const __m128i low = _mm_set1_epi16(0x00FF);
  return _mm_add_epi16(_mm_and_si128(v, low), _mm_srli_epi16(v, 8));
}

__attribute__((target("avx2"))) inline __m256i pairSumsAvx2(const uint8_t* p) {
  return _mm256_maddubs_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), _mm256_set1_epi8(1));
}

inline __m128i load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// Prefetches `rows` rows from p (row step `step`).
inline void prefetchRows(const uint8_t* p, ptrdiff_t step, int rows) {
  for (int j = 0; j < rows; ++j) _mm_prefetch(reinterpret_cast<const char*>(p + j * step), _MM_HINT_T0);
}

}  // namespace

// 16 outputs from 32 columns of two rows: pair sums of both rows, >> 2.
void downsampleRowBy2Sse2(const uint8_t* in, ptrdiff_t step, uint8_t* out, int32_t count, ptrdiff_t ahead) {
  overRow<2, 16>(in, step, out, count, [&](int32_t i) {
    const uint8_t* r0 = in + 2 * i;
    prefetchRows(r0 + ahead, step, 2);
    const uint8_t* r1 = r0 + step;
    const __m128i s0 = _mm_add_epi16(pairSums(load(r0)), pairSums(load(r1)));
    const __m128i s1 = _mm_add_epi16(pairSums(load(r0 + 16)), pairSums(load(r1 + 16)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                     _mm_packus_epi16(_mm_srli_epi16(s0, 2), _mm_srli_epi16(s1, 2)));
  });
}

// 16 outputs from 64 columns of four rows: pair sums accumulated over the
// rows (at most 2040), adjacent pairs added into 32-bit block sums, >> 4.
void downsampleRowBy4Sse2(const uint8_t* in, ptrdiff_t step, uint8_t* out, int32_t count, ptrdiff_t ahead) {
  overRow<4, 16>(in, step, out, count, [&](int32_t i) {
    const uint8_t* r = in + 4 * i;
    prefetchRows(r + ahead, step, 4);
    __m128i acc[4];
    for (int k = 0; k < 4; ++k) acc[k] = pairSums(load(r + 16 * k));
    for (int j = 1; j < 4; ++j) {
      const uint8_t* row = r + j * step;
      for (int k = 0; k < 4; ++k) acc[k] = _mm_add_epi16(acc[k], pairSums(load(row + 16 * k)));
    }
    const __m128i ones = _mm_set1_epi16(1);
    __m128i sums[4];
    for (int k = 0; k < 4; ++k) sums[k] = _mm_srli_epi32(_mm_madd_epi16(acc[k], ones), 4);
    const __m128i lo = _mm_packs_epi32(sums[0], sums[1]);
    const __m128i hi = _mm_packs_epi32(sums[2], sums[3]);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(lo, hi));
  });
}

namespace {

// 32 outputs from 64 columns of two rows.
__attribute__((target("avx2"))) inline void by2StepAvx2(const uint8_t* in, ptrdiff_t step, uint8_t* out,
                                                        int32_t i, ptrdiff_t ahead) {
  const uint8_t* r0 = in + 2 * i;
  prefetchRows(r0 + ahead, step, 2);
  const uint8_t* r1 = r0 + step;
  const __m256i s0 = _mm256_srli_epi16(_mm256_add_epi16(pairSumsAvx2(r0), pairSumsAvx2(r1)), 2);
  const __m256i s1 = _mm256_srli_epi16(_mm256_add_epi16(pairSumsAvx2(r0 + 32), pairSumsAvx2(r1 + 32)), 2);
  // packus works within 128-bit lanes: put the four quarters back in order.
  const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(s0, s1), 0xD8);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), packed);
}

// 16 outputs from 64 columns of four rows.
__attribute__((target("avx2"))) inline void by4StepAvx2(const uint8_t* in, ptrdiff_t step, uint8_t* out,
                                                        int32_t i, ptrdiff_t ahead) {
  const uint8_t* r = in + 4 * i;
  prefetchRows(r + ahead, step, 4);
  __m256i a = pairSumsAvx2(r), b = pairSumsAvx2(r + 32);
  for (int j = 1; j < 4; ++j) {
    a = _mm256_add_epi16(a, pairSumsAvx2(r + j * step));
    b = _mm256_add_epi16(b, pairSumsAvx2(r + j * step + 32));
  }
  const __m256i ones = _mm256_set1_epi16(1);
  const __m256i x = _mm256_srli_epi32(_mm256_madd_epi16(a, ones), 4);  // blocks 0-3 | 4-7
  const __m256i y = _mm256_srli_epi32(_mm256_madd_epi16(b, ones), 4);  // blocks 8-11 | 12-15
  const __m256i bytes = _mm256_packus_epi16(_mm256_packs_epi32(x, y), _mm256_setzero_si256());
  // Dwords now hold blocks 0-3, 8-11 | 4-7, 12-15: gather them in order.
  const __m256i ordered = _mm256_permutevar8x32_epi32(bytes, _mm256_setr_epi32(0, 4, 1, 5, 2, 3, 6, 7));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm256_castsi256_si128(ordered));
}

}  // namespace

// The loops of overRow, written out so the steps inline into AVX2 code.
__attribute__((target("avx2"))) void downsampleRowBy2Avx2(const uint8_t* in, ptrdiff_t step, uint8_t* out,
                                                          int32_t count, ptrdiff_t ahead) {
  if (count < 32) {
    blockMeans<2>(in, step, out, 0, count);
    return;
  }
  int32_t i = 0;
  for (; i + 32 <= count; i += 32) by2StepAvx2(in, step, out, i, ahead);
  if (i < count) by2StepAvx2(in, step, out, count - 32, ahead);
}

__attribute__((target("avx2"))) void downsampleRowBy4Avx2(const uint8_t* in, ptrdiff_t step, uint8_t* out,
                                                          int32_t count, ptrdiff_t ahead) {
  if (count < 16) {
    blockMeans<4>(in, step, out, 0, count);
    return;
  }
  int32_t i = 0;
  for (; i + 16 <= count; i += 16) by4StepAvx2(in, step, out, i, ahead);
  if (i < count) by4StepAvx2(in, step, out, count - 16, ahead);
}

namespace {

// Eight edge strengths from 16-bit columns: Gx = (tr - tl) + 2 (mr - ml) +
// (br - bl) and Gy = (bl - tl) + 2 (bc - tc) + (br - tr), as in the plain loop.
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

// 16 outputs at x..x+15; returns them as bytes.
inline __m128i edgeStepSse2(const uint8_t* t, const uint8_t* m, const uint8_t* b, int32_t x) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i tl = load(t + x - 1), tc = load(t + x), tr = load(t + x + 1);
  const __m128i ml = load(m + x - 1), mr = load(m + x + 1);
  const __m128i bl = load(b + x - 1), bc = load(b + x), br = load(b + x + 1);
#define FOLVEX_HALF(unpack)                                                                                      \
  strengths8(unpack(tl, zero), unpack(tc, zero), unpack(tr, zero), unpack(ml, zero), unpack(mr, zero),          \
             unpack(bl, zero), unpack(bc, zero), unpack(br, zero))
  const __m128i lo = FOLVEX_HALF(_mm_unpacklo_epi8);
  const __m128i hi = FOLVEX_HALF(_mm_unpackhi_epi8);
#undef FOLVEX_HALF
  return _mm_packus_epi16(lo, hi);
}

inline int32_t largestByte(__m128i v) {
  v = _mm_max_epu8(v, _mm_srli_si128(v, 8));
  v = _mm_max_epu8(v, _mm_srli_si128(v, 4));
  v = _mm_max_epu8(v, _mm_srli_si128(v, 2));
  v = _mm_max_epu8(v, _mm_srli_si128(v, 1));
  return _mm_cvtsi128_si32(v) & 0xFF;
}

__attribute__((target("avx2"))) inline __m256i widen(const uint8_t* p) {
  return _mm256_cvtepu8_epi16(load(p));
}

// 16 outputs at x..x+15 as 16-bit lanes.
__attribute__((target("avx2"))) inline __m256i edgeHalfAvx2(const uint8_t* t, const uint8_t* m, const uint8_t* b,
                                                            int32_t x) {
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

// 32 outputs at x..x+31 as bytes in order.
__attribute__((target("avx2"))) inline __m256i edgeStepAvx2(const uint8_t* t, const uint8_t* m, const uint8_t* b,
                                                            int32_t x) {
  const __m256i lo = edgeHalfAvx2(t, m, b, x), hi = edgeHalfAvx2(t, m, b, x + 16);
  return _mm256_permute4x64_epi64(_mm256_packus_epi16(lo, hi), 0xD8);
}

}  // namespace

// Steps of 16 from x = 1; the last ends at width - 2 and may overlap the one
// before (its outputs depend on the input only, so they come out equal).
int32_t edgeRowSse2(const uint8_t* t, const uint8_t* m, const uint8_t* b, uint8_t* out, int32_t width) {
  const int32_t last = width - 1 - 16;
  __m128i largest = _mm_setzero_si128();
  int32_t x = 1;
  for (; x <= last; x += 16) {
    const __m128i e = edgeStepSse2(t, m, b, x);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), e);
    largest = _mm_max_epu8(largest, e);
  }
  if (x - 16 < last) {
    const __m128i e = edgeStepSse2(t, m, b, last);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + last), e);
    largest = _mm_max_epu8(largest, e);
  }
  return largestByte(largest);
}

__attribute__((target("avx2"))) int32_t edgeRowAvx2(const uint8_t* t, const uint8_t* m, const uint8_t* b,
                                                    uint8_t* out, int32_t width) {
  const int32_t last = width - 1 - 32;
  __m256i largest = _mm256_setzero_si256();
  int32_t x = 1;
  for (; x <= last; x += 32) {
    const __m256i e = edgeStepAvx2(t, m, b, x);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), e);
    largest = _mm256_max_epu8(largest, e);
  }
  if (x - 32 < last) {
    const __m256i e = edgeStepAvx2(t, m, b, last);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + last), e);
    largest = _mm256_max_epu8(largest, e);
  }
  return largestByte(_mm_max_epu8(_mm256_castsi256_si128(largest), _mm256_extracti128_si256(largest, 1)));
}

// Four 16-entry shuffles cover table[0..63]; the high bits of v pick one.
// In place, so no overlapping tail: the last bytes go through the table.
__attribute__((target("avx2"))) void stretchRowAvx2(uint8_t* row, int32_t count, const uint8_t* table) {
  const __m256i t0 = _mm256_broadcastsi128_si256(load(table));
  const __m256i t1 = _mm256_broadcastsi128_si256(load(table + 16));
  const __m256i t2 = _mm256_broadcastsi128_si256(load(table + 32));
  const __m256i t3 = _mm256_broadcastsi128_si256(load(table + 48));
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
  for (; x < count; ++x) row[x] = row[x] < 64 ? table[row[x]] : 255;
}

}  // namespace folvex::host
#endif
