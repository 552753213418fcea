#include "capture/capture_measures.h"

#include "derived/downsample.h"
#include "measures/shared_scene_workspace.h"
#include "sharpness/blur_workspace_pool.h"

namespace folvex {

void measureCaptureFrame(const uint8_t* grey, int32_t width, int32_t height, CaptureRule rule,
                         CaptureMeasures* out) {
  out->width = width;
  out->height = height;
  measurePooledBlur(grey, width, height, &out->blur);
  if (rule == CaptureRule::kSignature) {
    computeSharedBucketDistribution(grey, width, height, out->buckets);
    computeSharedFrameSignature(width, height, out->signature);
    return;
  }
  out->factor = motionDownsampleFactor(width, height);
  out->smallWidth = downsampledSize(width, out->factor);
  out->smallHeight = downsampledSize(height, out->factor);
  downsampleImage(denseByteImageView(out->small, out->smallWidth, out->smallHeight), grey, width, width, height,
                  out->factor);
}

}  // namespace folvex
