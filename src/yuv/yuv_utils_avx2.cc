// AVX2 kernels of the frame geometry, built with -mavx2 and used only when
// the CPU reports AVX2.
//
// Quarter turns move two tiles side by side, one per 128-bit lane (AVX2
// interleaves within lanes): 16 rows x 32 bytes, or 8 rows x 16 pairs. Each
// lane's transposed rows are stored as 16-byte halves.
#include "yuv/yuv_utils_kernels.h"

#if defined(__x86_64__) && defined(__AVX2__)

#include <immintrin.h>

#include "yuv/yuv_utils_vector.h"

namespace folvex::geometry {
namespace {

struct Avx2 {
  using V = __m256i;
  static constexpr size_t kBytes = 32;
  static V load(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
  static void store(uint8_t* p, V v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
  static V reverseBytes(V v) {
    const __m256i order = _mm256_setr_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0,  //
                                           15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
    return _mm256_permute4x64_epi64(_mm256_shuffle_epi8(v, order), _MM_SHUFFLE(1, 0, 3, 2));
  }
  static V reversePairs(V v) {
    const __m256i order = _mm256_setr_epi8(14, 15, 12, 13, 10, 11, 8, 9, 6, 7, 4, 5, 2, 3, 0, 1,  //
                                           14, 15, 12, 13, 10, 11, 8, 9, 6, 7, 4, 5, 2, 3, 0, 1);
    return _mm256_permute4x64_epi64(_mm256_shuffle_epi8(v, order), _MM_SHUFFLE(1, 0, 3, 2));
  }
};

// The fixed-count loops over registers are unrolled (pragma) so the
// arrays live in registers instead of being copied through memory.
//
// The SSE2 file's transposes, lane by lane.
inline void transposeBytes16(__m256i x[16]) {
#pragma GCC unroll 16
  for (int round = 0; round < 4; ++round) {
    __m256i y[16];
#pragma GCC unroll 16
    for (int k = 0; k < 8; ++k) {
      y[2 * k] = _mm256_unpacklo_epi8(x[k], x[k + 8]);
      y[2 * k + 1] = _mm256_unpackhi_epi8(x[k], x[k + 8]);
    }
#pragma GCC unroll 16
    for (int k = 0; k < 16; ++k) x[k] = y[k];
  }
}

inline void transposePairs8(__m256i x[8]) {
#pragma GCC unroll 16
  for (int round = 0; round < 3; ++round) {
    __m256i y[8];
#pragma GCC unroll 16
    for (int k = 0; k < 4; ++k) {
      y[2 * k] = _mm256_unpacklo_epi16(x[k], x[k + 4]);
      y[2 * k + 1] = _mm256_unpackhi_epi16(x[k], x[k + 4]);
    }
#pragma GCC unroll 16
    for (int k = 0; k < 8; ++k) x[k] = y[k];
  }
}

inline void storeLow(uint8_t* p, __m256i v) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm256_castsi256_si128(v));
}
inline void storeHigh(uint8_t* p, __m256i v) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm256_extracti128_si256(v, 1));
}

void mirrorBytesAvx2(uint8_t* row, int32_t count) { mirrorRow<Avx2, 1>(row, count); }
void mirrorPairsAvx2(uint8_t* row, int32_t count) { mirrorRow<Avx2, 2>(row, count); }
void reverseBytesAvx2(const uint8_t* s, uint8_t* d, size_t count) { reverseCopy<Avx2, 1>(s, d, count); }
void reversePairsAvx2(const uint8_t* s, uint8_t* d, size_t count) { reverseCopy<Avx2, 2>(s, d, count); }

void rotateBytes90Avx2(const uint8_t* source, int32_t width, int32_t height, uint8_t* destination) {
  if (width < 32 || height < 16) {
    sse2Kernels().rotateBytes90(source, width, height, destination);
    return;
  }
  const size_t w = static_cast<size_t>(width);
  const size_t h = static_cast<size_t>(height);
  forEachTile(h, w, 16, 32, 4, 4, alignedColumn<32, 1>(source), [&](size_t i0, size_t j0) {
    __m256i x[16];
#pragma GCC unroll 16
    for (size_t t = 0; t < 16; ++t) x[t] = Avx2::load(source + (i0 + 15 - t) * w + j0);
    transposeBytes16(x);
    uint8_t* out = destination + j0 * h + (h - 16 - i0);
#pragma GCC unroll 16
    for (size_t c = 0; c < 16; ++c) {
      storeLow(out + c * h, x[c]);
      storeHigh(out + (16 + c) * h, x[c]);
    }
  });
}

void rotatePairs90Avx2(const uint8_t* source, int32_t width, int32_t height, uint8_t* destination) {
  if (width < 16 || height < 8) {
    sse2Kernels().rotatePairs90(source, width, height, destination);
    return;
  }
  const size_t w = static_cast<size_t>(width);
  const size_t h = static_cast<size_t>(height);
  forEachTile(h, w, 8, 16, 4, 4, alignedColumn<32, 2>(source), [&](size_t i0, size_t j0) {
    __m256i x[8];
#pragma GCC unroll 16
    for (size_t t = 0; t < 8; ++t) x[t] = Avx2::load(source + 2 * ((i0 + 7 - t) * w + j0));
    transposePairs8(x);
    uint8_t* out = destination + 2 * (j0 * h + (h - 8 - i0));
#pragma GCC unroll 16
    for (size_t c = 0; c < 8; ++c) {
      storeLow(out + 2 * c * h, x[c]);
      storeHigh(out + 2 * (8 + c) * h, x[c]);
    }
  });
}

constexpr Kernels kAvx2 = {mirrorBytesAvx2,  mirrorPairsAvx2,   reverseBytesAvx2,
                           reversePairsAvx2, rotateBytes90Avx2, rotatePairs90Avx2};

}  // namespace

const Kernels& avx2Kernels() { return kAvx2; }

}  // namespace folvex::geometry

#endif
