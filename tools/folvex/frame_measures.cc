/*
 * Fills one FrameMeasures from a grey plane; computeFrameSignature gets only the size, because it
 * reads the plane computeBucketDistribution left, and so must follow it.
 */
#include "frame_measures.h"

#include "measures/image_statistics.h"

namespace folvex::tool {

FrameMeasures measureFrame(const uint8_t* grey, int32_t width, int32_t height) {
  FrameMeasures m;
  m.width = width;
  m.height = height;
  measureBlur(grey, width, height, &m.blur);
  computeImageStatistics(grey, width, height, m.statistics);
  computeBucketDistribution(grey, width, height, m.buckets);
  computeFrameSignature(width, height, m.signature);
  return m;
}

}  // namespace folvex::tool
