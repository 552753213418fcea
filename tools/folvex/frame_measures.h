// Everything the library measures on one grey frame, in the order the app
// calls it: the blur verdict, the statistics, the bucket distribution and
// then the signature of the crop that the distribution left behind.
#pragma once

#include <cstdint>

#include "folvex/folvex.h"

namespace folvex::tool {

struct FrameMeasures {
  int32_t width = 0;
  int32_t height = 0;
  folvex_blur_result blur{};
  float statistics[FOLVEX_STATISTICS_COUNT] = {};
  int32_t buckets[FOLVEX_BUCKET_COUNT] = {};
  int32_t signature[FOLVEX_SIGNATURE_LENGTH] = {};
};

// A dense grey frame's measures, in the tool's workspace.
FrameMeasures measureFrame(const uint8_t* grey, int32_t width, int32_t height);

}  // namespace folvex::tool
