// AVX2 kernels of the frame geometry, built with -mavx2 and used only when
// the CPU reports AVX2.
//
// Quarter turns move two tiles side by side, one per 128-bit lane (AVX2
// interleaves within lanes): 16 rows x 32 bytes, or 8 rows x 16 pairs
// (rotateTiles90). Each lane's transposed rows are stored as 16-byte halves.
#include <immintrin.h>

#include "yuv/yuv_utils_kernels.h"
#include "yuv/yuv_utils_vector.h"

namespace folvex {
namespace geometry {
namespace {

struct Avx2 {
  using V = __m256i;
  static constexpr size_t kBytes = 32;
  static constexpr size_t kPrefetchBack = 1024;
  static constexpr size_t kPrefetchFrom = 512 * 1024;
  static constexpr size_t kLanes = 2;
  static V load(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
  static void store(uint8_t* p, V v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
  static void storeLanes(uint8_t* p, V v, ptrdiff_t step) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm256_castsi256_si128(v));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + step), _mm256_extracti128_si256(v, 1));
  }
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
  template <int E>
  static V interleaveLow(V a, V b) {
    if constexpr (E == 1) {
      return _mm256_unpacklo_epi8(a, b);
    } else {
      return _mm256_unpacklo_epi16(a, b);
    }
  }
  template <int E>
  static V interleaveHigh(V a, V b) {
    if constexpr (E == 1) {
      return _mm256_unpackhi_epi8(a, b);
    } else {
      return _mm256_unpackhi_epi16(a, b);
    }
  }
};

void mirrorBytesAvx2(uint8_t* rows, int32_t stride, int32_t count, int32_t rowCount) {
  forEachRow(rows, stride, rowCount, [=](uint8_t* row) { mirrorRow<Avx2, 1>(row, count); });
}
void mirrorPairsAvx2(uint8_t* rows, int32_t stride, int32_t count, int32_t rowCount) {
  forEachRow(rows, stride, rowCount, [=](uint8_t* row) { mirrorRow<Avx2, 2>(row, count); });
}
void reverseBytesAvx2(const uint8_t* s, uint8_t* d, size_t count) { reverseCopy<Avx2, 1>(s, d, count); }
void reversePairsAvx2(const uint8_t* s, uint8_t* d, size_t count) { reverseCopy<Avx2, 2>(s, d, count); }
// Planes narrower than two tiles take the SSE2 tiles.
void rotateBytes90Avx2(const uint8_t* s, int32_t ss, int32_t w, int32_t h, uint8_t* d, int32_t ds) {
  rotateTiles90<Avx2, 1>(s, ss, w, h, d, ds, sse2GeometryKernels().rotateBytes90);
}
void rotatePairs90Avx2(const uint8_t* s, int32_t ss, int32_t w, int32_t h, uint8_t* d, int32_t ds) {
  rotateTiles90<Avx2, 2>(s, ss, w, h, d, ds, sse2GeometryKernels().rotatePairs90);
}

// Rotation 0: a string move, which CPUs with AVX2 run as a fast block
// copy; libyuv's CopyPlane does the same here, and the C library's memcpy
// measured 5 to 15 % slower at 1280 x 720 and 1920 x 1080. Short copies go
// to memcpy.
void copyBytesAvx2(const uint8_t* source, uint8_t* destination, size_t count) {
  if (count < 4096) {
    copyBytesPlain(source, destination, count);
    return;
  }
  asm volatile("rep movsb" : "+D"(destination), "+S"(source), "+c"(count) : : "memory");
}

constexpr GeometryKernels kAvx2 = {copyBytesAvx2,      mirrorBytesAvx2,   mirrorPairsAvx2,  reverseBytesAvx2,
                                   reversePairsAvx2, rotateBytes90Avx2, rotatePairs90Avx2};

}  // namespace
}  // namespace geometry

const GeometryKernels& avx2GeometryKernels() { return geometry::kAvx2; }

}  // namespace folvex
