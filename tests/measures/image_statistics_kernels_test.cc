// Every statistics kernel set this machine runs against the plain set: the
// exact integer sums, on frames that end at an inaccessible page.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "measures/image_statistics_kernels.h"
#include "measures/measure_frames.h"
#include "support/guarded_bytes.h"
#include "support/kernel_sets.h"
#include "support/padded_plane.h"

namespace folvex {

// Found by argument lookup, for the comparisons below.
static bool operator==(const StatisticSums& a, const StatisticSums& b) {
  return a.minimum == b.minimum && a.maximum == b.maximum && a.sum == b.sum && a.sumOfSquares == b.sumOfSquares;
}
static std::ostream& operator<<(std::ostream& os, const StatisticSums& s) {
  return os << "{" << s.minimum << ", " << s.maximum << ", " << s.sum << ", " << s.sumOfSquares << "}";
}

namespace {

using testing::Fill;
using testing::frameOf;
using testing::GuardedBytes;

const auto kSets = testing::vectorKernelSets<StatisticsKernels>(FOLVEX_NEON_SET(neonStatisticsKernels),
                                                                FOLVEX_X86_SET(sse2StatisticsKernels),
                                                                FOLVEX_X86_SET(avx2StatisticsKernels));

struct Sums {
  StatisticSums intensity{255, 0, 0, 0};
  StatisticSums gradient{510, 0, 0, 0};
};

// The sums of a dense frame, given with rows `pad` bytes longer than the
// frame's (the padding a sentinel that would change the sums if read).
Sums sumsOf(const StatisticsKernels& kernels, const std::vector<uint8_t>& frame, int32_t width, int32_t height,
            int32_t pad = 0) {
  const std::vector<uint8_t> rows = testing::paddedRows(frame, width, height, width + pad, 0xC3);
  GuardedBytes guarded(rows.data(), rows.size());
  EXPECT_TRUE(guarded.ok());
  Sums s;
  kernels.frameSums(guarded.data(), width + pad, width, height, &s.intensity, &s.gradient);
  return s;
}

// The plain set's dense sums against `kernels` on rows of each padding.
void expectSameSums(const StatisticsKernels& kernels, const std::vector<uint8_t>& frame, int32_t width,
                    int32_t height, std::initializer_list<int32_t> pads) {
  const Sums plain = sumsOf(plainStatisticsKernels(), frame, width, height);
  for (int32_t pad : pads) {
    SCOPED_TRACE("padding " + std::to_string(pad));
    const Sums got = sumsOf(kernels, frame, width, height, pad);
    EXPECT_EQ(got.intensity, plain.intensity);
    EXPECT_EQ(got.gradient, plain.gradient);
  }
}

class StatisticsKernelParity : public testing::KernelSetTest<StatisticsKernels> {
 protected:
  void expectSameSums(const std::vector<uint8_t>& frame, int32_t width, int32_t height) const {
    folvex::expectSameSums(table(), frame, width, height, {0});
  }
};

// Minimum sizes, vector multiples and their +1/+2 tails for 16- and 32-byte
// vectors (the gradient's vectors start at column 1), on every fill.
TEST_P(StatisticsKernelParity, MatchPlainOnManySizes) {
  const int32_t widths[] = {1, 2, 3, 15, 16, 17, 18, 19, 31, 32, 33, 34, 35, 47, 63, 64, 65, 66, 97, 640, 1921};
  const int32_t heights[] = {1, 2, 3, 7};
  const Fill fills[] = {Fill::kNoise, Fill::kWhite, Fill::kBlack, Fill::kChecker, Fill::kBlocks};
  for (Fill fill : fills) {
    for (int32_t w : widths) {
      for (int32_t h : heights) {
        SCOPED_TRACE(std::string(testing::fillName(fill)) + " " + std::to_string(w) + "x" + std::to_string(h));
        folvex::expectSameSums(table(), frameOf(fill, w, h, static_cast<uint32_t>(w * 7 + h)), w, h, {0, 3, 32});
      }
    }
  }
}

// The kernels stop tracking the gradient minimum once a lane has reached 0.
// A 0/255 checkerboard (every gradient 510) with one dented pixel far into
// the frame: a dent to the neighbours' value makes the first 0 appear late;
// a dent to 128 makes the smallest gradient (254, at the dent) appear late,
// with no 0 anywhere.
TEST_P(StatisticsKernelParity, GradientMinimumFoundLate) {
  struct Case {
    int32_t width, height, dentX, dentY;
    uint8_t dentValue;  // 255 on a 0 square: its left and upper neighbours are 255
  };
  const Case cases[] = {{1921, 40, 1500, 30, 255}, {1921, 40, 1500, 30, 128}, {97, 7, 70, 6, 255},
                        {97, 7, 70, 6, 128},       {200, 300, 2, 290, 128},    {1920, 20, 1919, 19, 128}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " dent " + std::to_string(c.dentValue));
    std::vector<uint8_t> frame = frameOf(Fill::kChecker, c.width, c.height, 1);
    uint8_t& dent = frame[static_cast<size_t>(c.dentY) * c.width + c.dentX];
    ASSERT_EQ(dent, 0);  // the cases dent a 0 square
    dent = c.dentValue;
    expectSameSums(frame, c.width, c.height);
    EXPECT_EQ(sumsOf(plainStatisticsKernels(), frame, c.width, c.height).gradient.minimum,
              c.dentValue == 255 ? 0 : 254);
  }
}

// The kernels also stop tracking the pixel extremes once they hold 0 and
// 255: mid-grey frames with the one extreme early and the other far in, or
// both in the last row.
TEST_P(StatisticsKernelParity, PixelExtremesFoundLate) {
  struct Case {
    int32_t width, height;
    int32_t earlyX, earlyY, lateX, lateY;
    uint8_t early, late;
  };
  const Case cases[] = {{1921, 40, 3, 1, 1700, 35, 0, 255},   {1921, 40, 3, 1, 1700, 35, 255, 0},
                        {97, 9, 50, 0, 96, 8, 255, 0},        {640, 6, 639, 5, 0, 5, 0, 255},
                        {33, 300, 0, 200, 32, 299, 255, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " early " + std::to_string(c.early));
    std::vector<uint8_t> frame = frameOf(Fill::kNoise, c.width, c.height, 9);
    for (uint8_t& p : frame) p = static_cast<uint8_t>(64 + p / 2);
    frame[static_cast<size_t>(c.earlyY) * c.width + c.earlyX] = c.early;
    frame[static_cast<size_t>(c.lateY) * c.width + c.lateX] = c.late;
    expectSameSums(frame, c.width, c.height);
  }
}

// Past every lane-widening interval: all-white intensities and gradients of
// 510 everywhere (a 0/255 checkerboard) on large frames, and the frame size
// the library is used at.
TEST_P(StatisticsKernelParity, AccumulatorsAtTheirBounds) {
  struct Case {
    Fill fill;
    int32_t width, height;
  };
  const Case cases[] = {{Fill::kWhite, 4100, 1100},
                        {Fill::kChecker, 4100, 1100},
                        {Fill::kChecker, 1920, 1080},
                        {Fill::kNoise, 1920, 1080},
                        {Fill::kWhite, 17, 70000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(testing::fillName(c.fill)) + " " + std::to_string(c.width) + "x" +
                 std::to_string(c.height));
    expectSameSums(frameOf(c.fill, c.width, c.height, 3), c.width, c.height);
  }
}

// The plain set's walk over padded rows, on every processor.
TEST(StatisticsStrides, PlainSetOnPaddedRowsGivesItsDenseSums) {
  for (int32_t w : {1, 2, 17, 33, 640}) {
    for (int32_t h : {1, 2, 7}) {
      SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
      expectSameSums(plainStatisticsKernels(), frameOf(Fill::kNoise, w, h, static_cast<uint32_t>(w + h)), w, h,
                     {3, 32});
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Sets, StatisticsKernelParity, ::testing::ValuesIn(kSets), testing::KernelSetName());

}  // namespace
}  // namespace folvex
