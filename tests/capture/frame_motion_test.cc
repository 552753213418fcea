// The motion cue on made-up pages: known shifts, exposure changes, another
// page, a blank page.
#include "capture/frame_motion.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "page_fixture.h"

namespace folvex {
namespace {

TEST(MotionDownsampleFactor, BringsTheLongerSideTo480AtMost) {
  const struct {
    int32_t width, height, factor;
  } cases[] = {
      {384, 288, 1}, {480, 480, 1}, {481, 2, 2},    {2, 481, 2},     {640, 480, 2},
      {960, 540, 2}, {961, 540, 4}, {1280, 720, 4}, {1920, 1080, 4}, {3840, 2160, 8},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(motionDownsampleFactor(c.width, c.height), c.factor) << c.width << " x " << c.height;
  }
}

Motion motionBetween(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int32_t factor) {
  MotionProfiles before, after;
  computeMotionProfiles(a.data(), kPageWidth, kPageHeight, &before);
  computeMotionProfiles(b.data(), kPageWidth, kPageHeight, &after);
  return compareMotionProfiles(before, after, factor);
}

TEST(FrameMotion, MeasuresShiftsOfThePage) {
  const std::vector<uint8_t> still = pageFrame(1, 0, 0);
  const struct {
    int32_t dx, dy, factor;
    int32_t move16;  // expected, within 4
  } cases[] = {
      {0, 0, 1, 0},  {1, 0, 1, 16}, {0, 1, 1, 16}, {-2, 0, 1, 32},
      {0, -3, 1, 48}, {2, 2, 1, 32}, {1, 0, 4, 64}, {5, -4, 1, 80},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dx << ", " << c.dy << " by " << c.factor);
    const Motion m = motionBetween(still, pageFrame(1, c.dx, c.dy), c.factor);
    ASSERT_TRUE(m.measured);
    EXPECT_FALSE(m.offRange);
    EXPECT_NEAR(m.move16, c.move16, 4);
    EXPECT_LT(m.mismatch, 300);
  }
}

TEST(FrameMotion, AJumpPastTheRangeIsNotAMatch) {
  // What a page turn looks like to the cue: the best shift at the end of the
  // range, or one that leaves most of the profiles unmatched. (A page of the
  // same layout put down in the same place matches its rows: the rule knows
  // a new page by the turn, not by its looks.)
  const std::vector<uint8_t> page = pageFrame(1, 0, 0);
  const struct {
    int32_t dx, dy;
  } cases[] = {{12, 0}, {20, 0}, {40, 0}, {0, -20}, {-30, 25}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dx << ", " << c.dy);
    const Motion m = motionBetween(page, pageFrame(1, c.dx, c.dy), 1);
    ASSERT_TRUE(m.measured);
    EXPECT_TRUE(m.offRange || m.mismatch > 600) << m.mismatch;
  }
}

TEST(FrameMotion, ExposureChangesAreNotMoves) {
  const std::vector<uint8_t> page = pageFrame(1, 0, 0);
  for (const auto& [gain, offset] : {std::pair{0.8, 20.0}, std::pair{1.2, -30.0}, std::pair{1.0, 25.0}}) {
    SCOPED_TRACE(testing::Message() << gain << ", " << offset);
    const Motion m = motionBetween(page, exposed(page, gain, offset), 1);
    ASSERT_TRUE(m.measured);
    EXPECT_LE(m.move16, 4);
    EXPECT_LT(m.mismatch, 200);
  }
}

TEST(FrameMotion, NothingToCompare) {
  const std::vector<uint8_t> page = pageFrame(1, 0, 0);
  const std::vector<uint8_t> flat(page.size(), 128);
  EXPECT_FALSE(motionBetween(page, flat, 1).measured);  // a flat window has no profile
  MotionProfiles tiny, big;
  const std::vector<uint8_t> small(20 * 20, 7);
  computeMotionProfiles(small.data(), 20, 20, &tiny);
  computeMotionProfiles(page.data(), kPageWidth, kPageHeight, &big);
  EXPECT_FALSE(compareMotionProfiles(tiny, tiny, 1).measured);  // too small a window
  EXPECT_FALSE(compareMotionProfiles(big, MotionProfiles{}, 1).measured);  // no previous frame
}

