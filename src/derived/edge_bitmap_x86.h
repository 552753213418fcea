// A step the SSE2 and AVX2 edge rows share (x86 kernel files only).
#pragma once

#include <emmintrin.h>

#include <cstdint>

namespace folvex::derived {
// Internal linkage: each kernel file compiles this for its own instruction
// set, and no copy may stand in for another file's.
namespace {

// The largest of the 16 bytes of v.
inline int32_t largestByte(__m128i v) {
  v = _mm_max_epu8(v, _mm_srli_si128(v, 8));
  v = _mm_max_epu8(v, _mm_srli_si128(v, 4));
  v = _mm_max_epu8(v, _mm_srli_si128(v, 2));
  v = _mm_max_epu8(v, _mm_srli_si128(v, 1));
  return _mm_cvtsi128_si32(v) & 0xFF;
}

}  // namespace
}  // namespace folvex::derived
