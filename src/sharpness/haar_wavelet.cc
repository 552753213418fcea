/*
 * Runs the shared three-level decomposition with no vector step, so scalar code computes every
 * plane entry.
 */
#include "sharpness/haar_wavelet.h"

#include "sharpness/haar_levels.h"

namespace folvex {

void haarDecomposePlain(HaarWorkspace& ws, const uint8_t* frame, int32_t frameStride, int32_t x0, int32_t y0,
                        int32_t qw, int32_t qh) {
  decomposeByLevels<nullptr>(ws, frame, frameStride, x0, y0, qw, qh);
}

}  // namespace folvex
