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
    case CaptureDecision::kNotSettled:
      return "not settled";
  }
  return "?";
}

const char* captureRuleName(CaptureRule rule) { return rule == CaptureRule::kMotion ? "motion" : "signature"; }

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

CaptureDecision CaptureDecider::bySignature(const CaptureFrame& frame, const CaptureStep& step) const {
  const bool newPage = step.pageDistance < 0 || step.pageDistance > settings_.threshold;
  if (frame.blurred) return CaptureDecision::kBlurred;
  if (step.steadyFrames < settings_.steadyFrames) return CaptureDecision::kMoving;
  if (!newPage) return CaptureDecision::kSamePage;
  return CaptureDecision::kCapture;
}

CaptureDecision CaptureDecider::byMotion(const CaptureFrame& frame, CaptureStep& step) {
  // Two profile buffers: the new frame's go into the one not holding the
  // previous frame's, so nothing is copied.
  MotionProfiles& now = profiles_[current_ ^ 1];
  const MotionProfiles& before = profiles_[current_];
  const bool haveGrey = frame.grey != nullptr && frame.width > 0 && frame.height > 0;
  if (haveGrey) {
    computeMotionProfiles(frame.grey, frame.stride, frame.width, frame.height, &now);
  } else {
    now.valid = false;
  }
  step.motion = compareMotionProfiles(before, now);
  step.texture = haveGrey ? centralTexture(frame.grey, frame.stride, frame.width, frame.height) : 0;
  current_ ^= 1;
  // Focus still changing: the central texture moved by more than 1/32 since
  // the previous frame (autofocus coming in or drifting off).
  const int64_t textureChange = static_cast<int64_t>(step.texture) - previousTexture_;
  const bool focusing = (textureChange < 0 ? -textureChange : textureChange) * 32 > previousTexture_;
  previousTexture_ = step.texture;

  const Motion& m = step.motion;
  if (m.measured) {
    mismatches_[mismatchNext_] = m.mismatch;
    mismatchNext_ = (mismatchNext_ + 1) % kMismatchHistory;
    if (mismatchHeld_ < kMismatchHistory) ++mismatchHeld_;
  }
  int32_t floor = kStillMismatchHigh;
  for (int32_t i = 0; i < mismatchHeld_; ++i) floor = mismatches_[i] < floor ? mismatches_[i] : floor;
  int32_t limit = 2 * floor;
  if (limit < kStillMismatchLow) limit = kStillMismatchLow;
  if (limit > kStillMismatchHigh) limit = kStillMismatchHigh;
  const bool still = m.measured && !m.offRange && m.mismatch <= limit && m.move16 <= kStillMove16;
  // A best shift at the end of the range is a turn only when it matches
  // worse than any still frame may: a shake past the range still matches
  // part of the page it moved.
  const bool turned = !m.measured || (m.offRange && m.mismatch > kStillMismatchHigh) || m.mismatch > kTurnMismatch;
  // Saturates, so an endless still scene cannot overflow the count.
  steady_ = still ? (steady_ < INT32_MAX ? steady_ + 1 : steady_) : 0;
  step.steadyFrames = steady_;
  if (turned) armed_ = true;
  const bool blank = step.texture < kBlankTexture;
  if (!armed_) return CaptureDecision::kSamePage;
  // The verdict can only be set aside for a still page with nothing to
  // judge; a defocused frame has little texture too, and says "blurred".
  if (frame.blurred && !(blank && still)) return CaptureDecision::kBlurred;
  // Without a previous frame to compare with, the page is not known to move.
  if (!m.measured) return CaptureDecision::kNotSettled;
  if (!still) return CaptureDecision::kMoving;
  if (steady_ < settings_.steadyFrames || focusing) return CaptureDecision::kNotSettled;
  armed_ = false;
  return CaptureDecision::kCapture;
}

CaptureStep CaptureDecider::next(const CaptureFrame& frame) {
  CaptureStep step{};
  if (settings_.rule == CaptureRule::kMotion) {
    // The motion rule takes no signatures: nothing to measure them against.
    step.distance = -1;
    step.pageDistance = -1;
    step.decision = byMotion(frame, step);
    return step;
  }
  step.distance = distanceFrom(previous_, frame);
  step.hasDistance = step.distance >= 0;
  step.pageDistance = distanceFrom(captured_, frame);
  const bool steady = step.hasDistance && step.distance <= settings_.threshold;
  steady_ = steady ? (steady_ < INT32_MAX ? steady_ + 1 : steady_) : 0;
  step.steadyFrames = steady_;
  step.decision = bySignature(frame, step);
  remember(previous_, frame);
  if (step.decision == CaptureDecision::kCapture) remember(captured_, frame);
  return step;
}

}  // namespace folvex
