/*
 * Decides for each frame whether to take it, from its blur flag and its signature's distances to
 * the previous frame and to the last captured one. Each call to next updates that state, so frames
 * must arrive once each and in sequence. A first frame has nothing to compare with: it counts as a
 * new page but not as steady.
 */
#include "capture.h"

#include <algorithm>

namespace folvex::tool {

const char* verdictName(Verdict verdict) {
  switch (verdict) {
    case Verdict::kCapture:
      return "capture";
    case Verdict::kBlurred:
      return "blurred";
    case Verdict::kMoving:
      return "moving";
    case Verdict::kSamePage:
      return "same page";
  }
  return "?";
}

int32_t CaptureDecider::distanceFrom(const Seen& from, const int32_t* signature, int32_t width, int32_t height) {
  // Signatures of different crop sizes are not comparable: treat as a change.
  if (!from.valid || from.width != width || from.height != height) return -1;
  return signatureDistance(from.signature, signature, kSignatureLength);
}

CaptureStep CaptureDecider::next(bool blurred, const int32_t* signature, int32_t width, int32_t height) {
  CaptureStep step{};
  step.distance = distanceFrom(previous_, signature, width, height);
  step.hasDistance = step.distance >= 0;
  // With the default settings {5, 2}, distances none, 1, 2 give counts 0, 1, 2, so the third frame
  // is the earliest that can be captured.
  steady_ = step.hasDistance && step.distance <= settings_.threshold ? steady_ + 1 : 0;
  step.steadyFrames = steady_;
  step.pageDistance = distanceFrom(captured_, signature, width, height);
  const bool newPage = step.pageDistance < 0 || step.pageDistance > settings_.threshold;
  if (blurred) {
    step.verdict = Verdict::kBlurred;
  } else if (steady_ < settings_.steadyFrames) {
    step.verdict = Verdict::kMoving;
  } else if (!newPage) {
    step.verdict = Verdict::kSamePage;
  } else {
    step.verdict = Verdict::kCapture;
  }
  auto remember = [&](Seen& seen) {
    seen.valid = true;
    seen.width = width;
    seen.height = height;
    std::copy(signature, signature + kSignatureLength, seen.signature);
  };
  remember(previous_);
  if (step.verdict == Verdict::kCapture) remember(captured_);
  return step;
}

}  // namespace folvex::tool
