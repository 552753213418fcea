#include "derived/downsample.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "derived/test_images.h"

namespace folvex {
namespace {

constexpr uint8_t kSentinel = 0xA5;

// Runs `routine` into a dense output with a few sentinel bytes behind it and
// returns the output bytes; fails the test if a sentinel changed.
template <typename Routine>
std::vector<uint8_t> run(Routine routine, const std::vector<uint8_t>& input, int32_t width, int32_t height,
                         int32_t factor, uint8_t fill = kSentinel) {
  const int32_t outW = downsampledSize(width, factor), outH = downsampledSize(height, factor);
  std::vector<uint8_t> out(static_cast<size_t>(outW) * outH + 8, fill);
  ByteImage view = denseByteImageView(out.data(), outW, outH);
  routine(view, input.data(), width, width, height, factor);
  for (size_t i = out.size() - 8; i < out.size(); ++i) EXPECT_EQ(out[i], fill) << "byte " << i << " beyond the output";
  out.resize(out.size() - 8);
  return out;
}

std::vector<uint8_t> plain(const std::vector<uint8_t>& input, int32_t width, int32_t height, int32_t factor) {
  return run(downsampleImagePlain, input, width, height, factor);
}

TEST(DownsampledSize, RoundsUpWithoutOverflow) {
  struct Case {
    int32_t size, factor, want;
  };
  const Case cases[] = {{0, 1, 0}, {0, 4, 0}, {1, 4, 1}, {4, 4, 1}, {5, 4, 2}, {1080, 4, 270}, {7, 1, 7},
                        {2147483647, 2, 1073741824}, {2147483647, 2147483647, 1}, {3, 2147483647, 1}};
  for (const Case& c : cases) EXPECT_EQ(downsampledSize(c.size, c.factor), c.want) << c.size << " / " << c.factor;
}

// Hand-worked results; each input is exactly width * height bytes, so a read
// past the image (the next row's start, or past the end) shows up as a wrong
// value or under ASan.
TEST(DownsampleImage, WorkedExamples) {
  struct Case {
    const char* name;
    int32_t width, height, factor;
    std::vector<uint8_t> input, want;
  };
  const std::vector<Case> cases = {
      {"factor 1 copies", 3, 2, 1, {9, 0, 255, 1, 128, 7}, {9, 0, 255, 1, 128, 7}},
      {"factor 2 truncates", 4, 2, 2, {0, 1, 2, 3, 4, 5, 6, 7}, {2, 4}},
      // Partial blocks average only the pixels inside the image: (50+100)/2,
      // (1+2)/2, (3+4)/2 and 5/1.
      {"partial column and row", 5, 3, 2, {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 1, 2, 3, 4, 5},
       {40, 60, 75, 1, 3, 5}},
      {"factor beyond the image", 3, 2, 8, {1, 2, 3, 4, 5, 6}, {3}},
      {"one column, partial rows", 1, 5, 2, {200, 101, 50, 51, 255}, {150, 50, 255}},
      {"empty", 0, 0, 4, {}, {}},
      {"no rows", 6, 0, 2, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(plain(c.input, c.width, c.height, c.factor), c.want);
    EXPECT_EQ(run(downsampleImage, c.input, c.width, c.height, c.factor), c.want);
  }
}

// A 4 x 4 block summing to 4079 gives 254 (no rounding up), and all-255
// input gives 255 at the largest usual frame: the sums do not wrap.
TEST(DownsampleImage, BlockSumBounds) {
  std::vector<uint8_t> almostWhite(32 * 4, 255);
  for (int32_t block = 0; block < 8; ++block) almostWhite[static_cast<size_t>(block) * 4 + 5] = 254;
  EXPECT_EQ(plain(almostWhite, 32, 4, 4), std::vector<uint8_t>(8, 254));
  EXPECT_EQ(run(downsampleImage, almostWhite, 32, 4, 4), std::vector<uint8_t>(8, 254));

  const std::vector<uint8_t> white(1920 * 1080, 255);
  for (int32_t factor : {2, 4, 16, 2000}) {
    SCOPED_TRACE(factor);
    const std::vector<uint8_t> out = run(downsampleImage, white, 1920, 1080, factor);
    EXPECT_EQ(out, std::vector<uint8_t>(out.size(), 255));
  }
}

// A VM that pins in place hands one buffer as both input and output: the
// result is still the downsampled image, the same on every processor.
TEST(DownsampleImage, InPlaceGivesTheSameImage) {
  const int32_t sizes[][2] = {{64, 16}, {65, 17}, {256, 32}, {37, 9}, {1920, 1080}};
  uint32_t seed = 99;
  for (const auto& size : sizes) {
    for (int32_t factor : {1, 2, 3, 4, 5}) {
      SCOPED_TRACE(std::to_string(size[0]) + "x" + std::to_string(size[1]) + " by " + std::to_string(factor));
      const std::vector<uint8_t> input = testing::noiseImage(size[0], size[1], seed++);
      const std::vector<uint8_t> expected = plain(input, size[0], size[1], factor);
      std::vector<uint8_t> buffer = input;
      const int32_t outW = downsampledSize(size[0], factor), outH = downsampledSize(size[1], factor);
      ByteImage view = denseByteImageView(buffer.data(), outW, outH);
      downsampleImage(view, buffer.data(), size[0], size[0], size[1], factor);
      buffer.resize(expected.size());
      EXPECT_EQ(buffer, expected);
    }
  }
}

}  // namespace
}  // namespace folvex
