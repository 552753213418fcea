// SSE2 kernels of the frame geometry (the x86-64 baseline).
//
// Quarter turns move 16 x 16 byte tiles and 8 x 8 pair tiles
// (rotateTiles90, one lane per tile).
#include <emmintrin.h>

#include "yuv/yuv_utils_kernels.h"
#include "yuv/yuv_utils_vector.h"

namespace folvex {
namespace geometry {
namespace {

// Supplies the 16-byte vector operations that the shared templates mirrorRow, reverseCopy and
// rotateTiles90 are built from, and binds the resulting kernels into one constant table. Callers
// get that table from sse2GeometryKernels; the kernels keep no state between calls. Each kernel is
// a thin instantiation for elements of 1 or 2 bytes, and the quarter turns also pass along the
// plain kernel that takes over when a plane is smaller than one tile.
struct Sse2 {
  using V = __m128i;
  static constexpr size_t kBytes = 16;
  static constexpr size_t kPrefetchBack = 1024;
  // A 1920 x 1080 luma plane (2073600 bytes) is above this and gets the prefetches; a 640 x 480
  // one (307200 bytes) does not.
  static constexpr size_t kPrefetchFrom = 512 * 1024;
  static constexpr size_t kLanes = 1;
  static V load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
  static void store(uint8_t* p, V v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
  // With one lane there is only lane 0, which belongs at p + 0 * step, so the step is ignored.
  static void storeLanes(uint8_t* p, V v, ptrdiff_t) { store(p, v); }
  static V reversePairs(V v) {
    v = _mm_shufflelo_epi16(v, _MM_SHUFFLE(0, 1, 2, 3));
    v = _mm_shufflehi_epi16(v, _MM_SHUFFLE(0, 1, 2, 3));
    // Lanes 0 to 7 now stand as 3 2 1 0 7 6 5 4; swapping the 64-bit halves gives 7 6 5 4 3 2 1 0.
    return _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2));
  }
  static V reverseBytes(V v) {
    // Swap the bytes of each 16-bit lane, then reverse the lanes.
    return reversePairs(_mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8)));
  }
  template <int E>
  static V interleaveLow(V a, V b) {
    if constexpr (E == 1) {
      return _mm_unpacklo_epi8(a, b);
    } else {
      return _mm_unpacklo_epi16(a, b);
    }
  }
  template <int E>
  static V interleaveHigh(V a, V b) {
    if constexpr (E == 1) {
      return _mm_unpackhi_epi8(a, b);
    } else {
      return _mm_unpackhi_epi16(a, b);
    }
  }
};

void mirrorBytesSse2(uint8_t* rows, int32_t stride, int32_t count, int32_t rowCount) {
  forEachRow(rows, stride, rowCount, [=](uint8_t* row) { mirrorRow<Sse2, 1>(row, count); });
}
void mirrorPairsSse2(uint8_t* rows, int32_t stride, int32_t count, int32_t rowCount) {
  forEachRow(rows, stride, rowCount, [=](uint8_t* row) { mirrorRow<Sse2, 2>(row, count); });
}
void reverseBytesSse2(const uint8_t* s, uint8_t* d, size_t count) { reverseCopy<Sse2, 1>(s, d, count); }
void reversePairsSse2(const uint8_t* s, uint8_t* d, size_t count) { reverseCopy<Sse2, 2>(s, d, count); }
void rotateBytes90Sse2(const uint8_t* s, int32_t ss, int32_t w, int32_t h, uint8_t* d, int32_t ds) {
  rotateTiles90<Sse2, 1>(s, ss, w, h, d, ds, plainGeometryKernels().rotateBytes90);
}
// Here w counts pairs, not bytes: below 8 pairs or 8 rows the plain kernel turns the whole plane.
void rotatePairs90Sse2(const uint8_t* s, int32_t ss, int32_t w, int32_t h, uint8_t* d, int32_t ds) {
  rotateTiles90<Sse2, 2>(s, ss, w, h, d, ds, plainGeometryKernels().rotatePairs90);
}

// The copy is the C library's memcpy.
constexpr GeometryKernels kSse2 = {copyBytesPlain,      mirrorBytesSse2,   mirrorPairsSse2,  reverseBytesSse2,
                                   reversePairsSse2, rotateBytes90Sse2, rotatePairs90Sse2};

}  // namespace
}  // namespace geometry

const GeometryKernels& sse2GeometryKernels() { return geometry::kSse2; }

}  // namespace folvex
