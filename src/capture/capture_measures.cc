/*
 * Measures one frame for the capture decision, doing only its rule's work.
 */
#include "capture/capture_measures.h"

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
    // Gets no pixels: it relies on the plane the call above left.
    computeSharedFrameSignature(width, height, out->signature);
    return;
  }
  // Buckets and signature keep whatever they held before.
  out->grey = grey;
}

}  // namespace folvex
