// Every edge bitmap kernel set against the plain one: the first pass on
// every row width around the vector widths, the stretch on every divisor
// and value, and whole images through computeEdgeBitmapWith.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "derived/edge_bitmap.h"
#include "derived/edge_bitmap_kernels.h"
#include "derived/test_images.h"
#include "support/guarded_bytes.h"
#include "support/kernel_sets.h"
#include "support/padded_plane.h"

namespace folvex {
namespace {

// The plain set too: its table stretch is checked against the division of
// the plain loops.
std::vector<testing::KernelSet<EdgeBitmapKernels>> allSets() {
  return testing::withPlainSet(plainEdgeBitmapKernels(),
                               testing::vectorKernelSets<EdgeBitmapKernels>(FOLVEX_NEON_SET(neonEdgeBitmapKernels),
                                                                            FOLVEX_X86_SET(sse2EdgeBitmapKernels),
                                                                            FOLVEX_X86_SET(avx2EdgeBitmapKernels)));
}

class EdgeBitmapKernelParity : public testing::KernelSetTest<EdgeBitmapKernels> {
 protected:
  bool isPlain() const { return &table() == &plainEdgeBitmapKernels(); }
};

// The three rows are 3 * width bytes before an inaccessible page; out starts
// as `fill`.
struct RowResult {
  std::vector<uint8_t> out;
  int32_t largest;
};
RowResult strengthRow(const EdgeBitmapKernels& k, const std::vector<uint8_t>& rows, int32_t width, uint8_t fill) {
  RowResult r{std::vector<uint8_t>(width, fill), 0};
  const testing::GuardedBytes guarded(rows);
  const uint8_t* t = guarded.data();
  r.largest = k.strengthRow(t, t + width, t + 2 * width, r.out.data(), width);
  return r;
}

TEST_P(EdgeBitmapKernelParity, StrengthRowsMatchThePlainRow) {
  if (isPlain()) GTEST_SKIP() << "the plain row is the definition";
  std::vector<int32_t> widths = {640, 1280, 1920};
  for (int32_t w = 3; w < 110; ++w) widths.push_back(w);
  uint32_t seed = 1;
  for (int32_t width : widths) {
    for (int amplitude : {3, 255}) {
      SCOPED_TRACE("width " + std::to_string(width) + ", amplitude " + std::to_string(amplitude));
      const std::vector<uint8_t> rows = testing::noiseImage(width, 3, seed++, amplitude);
      const RowResult want = strengthRow(plainEdgeBitmapKernels(), rows, width, 0x5A);
      RowResult got = strengthRow(table(), rows, width, 0xA5);
      EXPECT_EQ(got.largest, want.largest);
      EXPECT_EQ(got.out[0], 0xA5);
      EXPECT_EQ(got.out[width - 1], 0xA5);
      got.out[0] = want.out[0];
      got.out[width - 1] = want.out[width - 1];
      EXPECT_EQ(got.out, want.out);
    }
  }
  // Full-contrast columns: |Gx| = 1020 gives 255.
  std::vector<uint8_t> rows(3 * 40, 0);
  for (int32_t y = 0; y < 3; ++y) {
    for (int32_t x = 20; x < 40; ++x) rows[y * 40 + x] = 255;
  }
  const RowResult full = strengthRow(table(), rows, 40, 0);
  EXPECT_EQ(full.largest, 255);
  EXPECT_EQ(full.out[19], 255);
  EXPECT_EQ(full.out[20], 255);
  EXPECT_EQ(full.out[21], 0);
}

// Every largest value m and every strength v <= m, in vector positions and
// in the tail, against the definition min(255, v * 1020 / m); every byte
// value above m too (the table's 255 from 64 on).
TEST_P(EdgeBitmapKernelParity, StretchEveryDivisorAndValue) {
  if (isPlain()) GTEST_SKIP() << "the plain stretch is the table lookup";
  for (int32_t m = 1; m <= 255; ++m) {
    uint8_t table[256];
    for (int32_t v = 0; v < 256; ++v) table[v] = static_cast<uint8_t>(v * 1020 / m < 255 ? v * 1020 / m : 255);
    std::vector<uint8_t> row, want;
    for (int32_t i = 0; i < 512 + 29; ++i) row.push_back(static_cast<uint8_t>(i % (m + 1)));
    for (int32_t v = 0; v < 256; ++v) row.push_back(static_cast<uint8_t>(v));
    for (uint8_t v : row) want.push_back(table[v]);
    testing::GuardedBytes guarded(row);
    this->table().stretchRow(guarded.data(), static_cast<int32_t>(row.size()), table);
    ASSERT_EQ(std::vector<uint8_t>(guarded.data(), guarded.data() + row.size()), want) << "m = " << m;
  }
}

// Low-contrast inputs give small maxima, so the stretch divides by many
// different m; odd sizes leave tails after every vector width. The border
// keeps its bytes.
TEST_P(EdgeBitmapKernelParity, ImagesMatchThePlainLoops) {
  const int32_t sizes[][2] = {{3, 3},  {4, 3},  {17, 5},   {18, 9},   {31, 7},    {32, 3},   {33, 4},
                              {35, 6}, {64, 3}, {65, 11},  {100, 100}, {641, 481}, {1920, 1080}};
  uint32_t seed = 1;
  for (const auto& size : sizes) {
    for (int amplitude : {1, 2, 3, 5, 20, 97, 255}) {
      const int32_t w = size[0], h = size[1];
      SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h) + " amplitude " + std::to_string(amplitude));
      const std::vector<uint8_t> input = testing::noiseImage(w, h, seed++, amplitude);
      std::vector<uint8_t> want(input.size(), 0xEE), got(input.size(), 0xEE);
      const testing::GuardedBytes guarded(input);
      computeEdgeBitmapPlain(input.data(), w, want.data(), w, w, h);
      computeEdgeBitmapWith(table(), guarded.data(), w, got.data(), w, w, h);
      EXPECT_EQ(got, want);
    }
  }
}

// Padded rows (other paddings for input and output, sentinels in them): the
// plain loops' dense bytes, the output's padding and border untouched.
TEST_P(EdgeBitmapKernelParity, PaddedImagesMatchTheDenseOnes) {
  const int32_t sizes[][2] = {{3, 3}, {17, 5}, {33, 4}, {65, 11}, {641, 48}};
  uint32_t seed = 1;
  for (const auto& size : sizes) {
    for (int32_t pad : {1, 7, 32}) {
      const int32_t w = size[0], h = size[1];
      SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h) + ", padding " + std::to_string(pad));
      const std::vector<uint8_t> input = testing::noiseImage(w, h, seed++, 20);
      const testing::Guarded padded(testing::paddedRows(input, w, h, w + pad, 0xFF));
      testing::PaddedOutput<uint8_t> want(w, h, w, 0xEE), got(w, h, w + pad + 3, 0xEE);
      computeEdgeBitmapPlain(input.data(), w, want.data(), w, w, h);
      computeEdgeBitmapWith(table(), padded.data(), w + pad, got.data(), got.strideBytes(), w, h);
      testing::expectSameRows(want, got);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Sets, EdgeBitmapKernelParity, ::testing::ValuesIn(allSets()), testing::KernelSetName());

}  // namespace
}  // namespace folvex
