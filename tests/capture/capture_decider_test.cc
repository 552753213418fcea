// The capture decision on measures and frames made for it; the bundled
// sample sequence through the tool is in tests/tools/scan_test.cc.
#include "capture/capture_decider.h"

#include <gtest/gtest.h>

#include <iterator>
#include <vector>

#include "page_fixture.h"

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
  CaptureDecider decider({CaptureRule::kSignature, 5, 2});
  for (size_t i = 0; i < std::size(frames); ++i) {
    SCOPED_TRACE(i);
    const Frame& f = frames[i];
    const std::vector<int32_t> s = signature(f.moved);
    const CaptureStep step = decider.next({f.blurred, s.data(), f.width, 48, nullptr, 0});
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
  CaptureDecider decider({CaptureRule::kSignature, 0, 0});
  const std::vector<int32_t> still = signature(0), moved = signature(1);
  EXPECT_EQ(decider.next({false, still.data(), 8, 8, nullptr, 0}).decision, CaptureDecision::kCapture);
  EXPECT_EQ(decider.next({false, still.data(), 8, 8, nullptr, 0}).decision, CaptureDecision::kSamePage);
  EXPECT_EQ(decider.next({false, moved.data(), 8, 8, nullptr, 0}).decision, CaptureDecision::kCapture);
}

TEST(MotionRule, TakesEachSettledPageOnceUntilThePageTurns) {
  enum Scene { kPage1, kPage2, kBlank, kPage1Darker };
  struct Frame {
    Scene scene;
    int32_t dx, dy;
    bool blurred;
    CaptureDecision decision;
    int32_t still;
  };
  const auto kMoving = CaptureDecision::kMoving, kNotSettled = CaptureDecision::kNotSettled,
             kBlurred = CaptureDecision::kBlurred, kCapture = CaptureDecision::kCapture,
             kSamePage = CaptureDecision::kSamePage;
  const Frame frames[] = {
      {kPage1, 0, 0, false, kNotSettled, 0},    // nothing to compare with: not known to move
      {kPage1, 0, 0, false, kNotSettled, 1},
      {kPage1, 1, 0, false, kNotSettled, 2},    // a pixel's drift is still
      {kPage1, 1, 0, true, kBlurred, 3},        // settled but blurred
      {kPage1, 1, 0, false, kCapture, 4},
      {kPage1Darker, 1, 0, false, kSamePage, 5},  // an exposure step is no new page
      {kPage1, 4, 2, false, kSamePage, 0},      // shake after the capture
      {kPage1, 1, 0, false, kSamePage, 0},
      {kPage2, 40, 0, false, kMoving, 0},       // the next page comes in: armed again
      {kPage2, 40, 0, false, kNotSettled, 1},
      {kPage2, 42, 0, false, kMoving, 0},       // two pixels: moving, the count starts again
      {kPage2, 42, 0, false, kNotSettled, 1},
      {kPage2, 42, 0, false, kNotSettled, 2},
      {kPage2, 42, 0, false, kCapture, 3},
      {kBlank, -40, 0, true, kBlurred, 0},      // a blank page moving in: the verdict stands
      {kBlank, -40, 0, true, kNotSettled, 1},   // still: nothing for the verdict to judge
      {kBlank, -40, 0, true, kNotSettled, 2},
      {kBlank, -40, 0, true, kCapture, 3},
  };
  const int32_t signature[kSignatureLength] = {};
  CaptureDecider decider(kDefaultCaptureSettings);
  for (size_t i = 0; i < std::size(frames); ++i) {
    SCOPED_TRACE(i + 1);
    const Frame& f = frames[i];
    const std::vector<uint8_t> image = f.scene == kPage1        ? pageFrame(1, f.dx, f.dy)
                                       : f.scene == kPage2      ? pageFrame(2, f.dx, f.dy)
                                       : f.scene == kBlank      ? blankPageFrame(f.dx)
                                                                : exposed(pageFrame(1, f.dx, f.dy), 0.7, -10);
    const CaptureStep step = decider.next({f.blurred, signature, kPageWidth, kPageHeight, image.data(), kPageWidth});
    EXPECT_STREQ(captureDecisionName(step.decision), captureDecisionName(f.decision));
    EXPECT_EQ(step.steadyFrames, f.still);
  }
  // Another frame size: nothing to compare, so a new page, not yet settled;
  // blurred, it says so.
  const std::vector<uint8_t> page = pageFrame(1, 0, 0);
  const CaptureStep resized = decider.next({false, signature, 400, 300, page.data(), 400});
  EXPECT_FALSE(resized.motion.measured);
  EXPECT_EQ(resized.decision, CaptureDecision::kNotSettled);
  const CaptureStep blurredResized = decider.next({true, signature, 380, 300, page.data(), 400});
  EXPECT_FALSE(blurredResized.motion.measured);
  EXPECT_EQ(blurredResized.decision, CaptureDecision::kBlurred);
}

}  // namespace
}  // namespace folvex
