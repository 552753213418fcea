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
  // kMotion: the frame itself, which the cue reads when the decision takes
  // these measures (so it must still be there).
  const uint8_t* grey = nullptr;

  // The decision's view of these measures.
  CaptureFrame frame() const { return {blur.blurred, signature, width, height, grey, width}; }
};

// Measures a dense width x height grey frame (positive sizes) for `rule`:
// the blur verdict, and then for kMotion nothing more (the cue reads the
// frame when the decision takes it), for kSignature the distribution and the signature (not re-entrant: the two
// share the library's plane, so measure one frame at a time).
void measureCaptureFrame(const uint8_t* grey, int32_t width, int32_t height, CaptureRule rule,
                         CaptureMeasures* out);

}  // namespace folvex
