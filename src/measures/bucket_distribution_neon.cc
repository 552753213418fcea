// NEON kernel of the bucket distribution.
//
// Memory: reads exactly the cropW bytes of each crop row (never past them),
// writes exactly cropW * cropH plane bytes.
#include <cstddef>

#include "measures/bucket_distribution.h"
#include "simd/neon.h"

namespace folvex {

void quantizeCropNeon(const uint8_t* frame, int32_t stride, int32_t left, int32_t top, int32_t cropW,
                      int32_t cropH, uint8_t* plane) {
  for (int32_t y = 0; y < cropH; ++y) {
    const uint8_t* src = frame + (static_cast<ptrdiff_t>(top) + y) * stride + left;
    uint8_t* dst = plane + static_cast<ptrdiff_t>(y) * cropW;
    int32_t x = 0;
    for (; x + 8 <= cropW; x += 8) vst1_u8(dst + x, vshr_n_u8(vld1_u8(src + x), 4));
    for (; x < cropW; ++x) dst[x] = static_cast<uint8_t>(src[x] >> 4);
  }
}

}  // namespace folvex
