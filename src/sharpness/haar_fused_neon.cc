#include <cmath>
#include <cstddef>

#include "sharpness/haar_fused.h"
#include "sharpness/haar_wavelet.h"

namespace folvex {
#define FOLVEX_FUSED_NAMESPACE fused_neon
#include "sharpness/haar_fused.inc"
}  // namespace folvex
