// The motion cue on made-up pages: known shifts, exposure changes, another
// page, a blank page.
#include "capture/frame_motion.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "page_fixture.h"

namespace folvex {
namespace {

TEST(MotionCellSize, BringsTheLongerSideTo480CellsAtMost) {
  const struct {
    int32_t width, height, cell;
  } cases[] = {
      {384, 288, 1}, {480, 480, 1}, {481, 2, 2},    {2, 481, 2},     {640, 480, 2},
      {960, 540, 2}, {961, 540, 4}, {1280, 720, 4}, {1920, 1080, 4}, {3840, 2160, 8},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(motionCellSize(c.width, c.height), c.cell) << c.width << " x " << c.height;
  }
}

// The frame with every pixel repeated `scale` times across and down.
std::vector<uint8_t> enlarged(const std::vector<uint8_t>& frame, int32_t scale) {
  const int32_t w = kPageWidth * scale;
  std::vector<uint8_t> out(static_cast<size_t>(w) * kPageHeight * scale);
  for (int32_t y = 0; y < kPageHeight * scale; ++y) {
    for (int32_t x = 0; x < w; ++x) out[static_cast<size_t>(y) * w + x] = frame[static_cast<size_t>(y / scale) * kPageWidth + x / scale];
  }
  return out;
}

Motion motionBetween(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int32_t scale = 1) {
  const std::vector<uint8_t> big[2] = {scale == 1 ? a : enlarged(a, scale), scale == 1 ? b : enlarged(b, scale)};
  const int32_t w = kPageWidth * scale, h = kPageHeight * scale;
  MotionProfiles before, after;
  computeMotionProfiles(big[0].data(), w, w, h, &before);
  computeMotionProfiles(big[1].data(), w, w, h, &after);
  return compareMotionProfiles(before, after);
}

TEST(FrameMotion, MeasuresShiftsOfThePage) {
  const std::vector<uint8_t> still = pageFrame(1, 0, 0);
  const struct {
    int32_t dx, dy, scale;  // scale 4: a 1920 x 1440 frame, read in cells of 4
    int32_t move16;         // expected, within 4
  } cases[] = {
      {0, 0, 1, 0},  {1, 0, 1, 16}, {0, 1, 1, 16}, {-2, 0, 1, 32},
      {0, -3, 1, 48}, {2, 2, 1, 32}, {1, 0, 4, 64}, {0, 1, 4, 64}, {5, -4, 1, 80},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dx << ", " << c.dy << " by " << c.scale);
    const Motion m = motionBetween(still, pageFrame(1, c.dx, c.dy), c.scale);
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
    const Motion m = motionBetween(page, pageFrame(1, c.dx, c.dy));
    ASSERT_TRUE(m.measured);
    EXPECT_TRUE(m.offRange || m.mismatch > 600) << m.mismatch;
  }
}

TEST(FrameMotion, ExposureChangesAreNotMoves) {
  const std::vector<uint8_t> page = pageFrame(1, 0, 0);
  for (const auto& [gain, offset] : {std::pair{0.8, 20.0}, std::pair{1.2, -30.0}, std::pair{1.0, 25.0}}) {
    SCOPED_TRACE(testing::Message() << gain << ", " << offset);
    const Motion m = motionBetween(page, exposed(page, gain, offset));
    ASSERT_TRUE(m.measured);
    EXPECT_LE(m.move16, 4);
    EXPECT_LT(m.mismatch, 200);
  }
}

TEST(FrameMotion, NothingToCompare) {
  const std::vector<uint8_t> page = pageFrame(1, 0, 0);
  const std::vector<uint8_t> flat(page.size(), 128);
  EXPECT_FALSE(motionBetween(page, flat).measured);  // a flat window has no profile
  MotionProfiles tiny, big, other;
  const std::vector<uint8_t> small(20 * 20, 7);
  computeMotionProfiles(small.data(), 20, 20, 20, &tiny);
  computeMotionProfiles(page.data(), kPageWidth, kPageWidth, kPageHeight, &big);
  computeMotionProfiles(page.data(), kPageWidth, kPageWidth - 8, kPageHeight, &other);
  EXPECT_FALSE(compareMotionProfiles(tiny, tiny).measured);             // too small a window
  EXPECT_FALSE(compareMotionProfiles(big, MotionProfiles{}).measured);  // no previous frame
  EXPECT_FALSE(compareMotionProfiles(big, other).measured);             // another size
}

// The profiles by their definition, from plain sums of the pixels each band
// reads, on sizes of every cell size up to 8, cell counts whose halves are
// odd, rows longer than the frame, and all-255 frames (the largest sums):
// the word-at-a-time sums must give the same.
TEST(MotionProfiles, AreTheScaledBandSumDifferences) {
  const struct {
    int32_t width, height, padding;
  } sizes[] = {{384, 288, 0}, {64, 48, 0}, {97, 61, 3}, {130, 83, 0}, {479, 479, 5}, {48, 40, 0},  {640, 480, 0},
               {962, 546, 7}, {1280, 720, 0}, {1928, 1088, 4}, {3840, 2160, 0}, {21, 480, 0}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(testing::Message() << size.width << " x " << size.height << " + " << size.padding);
    const int32_t stride = size.width + size.padding;
    std::vector<uint8_t> frame(static_cast<size_t>(stride) * size.height);
    for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<uint8_t>(sceneHash(static_cast<int32_t>(i), 3, 5));
    for (const bool white : {false, true}) {
      if (white) frame.assign(frame.size(), 255);
      MotionProfiles p;
      computeMotionProfiles(frame.data(), stride, size.width, size.height, &p);
      const int32_t f = motionCellSize(size.width, size.height);
      const int32_t cols = size.width / f, rows = size.height / f;
      const int32_t cx0 = cols / 8, cy0 = rows / 8, hw = (cols - 2 * cx0) / 2, hh = (rows - 2 * cy0) / 2;
      ASSERT_EQ(p.valid, hw >= 2 && hh >= 2);
      if (!p.valid) continue;
      const auto at = [&](int32_t x, int32_t y) { return int32_t{frame[static_cast<size_t>(y) * stride + x]}; };
      // Column band: runs of two rows every 2 f^2 rows, per cell column.
      const auto columnSums = [&](int32_t band) {
        std::vector<int32_t> sums(2 * hw, 0);
        const int32_t y0 = (cy0 + band * hh) * f, spacing = 2 * f * f;
        for (int32_t start = (spacing - 2) / 2; start + 2 <= hh * f; start += spacing) {
          for (int32_t y = y0 + start; y < y0 + start + 2; ++y) {
            for (int32_t x = 0; x < 2 * hw * f; ++x) sums[x / f] += at(cx0 * f + x, y);
          }
        }
        return sums;
      };
      // Row band: even rows of each cell row, across two runs of 32 pixels.
      const auto rowSums = [&](int32_t half) {
        std::vector<int32_t> sums(2 * hh, 0);
        const int32_t width = hw * f, runs = width / 32 < 2 ? width / 32 : 2;
        const int32_t x0 = (cx0 + half * hw) * f;
        for (int32_t y = cy0 * f; y < (cy0 + 2 * hh) * f; ++y) {
          if ((y - cy0 * f) % f % 2 != 0) continue;
          if (runs == 0) {  // narrower than a run: the whole half
            for (int32_t x = x0; x < x0 + width; ++x) sums[(y - cy0 * f) / f] += at(x, y);
          }
          for (int32_t j = 0; j < runs; ++j) {
            const int32_t start = x0 + (2 * j + 1) * width / (2 * runs) - 16;
            for (int32_t x = start; x < start + 32; ++x) sums[(y - cy0 * f) / f] += at(x, y);
          }
        }
        return sums;
      };
      const auto scaled = [](const std::vector<int32_t>& sums, const int32_t* got, bool weighed) {
        const int32_t n = static_cast<int32_t>(sums.size()) - 1, r = kMotionRange;
        std::vector<int64_t> d(n);
        int64_t weight = 0;
        for (int32_t i = 0; i < n; ++i) d[i] = sums[i + 1] - sums[i];
        for (int32_t i = r; i < n - r; ++i) weight += d[i] < 0 ? -d[i] : d[i];
        ASSERT_EQ(weighed, n - 2 * r >= 8 && weight > 0);
        if (!weighed) return;
        for (int32_t i = 0; i < n; ++i) {
          const int64_t want = (d[i] < 0 ? -d[i] : d[i]) > 2 * weight ? (d[i] < 0 ? -2 : 2) * int64_t{kProfileScale}
                                                                     : (d[i] * ((int64_t{1} << 48) / weight)) >> 32;
          ASSERT_EQ(got[i], want) << i;
        }
      };
      ASSERT_EQ(p.columns, 2 * hw - 1);
      ASSERT_EQ(p.rows, 2 * hh - 1);
      scaled(columnSums(0), p.top, p.weighed[0]);
      scaled(columnSums(1), p.bottom, p.weighed[1]);
      scaled(rowSums(0), p.left, p.weighed[2]);
      scaled(rowSums(1), p.right, p.weighed[3]);
    }
  }
}

TEST(CentralTexture, TellsPrintFromBlankPaper) {
  const std::vector<uint8_t> printed = pageFrame(1, 0, 0);
  EXPECT_GT(centralTexture(printed.data(), kPageWidth, kPageWidth, kPageHeight), 20000);
  EXPECT_GT(centralTexture(enlarged(printed, 4).data(), 4 * kPageWidth, 4 * kPageWidth, 4 * kPageHeight), 20000);
  const std::vector<uint8_t> blank = blankPageFrame(0);
  EXPECT_LT(centralTexture(blank.data(), kPageWidth, kPageWidth, kPageHeight), 4000);
  // All-255 against all-0 stripes: the largest texture, without overflow.
  std::vector<uint8_t> stripes(kPageWidth * kPageHeight);
  for (size_t i = 0; i < stripes.size(); ++i) stripes[i] = (i / kPageWidth) % 4 < 2 ? 255 : 0;
  // The window is 256 x 256, read on 128 x 128 cells two apart: 127 rows of
  // steps of 255 down between them, none across.
  EXPECT_EQ(centralTexture(stripes.data(), kPageWidth, kPageWidth, kPageHeight), 127 * 255 * 1000 / 128);
  // Rows longer than the frame: the same frame in a wider buffer reads the same.
  const int32_t stride = kPageWidth + 12;
  std::vector<uint8_t> padded(static_cast<size_t>(stride) * kPageHeight, 0);
  for (int32_t y = 0; y < kPageHeight; ++y) {
    for (int32_t x = 0; x < kPageWidth; ++x) padded[static_cast<size_t>(y) * stride + x] = printed[static_cast<size_t>(y) * kPageWidth + x];
  }
  EXPECT_EQ(centralTexture(padded.data(), stride, kPageWidth, kPageHeight),
            centralTexture(printed.data(), kPageWidth, kPageWidth, kPageHeight));
}

}  // namespace
}  // namespace folvex
