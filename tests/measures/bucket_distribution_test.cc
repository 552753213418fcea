/*
 * Checks the step that cuts a centred crop of at most 480x480 out of an 8-bit frame, stores the
 * top four bits of each crop pixel in a plane and counts the 16 levels. Expected values come from
 * the frame itself, from literals or from the plain kernel set. Apart from the padded-row test,
 * the plane is read from one static workspace that keeps its contents between calls, so a test
 * must look at the plane before its next call overwrites it.
 */
#include "measures/bucket_distribution.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "measures/level_kernels.h"
#include "support/padded_plane.h"

namespace folvex {
namespace {

// The workspace these tests fill and read (one test at a time).
SceneWorkspace& workspace() {
  // Built on first use, so the initializer of quantizedPlane below can call this during static
  // initialization. A test must not assume that the plane starts out empty.
  static SceneWorkspace w;
  return w;
}
const uint8_t* const quantizedPlane = workspace().quantizedPlane;

// Pixel values that tell positions apart and cover every level.
std::vector<uint8_t> patternFrame(int32_t width, int32_t height, uint32_t seed = 1) {
  std::vector<uint8_t> frame(static_cast<size_t>(width) * height);
  uint32_t state = seed;
  for (uint8_t& p : frame) {
    state = state * 1664525u + 1013904223u;
    // The state wraps modulo 2^32; the top byte is used because the low bits of such a generator
    // repeat with short periods. Seed 1 first gives state 1015568748, so the first pixel is 60,
    // level 3.
    p = static_cast<uint8_t>(state >> 24);
  }
  return frame;
}

struct CropCase {
  int32_t width, height;
  int32_t left, top, cropW, cropH;
};

// Crop positions as the rule states them, plane and counts checked against
// the frame pixels they must come from.
TEST(BucketDistribution, CropPlaneAndCounts) {
  // A side longer than 480 is cut to 480 and half the surplus, rounded down, is skipped: 1280x720
  // gives left 400 and top 120, 490x485 gives 5 and 2. The two sides are independent, as 7x1000
  // shows.
  const CropCase cases[] = {
      {640, 480, 80, 0, 480, 480},  {1280, 720, 400, 120, 480, 480}, {490, 485, 5, 2, 480, 480},
      {481, 100, 0, 0, 480, 100},   {483, 7, 1, 0, 480, 7},          {320, 240, 0, 0, 320, 240},
      {479, 479, 0, 0, 479, 479},   {13, 3, 0, 0, 13, 3},            {1, 1, 0, 0, 1, 1},
      {7, 1000, 0, 260, 7, 480},
  };
  for (const CropCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    const SceneCrop crop = sceneCrop(c.width, c.height);
    EXPECT_EQ(crop.left, c.left);
    EXPECT_EQ(crop.top, c.top);
    EXPECT_EQ(crop.width, c.cropW);
    EXPECT_EQ(crop.height, c.cropH);

    const std::vector<uint8_t> frame = patternFrame(c.width, c.height);
    // The array starts uninitialized, so the routine must set the counts, not add to them.
    int32_t counts[16];
    computeBucketDistribution(workspace(), frame.data(), c.width, c.width, c.height, counts);
    int32_t want[16] = {};
    bool planeOk = true;
    for (int32_t y = 0; y < c.cropH; ++y) {
      for (int32_t x = 0; x < c.cropW; ++x) {
        const uint8_t level = frame[static_cast<size_t>(c.top + y) * c.width + c.left + x] >> 4;
        ++want[level];
        // Plane rows are packed at the crop's width, not at 480, so row y starts at y * cropW. One
        // flag collects mismatches instead of up to 230400 separate failures.
        planeOk = planeOk && quantizedPlane[y * c.cropW + x] == level;
      }
    }
    EXPECT_TRUE(planeOk);
    int64_t total = 0;
    for (int k = 0; k < 16; ++k) {
      EXPECT_EQ(counts[k], want[k]) << "count " << k;
      total += counts[k];
    }
    EXPECT_EQ(total, int64_t{c.cropW} * c.cropH);
  }
}

TEST(BucketDistribution, ExtentIsTheLastCropByte) {
  // The result is a length, one past the index of the last crop byte: 307120 for 640x480, 80 less
  // than the full frame. The first argument is the stride and affects just the row term; the crop
  // follows from the width.
  EXPECT_EQ(sceneCropExtent(640, 640, 480), 479 * 640 + 80 + 480);
  EXPECT_EQ(sceneCropExtent(700, 640, 480), 479 * 700 + 80 + 480);
  EXPECT_EQ(sceneCropExtent(320, 320, 240), 320 * 240);
  EXPECT_EQ(sceneCropExtent(1280, 1280, 720), (120 + 479) * 1280 + 400 + 480);
  EXPECT_EQ(sceneCropExtent(0, 0, 240), 0);
  EXPECT_EQ(sceneCropExtent(5, 5, 0), 0);
}

TEST(BucketDistribution, LevelBoundaries) {
  struct Case {
    uint8_t value;
    int level;
  };
  // Includes both sides of a boundary: 15 and 16, then 0x7F and 0x80, where a shift of a signed
  // byte would yield -8 instead of 8.
  const Case cases[] = {{0, 0}, {15, 0}, {16, 1}, {0x7F, 7}, {0x80, 8}, {0xC8, 12}, {255, 15}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.value));
    const std::vector<uint8_t> frame(640 * 480, c.value);
    int32_t counts[16];
    computeBucketDistribution(workspace(), frame.data(), 640, 640, 480, counts);
    for (int k = 0; k < 16; ++k) EXPECT_EQ(counts[k], k == c.level ? 230400 : 0) << k;
  }
}

