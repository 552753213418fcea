// SSE2 kernels of the frame geometry (the x86-64 baseline).
//
// Quarter turns move 16 x 16 byte tiles and 8 x 8 pair tiles: the tile's
// rows are loaded bottom row first, so a plain transpose of the registers is
// the clockwise turn, and every destination row is one 16-byte store.
#include "yuv/yuv_utils_kernels.h"

#if defined(__x86_64__)

#include <emmintrin.h>

#include "yuv/yuv_utils_vector.h"

namespace folvex::geometry {
namespace {

struct Sse2 {
  using V = __m128i;
  static constexpr size_t kBytes = 16;
  static V load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
  static void store(uint8_t* p, V v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
  static V reversePairs(V v) {
    v = _mm_shufflelo_epi16(v, _MM_SHUFFLE(0, 1, 2, 3));
    v = _mm_shufflehi_epi16(v, _MM_SHUFFLE(0, 1, 2, 3));
    return _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2));
  }
  static V reverseBytes(V v) {
    // Swap the bytes of each 16-bit lane, then reverse the lanes.
    return reversePairs(_mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8)));
  }
};

// The fixed-count loops over registers are unrolled (pragma) so the
// arrays live in registers instead of being copied through memory.
//
// Interleaving register k with register k + n/2, n/2 times over (n = 16 for
// bytes, 8 for 16-bit pairs), rotates each element's (row, column) address
// bits by one place per round; log2(n) rounds swap row and column.
inline void transposeBytes16(__m128i x[16]) {
#pragma GCC unroll 16
  for (int round = 0; round < 4; ++round) {
    __m128i y[16];
#pragma GCC unroll 16
    for (int k = 0; k < 8; ++k) {
      y[2 * k] = _mm_unpacklo_epi8(x[k], x[k + 8]);
      y[2 * k + 1] = _mm_unpackhi_epi8(x[k], x[k + 8]);
    }
#pragma GCC unroll 16
    for (int k = 0; k < 16; ++k) x[k] = y[k];
  }
}

inline void transposePairs8(__m128i x[8]) {
#pragma GCC unroll 16
  for (int round = 0; round < 3; ++round) {
    __m128i y[8];
#pragma GCC unroll 16
    for (int k = 0; k < 4; ++k) {
      y[2 * k] = _mm_unpacklo_epi16(x[k], x[k + 4]);
      y[2 * k + 1] = _mm_unpackhi_epi16(x[k], x[k + 4]);
    }
#pragma GCC unroll 16
    for (int k = 0; k < 8; ++k) x[k] = y[k];
  }
}

void mirrorBytesSse2(uint8_t* row, int32_t count) { mirrorRow<Sse2, 1>(row, count); }
void mirrorPairsSse2(uint8_t* row, int32_t count) { mirrorRow<Sse2, 2>(row, count); }
void reverseBytesSse2(const uint8_t* s, uint8_t* d, size_t count) { reverseCopy<Sse2, 1>(s, d, count); }
void reversePairsSse2(const uint8_t* s, uint8_t* d, size_t count) { reverseCopy<Sse2, 2>(s, d, count); }

void rotateBytes90Sse2(const uint8_t* source, int32_t width, int32_t height, uint8_t* destination) {
  if (width < 16 || height < 16) {
    plainKernels().rotateBytes90(source, width, height, destination);
    return;
  }
  const size_t w = static_cast<size_t>(width);
  const size_t h = static_cast<size_t>(height);
  forEachTile(h, w, 16, 16, 4, 8, alignedColumn<16, 1>(source), [&](size_t i0, size_t j0) {
    __m128i x[16];
#pragma GCC unroll 16
    for (size_t t = 0; t < 16; ++t) x[t] = Sse2::load(source + (i0 + 15 - t) * w + j0);
    transposeBytes16(x);
    uint8_t* out = destination + j0 * h + (h - 16 - i0);
#pragma GCC unroll 16
    for (size_t c = 0; c < 16; ++c) Sse2::store(out + c * h, x[c]);
  });
}

void rotatePairs90Sse2(const uint8_t* source, int32_t width, int32_t height, uint8_t* destination) {
  if (width < 8 || height < 8) {
    plainKernels().rotatePairs90(source, width, height, destination);
    return;
  }
  const size_t w = static_cast<size_t>(width);
  const size_t h = static_cast<size_t>(height);
  forEachTile(h, w, 8, 8, 4, 8, alignedColumn<16, 2>(source), [&](size_t i0, size_t j0) {
    __m128i x[8];
#pragma GCC unroll 16
    for (size_t t = 0; t < 8; ++t) x[t] = Sse2::load(source + 2 * ((i0 + 7 - t) * w + j0));
    transposePairs8(x);
    uint8_t* out = destination + 2 * (j0 * h + (h - 8 - i0));
#pragma GCC unroll 16
    for (size_t c = 0; c < 8; ++c) Sse2::store(out + 2 * c * h, x[c]);
  });
}

constexpr Kernels kSse2 = {mirrorBytesSse2,  mirrorPairsSse2,   reverseBytesSse2,
                           reversePairsSse2, rotateBytes90Sse2, rotatePairs90Sse2};

}  // namespace

const Kernels& sse2Kernels() { return kSse2; }

}  // namespace folvex::geometry

#endif
