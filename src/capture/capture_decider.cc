#include "capture/capture_decider.h"

#include <cstdint>

namespace folvex {

const char* captureDecisionName(CaptureDecision decision) {
  switch (decision) {
    case CaptureDecision::kCapture:
      return "capture";
    case CaptureDecision::kBlurred:
      return "blurred";
    case CaptureDecision::kMoving:
      return "moving";
    case CaptureDecision::kSamePage:
      return "same page";
  }
  return "?";
}

int32_t CaptureDecider::distanceFrom(const Seen& from, const CaptureFrame& frame) {
  // Signatures of different crop sizes are not comparable: treat as a change.
  if (!from.valid || from.width != frame.width || from.height != frame.height) return -1;
  return signatureDistance(from.signature, frame.signature, kSignatureLength);
}

void CaptureDecider::remember(Seen& seen, const CaptureFrame& frame) {
  seen.valid = true;
  seen.width = frame.width;
  seen.height = frame.height;
  for (int32_t i = 0; i < kSignatureLength; ++i) seen.signature[i] = frame.signature[i];
}

CaptureStep CaptureDecider::next(const CaptureFrame& frame) {
  CaptureStep step{};
  step.distance = distanceFrom(previous_, frame);
  step.hasDistance = step.distance >= 0;
  const bool still = step.hasDistance && step.distance <= settings_.threshold;
  // Saturates, so an endless still scene cannot overflow the count.
  steady_ = still ? (steady_ < INT32_MAX ? steady_ + 1 : steady_) : 0;
  step.steadyFrames = steady_;
  step.pageDistance = distanceFrom(captured_, frame);
  const bool newPage = step.pageDistance < 0 || step.pageDistance > settings_.threshold;
  if (frame.blurred) {
    step.decision = CaptureDecision::kBlurred;
  } else if (steady_ < settings_.steadyFrames) {
    step.decision = CaptureDecision::kMoving;
  } else if (!newPage) {
    step.decision = CaptureDecision::kSamePage;
  } else {
    step.decision = CaptureDecision::kCapture;
  }
  remember(previous_, frame);
  if (step.decision == CaptureDecision::kCapture) remember(captured_, frame);
  return step;
}

}  // namespace folvex
