#include "measures/image_statistics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace folvex {
namespace {

struct Stats {
  float v[8];
};

Stats statisticsOf(const std::vector<uint8_t>& pixels, int32_t width, int32_t height) {
  Stats s{};
  computeImageStatistics(pixels.data(), width, width, height, s.v);
  return s;
}

void expectStats(const Stats& got, const std::vector<float>& want) {
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE("statistic " + std::to_string(i));
    if (std::isnan(want[i])) {
      EXPECT_TRUE(std::isnan(got.v[i])) << got.v[i];
    } else {
      EXPECT_EQ(got.v[i], want[i]);  // exact: the results are defined to the bit
    }
  }
}

struct SmallCase {
  const char* name;
  int32_t width, height;
  std::vector<uint8_t> pixels;
  std::vector<float> want;
};

TEST(ImageStatistics, SmallFrames) {
  const float nan = NAN;
  const std::vector<SmallCase> cases = {
      {"2x2", 2, 2, {10, 20, 30, 60}, {10, 30, 60, 18.708286f, 70, 70, 70, 0}},
      {"3x2", 3, 2, {10, 20, 40, 30, 60, 0}, {0, 26.666666f, 60, 19.720266f, 70, 85, 100, 15}},
      // The gradient minimum is the true one (510), not capped at 255.
      {"diagonal", 2, 2, {0, 255, 255, 0}, {0, 127.5f, 255, 127.5f, 510, 510, 510, 0}},
      // No gradient pixel: nothing to average.
      {"1x1", 1, 1, {77}, {77, 77, 77, 0, 510, nan, 0, nan}},
      {"one row", 3, 1, {1, 2, 3}, {1, 2, 3, std::sqrt(2.0f / 3.0f), 510, nan, 0, nan}},
      {"one column", 1, 3, {1, 2, 3}, {1, 2, 3, std::sqrt(2.0f / 3.0f), 510, nan, 0, nan}},
      // Bytes are unsigned: 0xC8 is 200.
      {"high byte", 1, 1, {0xC8}, {200, 200, 200, 0, 510, nan, 0, nan}},
  };
  for (const SmallCase& c : cases) {
    SCOPED_TRACE(c.name);
    expectStats(statisticsOf(c.pixels, c.width, c.height), c.want);
  }
}

TEST(ImageStatistics, BytesBeyondTheFrameAreNotRead) {
  std::vector<uint8_t> a = {10, 20, 30, 60, 0, 0, 0};
  std::vector<uint8_t> b = {10, 20, 30, 60, 255, 1, 99};
  const Stats sa = statisticsOf(a, 2, 2);
  const Stats sb = statisticsOf(b, 2, 2);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(sa.v[i], sb.v[i]) << i;
}

TEST(ImageStatistics, ConstantFrames) {
  {
    const std::vector<uint8_t> frame(640 * 480, 93);
    expectStats(statisticsOf(frame, 640, 480), {93, 93, 93, 0, 0, 0, 0, 0});
  }
  // Sums beyond 2^24 round in float: the mean is off by one ulp, and the
  // variance of a constant frame can come out negative; it is clamped to 0.
  {
    const std::vector<uint8_t> frame(1001 * 999, 17);
    const Stats s = statisticsOf(frame, 1001, 999);
    EXPECT_EQ(s.v[1], 17.000002f);
    EXPECT_EQ(s.v[3], 0.0f);
  }
  {
    const std::vector<uint8_t> frame(1001 * 999, 19);
    const Stats s = statisticsOf(frame, 1001, 999);
    EXPECT_EQ(s.v[1], 18.999998f);
    EXPECT_EQ(s.v[3], 0.008000004f);
  }
}

// Beyond 8,421,504 white pixels a 32-bit sum would wrap; ours does not.
TEST(ImageStatistics, FramesBeyondThe32BitSums) {
  const int32_t width = 3000, height = 3000;
  std::vector<uint8_t> frame(static_cast<size_t>(width) * height, 255);
  // A vertical stripe pattern of 0 / 255 gives gradients of 255 everywhere.
  const Stats white = statisticsOf(frame, width, height);
  EXPECT_NEAR(white.v[1], 255.0f, 1e-3f);
  EXPECT_NEAR(white.v[3], 0.0f, 0.5f);
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) frame[static_cast<size_t>(y) * width + x] = (x & 1) ? 255 : 0;
  }
  const Stats stripes = statisticsOf(frame, width, height);
  EXPECT_NEAR(stripes.v[1], 127.5f, 1e-3f);
  EXPECT_NEAR(stripes.v[3], 127.5f, 1e-2f);
  EXPECT_EQ(stripes.v[4], 255.0f);
  EXPECT_NEAR(stripes.v[5], 255.0f, 1e-3f);
  EXPECT_EQ(stripes.v[6], 255.0f);
}

TEST(ImageStatistics, EmptyFrameHasNothingToAverage) {
  const std::vector<uint8_t> none;
  const float nan = NAN;
  expectStats(statisticsOf(none, 0, 0), {255, nan, 0, nan, 510, nan, 0, nan});
  expectStats(statisticsOf(none, 0, 7), {255, nan, 0, nan, 510, nan, 0, nan});
}

}  // namespace
}  // namespace folvex
