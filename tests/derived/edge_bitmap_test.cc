#include "derived/edge_bitmap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "derived/test_images.h"

namespace folvex {
namespace {

using Routine = void (*)(const uint8_t*, int32_t, uint8_t*, int32_t, int32_t, int32_t);

struct Path {
  const char* name;
  Routine routine;
};
const Path kPaths[] = {{"plain", computeEdgeBitmapPlain}, {"dispatched", computeEdgeBitmap}};

// The output starts as `fill` and is exactly width * height bytes.
std::vector<uint8_t> edges(Routine routine, const std::vector<uint8_t>& input, int32_t width, int32_t height,
                           uint8_t fill) {
  std::vector<uint8_t> out(input.size(), fill);
  routine(input.data(), width, out.data(), width, width, height);
  return out;
}

TEST(EdgeBitmap, WorkedExamples) {
  constexpr uint8_t s = 77;  // the border keeps the output's previous bytes
  struct Case {
    const char* name;
    int32_t width, height;
    std::vector<uint8_t> input, want;
  };
  const std::vector<Case> cases = {
      // e = 10, 5, 100; m = 100 stretches them to 102, 51, 255.
      {"5x3", 5, 3, {0, 20, 0, 0, 0, 0, 0, 0, 0, 200, 0, 0, 0, 0, 0}, {s, s, s, s, s, s, 102, 51, 255, s, s, s, s, s, s}},
      {"right column", 3, 3, {0, 0, 100, 0, 0, 100, 0, 0, 100}, {s, s, s, s, 255, s, s, s, s}},
      {"constant", 4, 4, std::vector<uint8_t>(16, 180), {s, s, s, s, s, 0, 0, s, s, 0, 0, s, s, s, s, s}},
      {"width 1", 1, 4, {1, 200, 3, 90}, {s, s, s, s}},
      {"width 2", 2, 3, {0, 255, 255, 0, 9, 9}, {s, s, s, s, s, s}},
      {"height 2", 4, 2, {0, 255, 0, 255, 255, 0, 255, 0}, {s, s, s, s, s, s, s, s}},
      {"height 1", 3, 1, {0, 255, 0}, {s, s, s}},
      {"empty", 0, 0, {}, {}},
  };
  for (const Path& path : kPaths) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(path.name) + " " + c.name);
      EXPECT_EQ(edges(path.routine, c.input, c.width, c.height, s), c.want);
    }
  }
}

// With one interior pixel the whole result hangs on its strength, which
// does not depend on the centre pixel.
TEST(EdgeBitmap, CentrePixelTakesNoPart) {
  std::vector<uint8_t> input = {10, 200, 30, 90, 0, 60, 250, 5, 130};
  const std::vector<uint8_t> want = edges(computeEdgeBitmapPlain, input, 3, 3, 0);
  EXPECT_NE(want[4], 0);
  for (const Path& path : kPaths) {
    for (int centre : {0, 1, 128, 255}) {
      SCOPED_TRACE(std::string(path.name) + " centre " + std::to_string(centre));
      input[4] = static_cast<uint8_t>(centre);
      EXPECT_EQ(edges(path.routine, input, 3, 3, 0), want);
    }
  }
}

// One buffer as both input and output (a VM that pins in place): every path
// gives the plain loops' in-place bytes, so the result does not depend on
// the processor.
TEST(EdgeBitmap, InPlaceFollowsThePlainLoops) {
  const int32_t sizes[][2] = {{18, 9}, {40, 6}, {64, 8}, {641, 33}};
  uint32_t seed = 7;
  for (const auto& size : sizes) {
    SCOPED_TRACE(std::to_string(size[0]) + "x" + std::to_string(size[1]));
    const std::vector<uint8_t> input = testing::noiseImage(size[0], size[1], seed++);
    std::vector<uint8_t> expected = input, actual = input;
    computeEdgeBitmapPlain(expected.data(), size[0], expected.data(), size[0], size[0], size[1]);
    computeEdgeBitmap(actual.data(), size[0], actual.data(), size[0], size[0], size[1]);
    EXPECT_EQ(actual, expected);
  }
}

// Strongest possible responses: |Gx| = 1020 gives e = 255 and m = 255.
TEST(EdgeBitmap, FullContrast) {
  const int32_t width = 40, height = 6;
  std::vector<uint8_t> input(width * height, 0);
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 20; x < width; ++x) input[static_cast<size_t>(y) * width + x] = 255;
  }
  for (const Path& path : kPaths) {
    SCOPED_TRACE(path.name);
    const std::vector<uint8_t> out = edges(path.routine, input, width, height, 1);
    for (int32_t y = 1; y < height - 1; ++y) {
      for (int32_t x = 1; x < width - 1; ++x) {
        const uint8_t want = (x == 19 || x == 20) ? 255 : 0;
        EXPECT_EQ(out[static_cast<size_t>(y) * width + x], want) << x << "," << y;
      }
    }
  }
}

}  // namespace
}  // namespace folvex
