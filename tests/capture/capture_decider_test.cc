// The capture decision on measures made for it; the bundled sample
// sequence through the tool is in tests/tools/scan_test.cc.
#include "capture/capture_decider.h"

#include <gtest/gtest.h>

#include <iterator>
#include <vector>

namespace folvex {
namespace {

// A signature of 100 interior pixels with `moved` of them shifted from
// level 14 to level 13: its distance to signature(0) is exactly `moved`.
std::vector<int32_t> signature(int32_t moved) {
  std::vector<int32_t> s(kSignatureLength, 0);
  s[16 + 14] = 100 - moved;
  s[13] = moved;
  s[32] = 100;
  return s;
}

TEST(CaptureDecider, TakesASharpSteadyNewPageOnce) {
  struct Frame {
    bool blurred;
    int32_t moved;   // signature(moved)
    int32_t width;   // frame width (a size change breaks steadiness)
    bool hasDistance;
    int32_t distance;
    int32_t steady;
    int32_t pageDistance;
    CaptureDecision decision;
  };
  // Threshold 5, two steady frames; distances follow from the signatures.
  const Frame frames[] = {
      {true, 0, 64, false, 0, 0, -1, CaptureDecision::kBlurred},   // first frame: nothing to compare
      {false, 0, 64, true, 0, 1, -1, CaptureDecision::kMoving},    // one steady frame is not enough
      {false, 5, 64, true, 5, 2, -1, CaptureDecision::kCapture},   // exactly the threshold still counts
      {false, 5, 64, true, 0, 3, 0, CaptureDecision::kSamePage},   // already taken
      {false, 11, 64, true, 6, 0, 6, CaptureDecision::kMoving},    // one more than the threshold breaks it
      {false, 11, 64, true, 0, 1, 6, CaptureDecision::kMoving},
      {true, 11, 64, true, 0, 2, 6, CaptureDecision::kBlurred},    // steady but blurred
      {false, 11, 64, true, 0, 3, 6, CaptureDecision::kCapture},   // a new page: 6 from the last capture
      {false, 11, 96, false, 0, 0, -1, CaptureDecision::kMoving},  // new size: no comparison at all
      {false, 11, 96, true, 0, 1, -1, CaptureDecision::kMoving},
      {false, 11, 96, true, 0, 2, -1, CaptureDecision::kCapture},  // a page of another size is new
  };
  CaptureDecider decider({5, 2});
  for (size_t i = 0; i < std::size(frames); ++i) {
    SCOPED_TRACE(i);
    const Frame& f = frames[i];
    const std::vector<int32_t> s = signature(f.moved);
    const CaptureStep step = decider.next({f.blurred, s.data(), f.width, 48});
    EXPECT_EQ(step.hasDistance, f.hasDistance);
    if (f.hasDistance) {
      EXPECT_EQ(step.distance, f.distance);
    }
    EXPECT_EQ(step.steadyFrames, f.steady);
    EXPECT_EQ(step.pageDistance, f.pageDistance);
    EXPECT_STREQ(captureDecisionName(step.decision), captureDecisionName(f.decision));
  }
}

TEST(CaptureDecider, NoSteadyFramesNeededCapturesTheFirstSharpFrame) {
  CaptureDecider decider({0, 0});
  const std::vector<int32_t> still = signature(0), moved = signature(1);
  EXPECT_EQ(decider.next({false, still.data(), 8, 8}).decision, CaptureDecision::kCapture);
  EXPECT_EQ(decider.next({false, still.data(), 8, 8}).decision, CaptureDecision::kSamePage);
  EXPECT_EQ(decider.next({false, moved.data(), 8, 8}).decision, CaptureDecision::kCapture);
}

}  // namespace
}  // namespace folvex
