// Everything the capture decision reads of a grey frame, measured with the
// library's routines into fixed storage, for callers that hold the frame
// itself (the tool's scan, the C capture object).
#pragma once

#include <cstdint>

#include "capture/capture_decider.h"
#include "measures/bucket_distribution.h"
#include "sharpness/blur_classification.h"

namespace folvex {

struct CaptureMeasures {
  int32_t width = 0, height = 0;
  BlurMeasures blur{};
  int32_t buckets[kBucketCount] = {};
  int32_t signature[kSignatureLength] = {};
  int32_t factor = 1;  // motionDownsampleFactor(width, height)
  int32_t smallWidth = 0, smallHeight = 0;
  uint8_t small[kMotionSide * kMotionSide] = {};

  // The decision's view of these measures.
  CaptureFrame frame() const {
    return {blur.blurred, signature, width, height, small, smallWidth, smallHeight};
  }
};

// Measures a dense width x height grey frame (positive sizes) for `rule`:
// the blur verdict, and then for kMotion the frame downsampled for the cue,
// for kSignature the distribution and the signature (not re-entrant: the two
// share the library's plane, so measure one frame at a time).
void measureCaptureFrame(const uint8_t* grey, int32_t width, int32_t height, CaptureRule rule,
                         CaptureMeasures* out);

}  // namespace folvex
