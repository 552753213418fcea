// Every downsampling kernel set against the plain one: the row kernels on
// every short row, the vector widths and their overlapping last steps, and
// whole images through downsampleImageWith, partial blocks included.
// Inputs end right before an inaccessible page (so an over-read faults on
// every target); outputs carry sentinels behind the written bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "derived/downsample_kernels.h"
#include "derived/test_images.h"
#include "support/guarded_bytes.h"
#include "support/kernel_sets.h"
#include "support/padded_plane.h"

namespace folvex {
namespace {

// The plain set too: its rows are checked against the plain loop.
std::vector<testing::KernelSet<DownsampleKernels>> allSets() {
  return testing::withPlainSet(plainDownsampleKernels(),
                               testing::vectorKernelSets<DownsampleKernels>(FOLVEX_NEON_SET(neonDownsampleKernels),
                                                                            FOLVEX_X86_SET(sse2DownsampleKernels),
                                                                            FOLVEX_X86_SET(avx2DownsampleKernels)));
}

class DownsampleKernelParity : public testing::KernelSetTest<DownsampleKernels> {};

using Row = void (*)(const uint8_t*, ptrdiff_t, uint8_t*, int32_t, ptrdiff_t);

// One row kernel's outputs over `count` blocks of `input` (factor rows of
// factor * count bytes, before an inaccessible page), into a row with four
// sentinel bytes behind it.
std::vector<uint8_t> rowOutputs(Row row, const std::vector<uint8_t>& input, int32_t factor, int32_t count) {
  std::vector<uint8_t> out(static_cast<size_t>(count) + 4, 0xA5);
  const testing::GuardedBytes guarded(input);
  row(guarded.data(), factor * count, out.data(), count, 0);
  for (int32_t i = count; i < count + 4; ++i) EXPECT_EQ(out[i], 0xA5) << "wrote past the row at " << i;
  out.resize(count);
  return out;
}

TEST_P(DownsampleKernelParity, RowsMatchThePlainLoop) {
  std::vector<int32_t> counts = {160, 320, 480, 960};
  for (int32_t n = 0; n <= 100; ++n) counts.push_back(n);
  for (int32_t factor : {2, 4}) {
    const Row row = factor == 2 ? table().rowBy2 : table().rowBy4;
    uint32_t seed = 1;
    for (int32_t count : counts) {
      SCOPED_TRACE("by " + std::to_string(factor) + ", " + std::to_string(count) + " outputs");
      const int32_t width = factor * count;
      const std::vector<uint8_t> input = testing::noiseImage(width, factor, seed++);
      std::vector<uint8_t> want(count);
      downsampleImagePlain(denseByteImageView(want.data(), count, 1), input.data(), width, width, factor, factor);
      EXPECT_EQ(rowOutputs(row, input, factor, count), want);
    }
    // All-255 blocks and blocks one short of it: the 16-bit sums, the
    // narrowing and the truncation (4079 / 16 = 254).
    for (uint8_t corner : {255, 254}) {
      std::vector<uint8_t> input(static_cast<size_t>(factor) * factor * 50, 255);
      for (int32_t i = 0; i < 50; ++i) input[static_cast<size_t>(factor) * i] = corner;
      const uint8_t want = corner == 255 ? 255 : 254;
      EXPECT_EQ(rowOutputs(row, input, factor, 50), std::vector<uint8_t>(50, want)) << "by " << factor;
    }
  }
}

TEST_P(DownsampleKernelParity, ImagesMatchThePlainLoop) {
  const int32_t sizes[][2] = {{1, 1},   {3, 5},    {16, 16},  {32, 16},  {48, 16},  {32, 12},  {20, 16},
                              {33, 16}, {35, 17},  {31, 15},  {63, 15},  {61, 13},  {127, 30}, {64, 64},
                              {129, 33}, {36, 4},  {100, 7},  {641, 479}, {1280, 720}, {1920, 1080}};
  uint32_t seed = 1;
  for (const auto& size : sizes) {
    for (int32_t factor : {1, 2, 3, 4, 5}) {
      const int32_t w = size[0], h = size[1];
      SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h) + " by " + std::to_string(factor));
      const std::vector<uint8_t> input = testing::noiseImage(w, h, seed++);
      const int32_t outW = downsampledSize(w, factor), outH = downsampledSize(h, factor);
      const size_t pixels = static_cast<size_t>(outW) * outH;
      std::vector<uint8_t> want(pixels + 8, 0x5A), got(pixels + 8, 0xA5);
      const testing::GuardedBytes guarded(input);
      downsampleImagePlain(denseByteImageView(want.data(), outW, outH), input.data(), w, w, h, factor);
      downsampleImageWith(table(), denseByteImageView(got.data(), outW, outH), guarded.data(), w, w, h, factor);
      for (size_t i = pixels; i < pixels + 8; ++i) ASSERT_EQ(got[i], 0xA5) << "wrote past the output at " << i;
      got.resize(pixels);
      want.resize(pixels);
      EXPECT_EQ(got, want);
    }
  }
  const testing::GuardedBytes white(std::vector<uint8_t>(1920 * 1080, 255));
  for (int32_t factor : {2, 4}) {
    std::vector<uint8_t> out(static_cast<size_t>(1920 / factor) * (1080 / factor));
    downsampleImageWith(table(), denseByteImageView(out.data(), 1920 / factor, 1080 / factor), white.data(), 1920, 1920,
                        1080, factor);
    EXPECT_EQ(out, std::vector<uint8_t>(out.size(), 255)) << "by " << factor;
  }
}

// Padded input and output rows (paddings of their own, sentinels in them):
// the plain loop's dense bytes, with the padding untouched, partial blocks
// and the plain loop's factors included.
TEST_P(DownsampleKernelParity, PaddedImagesMatchTheDenseOnes) {
  const int32_t sizes[][2] = {{1, 1}, {16, 16}, {35, 17}, {63, 15}, {129, 33}, {641, 47}};
  uint32_t seed = 1;
  for (const auto& size : sizes) {
    for (int32_t factor : {1, 2, 3, 4}) {
      for (int32_t pad : {1, 6, 32}) {
        const int32_t w = size[0], h = size[1];
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h) + " by " + std::to_string(factor) + ", padding " +
                     std::to_string(pad));
        const std::vector<uint8_t> input = testing::noiseImage(w, h, seed++);
        const testing::Guarded padded(testing::paddedRows(input, w, h, w + pad, 0xFF));
        const int32_t outW = downsampledSize(w, factor), outH = downsampledSize(h, factor);
        testing::PaddedOutput<uint8_t> want(outW, outH, outW, 0x5A), got(outW, outH, outW + pad + 3, 0xA5);
        downsampleImagePlain({want.data(), outW, outH, outW}, input.data(), w, w, h, factor);
        downsampleImageWith(table(), {got.data(), outW, outH, got.strideBytes()}, padded.data(), w + pad, w, h,
                            factor);
        testing::expectSameRows(want, got);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Sets, DownsampleKernelParity, ::testing::ValuesIn(allSets()), testing::KernelSetName());

}  // namespace
}  // namespace folvex
