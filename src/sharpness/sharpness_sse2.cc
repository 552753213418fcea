// SSE2 kernels of the sharpness analysis (x86-64, whose baseline SSE2 is):
// the vector steps of the decomposition (haar_levels.h), 8 cells at a time
// in 16-bit lanes, and of the block search (block_keys.h). The block keys are
// 16-bit too (at most 3 * 128 << 6 | 63 = 24639), since SSE2 has a 16-bit
// but no 32-bit maximum: the details are packed to 16 bits with signed
// saturation, which keeps values in -128..128 as they are.
#include <emmintrin.h>

#include <cstddef>

#include "sharpness/block_keys.h"
#include "sharpness/haar_levels.h"
#include "sharpness/sharpness_kernels.h"

namespace folvex {
namespace {

inline __m128i load(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }

inline void store(int32_t* out, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(out), v); }

// Eight 16-bit lanes widened with their sign into out[0..7].
inline void storeWidened(int32_t* out, __m128i v) {
  store(out, _mm_srai_epi32(_mm_unpacklo_epi16(v, v), 16));
  store(out + 4, _mm_srai_epi32(_mm_unpackhi_epi16(v, v), 16));
}

int32_t vectorCells(const uint8_t* top, const uint8_t* bottom, int32_t half, int32_t* upper, int32_t* lower,
                    uint8_t* averages) {
  const __m128i lowBytes = _mm_set1_epi16(0x00FF);
  int32_t c = 0;
  for (; c + 8 <= half; c += 8) {
    const __m128i t = load(top + 2 * c), b = load(bottom + 2 * c);
    // Even and odd bytes of each row as 16-bit lanes, then the row step.
    const __m128i p = _mm_and_si128(t, lowBytes), q = _mm_srli_epi16(t, 8);
    const __m128i s = _mm_and_si128(b, lowBytes), u = _mm_srli_epi16(b, 8);
    const __m128i topAverage = _mm_srli_epi16(_mm_add_epi16(p, q), 1);
    const __m128i bottomAverage = _mm_srli_epi16(_mm_add_epi16(s, u), 1);
    const __m128i topDetail = _mm_sub_epi16(p, topAverage);
    const __m128i bottomDetail = _mm_sub_epi16(s, bottomAverage);
    // The column step; the details' sum is halved toward zero.
    const __m128i average = _mm_srli_epi16(_mm_add_epi16(topAverage, bottomAverage), 1);
    const __m128i sum = _mm_add_epi16(topDetail, bottomDetail);
    const __m128i right = _mm_srai_epi16(_mm_add_epi16(sum, _mm_srli_epi16(sum, 15)), 1);
    storeWidened(upper + half + c, right);
    storeWidened(lower + c, _mm_sub_epi16(topAverage, average));
    storeWidened(lower + half + c, _mm_sub_epi16(topDetail, right));
    if (averages != nullptr) {
      _mm_storel_epi64(reinterpret_cast<__m128i*>(averages + c), _mm_packus_epi16(average, average));
    } else {
      const __m128i zero = _mm_setzero_si128();
      store(upper + c, _mm_unpacklo_epi16(average, zero));
      store(upper + c + 4, _mm_unpackhi_epi16(average, zero));
    }
  }
  return c;
}

// Eight positions' keys folded into the per-lane largest; r, d and c hold
// their right, lower and corner details as 16-bit lanes.
inline __m128i foldKeys(__m128i best, __m128i index, __m128i r, __m128i d, __m128i c) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i sum = _mm_add_epi16(_mm_add_epi16(_mm_max_epi16(r, _mm_sub_epi16(zero, r)),
                                                  _mm_max_epi16(d, _mm_sub_epi16(zero, d))),
                                    _mm_max_epi16(c, _mm_sub_epi16(zero, c)));
  return _mm_max_epi16(best, _mm_or_si128(_mm_slli_epi16(sum, 6), index));
}

inline int32_t largestLane(__m128i v) {
  v = _mm_max_epi16(v, _mm_shuffle_epi32(v, 0x4E));
  v = _mm_max_epi16(v, _mm_shuffle_epi32(v, 0xB1));
  v = _mm_max_epi16(v, _mm_shufflelo_epi16(v, 0xB1));
  return _mm_extract_epi16(v, 0);
}

// Four details at `first` and four at `second` as eight 16-bit lanes.
inline __m128i packed(const int32_t* first, const int32_t* second) {
  return _mm_packs_epi32(load(first), load(second));
}

// Blocks of 8 and 4: each vector holds 8 consecutive positions of the block,
// one row of 8 or two rows of 4.
template <int32_t kBlock>
int32_t blockKey(const int32_t* right, const int32_t* lower, const int32_t* corner, ptrdiff_t step) {
  constexpr int32_t kRows = 8 / kBlock;
  // The second half of a vector is 4 entries on, or a row down.
  const ptrdiff_t second = kBlock == 8 ? 4 : step;
  constexpr int16_t kLast = kBlock * kBlock - 1;
  const __m128i eight = _mm_set1_epi16(8);
  __m128i index = _mm_setr_epi16(kLast, kLast - 1, kLast - 2, kLast - 3, kLast - 4, kLast - 5, kLast - 6, kLast - 7);
  __m128i best = _mm_setzero_si128();
  for (int32_t r = 0; r < kBlock; r += kRows) {
    best = foldKeys(best, index, packed(right, right + second), packed(lower, lower + second),
                    packed(corner, corner + second));
    index = _mm_sub_epi16(index, eight);
    right += kRows * step;
    lower += kRows * step;
    corner += kRows * step;
  }
  return largestLane(best);
}

// Blocks of 2: both rows in one half of a vector, repeated in the other.
inline __m128i packedRows(const int32_t* first, ptrdiff_t step) {
  const __m128i both = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(first)),
                                          _mm_loadl_epi64(reinterpret_cast<const __m128i*>(first + step)));
  return _mm_packs_epi32(both, both);
}

int32_t blockKey2(const int32_t* right, const int32_t* lower, const int32_t* corner, ptrdiff_t step) {
  const __m128i index = _mm_setr_epi16(3, 2, 1, 0, 3, 2, 1, 0);
  return largestLane(foldKeys(_mm_setzero_si128(), index, packedRows(right, step), packedRows(lower, step),
                              packedRows(corner, step)));
}

constexpr SharpnessKernels kSse2{&decomposeByLevels<vectorCells>,
                                 &countSharpEdgesByKeys<blockKey2, blockKey<4>, blockKey<8>>};

}  // namespace

const SharpnessKernels& sse2SharpnessKernels() { return kSse2; }

}  // namespace folvex
