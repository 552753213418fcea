#include "frame_measures.h"

#include <algorithm>

#include "measures/image_statistics.h"

namespace folvex::tool {

FrameMeasures measureFrame(const uint8_t* grey, int32_t width, int32_t height) {
  FrameMeasures m;
  m.width = width;
  m.height = height;
  measureBlur(grey, width, height, &m.blur);
  float* s = m.statistics;
  computeIntensityStatistics(grey, width, height, &s[0], &s[1], &s[2], &s[3]);
  computeGradientStatistics(grey, width, height, &s[4], &s[5], &s[6], &s[7]);
  computeBucketDistribution(grey, width, height, m.buckets);
  int32_t count = 0;
  const int32_t* signature = computeFrameSignature(width, height, &count);
  std::copy(signature, signature + std::min(count, kSignatureLength), m.signature);
  return m;
}

}  // namespace folvex::tool