TEST(BucketDistribution, BytesOutsideTheCropChangeNothing) {
  const int32_t width = 490, height = 485;  // crop at (5, 2)
  std::vector<uint8_t> frame = patternFrame(width, height, 7);
  int32_t first[16];
  computeBucketDistribution(workspace(), frame.data(), width, width, height, first);
  const std::vector<uint8_t> plane(quantizedPlane, quantizedPlane + 480 * 480);
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      // Inverting a byte turns level k into 15 - k, which cannot equal k, so an outside byte taken
      // for a pixel would show as a changed level.
      if (x < 5 || x >= 485 || y < 2 || y >= 482) frame[static_cast<size_t>(y) * width + x] ^= 0xFF;
    }
  }
  int32_t second[16];
  computeBucketDistribution(workspace(), frame.data(), width, width, height, second);
  EXPECT_EQ(0, std::memcmp(first, second, sizeof first));
  EXPECT_EQ(0, std::memcmp(plane.data(), quantizedPlane, plane.size()));
}

TEST(BucketDistribution, SmallerCropKeepsTheRestOfThePlane) {
  const std::vector<uint8_t> large(640 * 480, 0xA0);
  int32_t counts[16];
  computeBucketDistribution(workspace(), large.data(), 640, 640, 480, counts);
  const std::vector<uint8_t> small(320 * 240, 0x30);
  computeBucketDistribution(workspace(), small.data(), 320, 320, 240, counts);
  EXPECT_EQ(counts[3], 76800);
  for (int i = 0; i < 480 * 480; ++i) {
    // The 320x240 crop is packed into the first 76800 bytes as level 3; the rest must still hold
    // level 10 from the 640x480 call. FAIL returns at the first wrong byte.
    if (quantizedPlane[i] != (i < 76800 ? 3 : 10)) FAIL() << "plane byte " << i << " is " << int{quantizedPlane[i]};
  }
  // An empty crop leaves the plane alone and counts nothing.
  computeBucketDistribution(workspace(), small.data(), 0, 0, 240, counts);
  for (int k = 0; k < 16; ++k) EXPECT_EQ(counts[k], 0);
  EXPECT_EQ(quantizedPlane[0], 3);
}

// Whole routine, against the plain kernel, for the widths around the crop
// threshold and the vector widths.
TEST(BucketDistribution, RoutineMatchesPlainKernelOnManyWidths) {
  const int32_t widths[] = {13, 8, 7, 9, 16, 17, 479, 480, 481, 483, 640, 1000};
  for (int32_t width : widths) {
    SCOPED_TRACE(width);
    const int32_t height = 11;
    const std::vector<uint8_t> frame = patternFrame(width, height, 99);
    const SceneCrop crop = sceneCrop(width, height);
    std::vector<uint8_t> want(static_cast<size_t>(crop.width) * crop.height);
    int32_t wantCounts[16];
    // The plain kernel is handed the crop, while the routine must work it out from width and
    // height.
    plainLevelKernels().quantizeCount(frame.data(), width, crop.left, crop.top, crop.width, crop.height, want.data(),
                                      wantCounts);
    int32_t counts[16];
    computeBucketDistribution(workspace(), frame.data(), width, width, height, counts);
    EXPECT_EQ(0, std::memcmp(want.data(), quantizedPlane, want.size()));
    EXPECT_EQ(0, std::memcmp(wantCounts, counts, sizeof counts));
  }
}

// Padded rows (a sentinel in the padding): the dense frame's counts and
// plane, through the plain set and the active one.
TEST(BucketDistribution, PaddedRowsGiveTheDenseResult) {
  const int32_t sizes[][2] = {{13, 3}, {481, 100}, {640, 480}, {1000, 7}};
  const auto dense = std::make_unique<SceneWorkspace>(), padded = std::make_unique<SceneWorkspace>();
  for (const auto& size : sizes) {
    const int32_t width = size[0], height = size[1];
    const std::vector<uint8_t> frame = patternFrame(width, height, 5);
    const SceneCrop crop = sceneCrop(width, height);
    const size_t planeBytes = static_cast<size_t>(crop.width) * crop.height;
    int32_t want[16];
    computeBucketDistributionWith(plainLevelKernels(), *dense, frame.data(), width, width, height, want);
    for (int32_t pad : {3, 64}) {
      SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height) + ", padding " + std::to_string(pad));
      // The padding value 0xFF is level 15, so a padding byte read as a pixel would raise
      // counts[15]. The crop must follow the width, not the stride: 640 plus 64 bytes of padding
      // still crops at 80, not at (704 - 480) / 2 = 112.
      const std::vector<uint8_t> rows = testing::paddedRows(frame, width, height, width + pad, 0xFF);
      int32_t counts[16];
      computeBucketDistributionWith(plainLevelKernels(), *padded, rows.data(), width + pad, width, height, counts);
      EXPECT_EQ(0, std::memcmp(want, counts, sizeof counts));
      EXPECT_EQ(0, std::memcmp(dense->quantizedPlane, padded->quantizedPlane, planeBytes));
      computeBucketDistribution(*padded, rows.data(), width + pad, width, height, counts);
      EXPECT_EQ(0, std::memcmp(want, counts, sizeof counts));
      EXPECT_EQ(0, std::memcmp(dense->quantizedPlane, padded->quantizedPlane, planeBytes));
    }
  }
}

}  // namespace
}  // namespace folvex
