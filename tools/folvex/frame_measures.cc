#include "frame_measures.h"

#include "measures/image_statistics.h"
#include "measures/shared_scene_workspace.h"
#include "sharpness/blur_workspace_pool.h"

namespace folvex::tool {

FrameMeasures measureFrame(const uint8_t* grey, int32_t width, int32_t height) {
  FrameMeasures m;
  m.width = width;
  m.height = height;
  measurePooledBlur(grey, width, height, &m.blur);
  computeImageStatistics(grey, width, width, height, m.statistics);
  computeSharedBucketDistribution(grey, width, height, m.buckets);
  computeSharedFrameSignature(width, height, m.signature);
  return m;
}

}  // namespace folvex::tool