// The projections by their definition, sums of the window's bands and their
// differences, on sizes whose halves end inside a word and whose window
// leaves a tail: the word-at-a-time sums must give the same.
TEST(MotionProfiles, AreTheBandSumsDifferences) {
  const struct {
    int32_t width, height;
  } sizes[] = {{480, 360}, {320, 180}, {97, 61}, {130, 83}, {479, 479}, {48, 40}, {21, 480}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(testing::Message() << size.width << " x " << size.height);
    std::vector<uint8_t> small(static_cast<size_t>(size.width) * size.height);
    for (size_t i = 0; i < small.size(); ++i) small[i] = static_cast<uint8_t>(sceneHash(static_cast<int32_t>(i), 3, 5));
    // All 255 too: the largest sums.
    for (const bool white : {false, true}) {
      if (white) small.assign(small.size(), 255);
      MotionProfiles p;
      computeMotionProfiles(small.data(), size.width, size.height, &p);
      const int32_t x0 = size.width / 8, y0 = size.height / 8;
      const int32_t hw = (size.width - 2 * x0) / 2, hh = (size.height - 2 * y0) / 2;
      ASSERT_EQ(p.valid, hw >= 2 && hh >= 2);
      if (!p.valid) continue;
      const auto at = [&](int32_t x, int32_t y) { return int32_t{small[static_cast<size_t>(y0 + y) * size.width + x0 + x]}; };
      const auto columnSum = [&](int32_t x, int32_t band) {
        int32_t sum = 0;
        for (int32_t y = band * hh; y < (band + 1) * hh; ++y) sum += at(x, y);
        return sum;
      };
      const auto rowSum = [&](int32_t y, int32_t half) {
        int32_t sum = 0;
        for (int32_t x = half * hw; x < (half + 1) * hw; ++x) sum += at(x, y);
        return sum;
      };
      ASSERT_EQ(p.columns, 2 * hw - 1);
      ASSERT_EQ(p.rows, 2 * hh - 1);
      for (int32_t x = 0; x < p.columns; ++x) {
        ASSERT_EQ(p.top[x], columnSum(x + 1, 0) - columnSum(x, 0)) << x;
        ASSERT_EQ(p.bottom[x], columnSum(x + 1, 1) - columnSum(x, 1)) << x;
      }
      for (int32_t y = 0; y < p.rows; ++y) {
        ASSERT_EQ(p.left[y], rowSum(y + 1, 0) - rowSum(y, 0)) << y;
        ASSERT_EQ(p.right[y], rowSum(y + 1, 1) - rowSum(y, 1)) << y;
      }
    }
  }
}

TEST(CentralTexture, TellsPrintFromBlankPaper) {
  const std::vector<uint8_t> printed = pageFrame(1, 0, 0);
  EXPECT_GT(centralTexture(printed.data(), kPageWidth, kPageHeight, 1), 20000);
  const std::vector<uint8_t> blank = blankPageFrame(0);
  EXPECT_LT(centralTexture(blank.data(), kPageWidth, kPageHeight, 1), 4000);
  // All-255 against all-0 stripes: the largest texture, without overflow.
  std::vector<uint8_t> stripes(kPageWidth * kPageHeight);
  for (size_t i = 0; i < stripes.size(); ++i) stripes[i] = (i / kPageWidth) % 4 < 2 ? 255 : 0;
  // The window is 256 x 256: 254 rows of vertical steps of 255, none across.
  EXPECT_EQ(centralTexture(stripes.data(), kPageWidth, kPageHeight, 1), 254 * 255 * 1000 / 256);
}

}  // namespace
}  // namespace folvex
