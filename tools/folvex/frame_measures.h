// Everything the library measures on one grey frame, in the order the app
// calls it: the blur verdict, the statistics, the bucket distribution and
// then the signature of the plane that the distribution left behind.
#pragma once

#include <cstdint>

#include "measures/bucket_distribution.h"
#include "measures/frame_signature.h"
#include "sharpness/blur_classification.h"

namespace folvex::tool {

struct FrameMeasures {
  int32_t width = 0;
  int32_t height = 0;
  BlurMeasures blur{};
  float statistics[8] = {};
  int32_t buckets[kBucketCount] = {};
  int32_t signature[kSignatureLength] = {};
};

// Not re-entrant: the distribution and the signature share the library's
// static plane, so the tool measures one frame at a time.
FrameMeasures measureFrame(const uint8_t* grey, int32_t width, int32_t height);

}  // namespace folvex::tool
