// The NEON row kernels called directly against the plain routines (real
// NEON under qemu on ARM, SIMDe's definitions on the host).
#include <gtest/gtest.h>

#include "support/neon_paths.h"

#if FOLVEX_TEST_NEON_KERNELS
#include <cstdint>
#include <string>
#include <vector>

#include "derived/downsample.h"
#include "derived/edge_bitmap.h"
#include "derived/test_images.h"

namespace folvex {
namespace {

// Short rows, multiples of the 16-output step and overlapping last steps;
// the input is exactly two rows of 2 * count bytes.
TEST(DownsampleRowBy2Neon, MatchesThePlainLoop) {
  FOLVEX_REQUIRE_NEON_KERNELS();
  std::vector<int32_t> counts = {320, 640, 960};
  // Starting at 0 covers the empty row, where the kernel must write nothing, and every count below
  // 16, which cannot fill a single 16-output step.
  for (int32_t n = 0; n <= 70; ++n) counts.push_back(n);
  uint32_t seed = 1;
  for (int32_t count : counts) {
    SCOPED_TRACE(std::to_string(count) + " outputs");
    const int32_t width = 2 * count;
    const std::vector<uint8_t> input = testing::noiseImage(width, 2, seed++);
    // The two fills differ, so an output byte the kernel leaves unwritten cannot match by
    // accident. The four extra bytes catch writes past the row.
    std::vector<uint8_t> want(count + 4, 0x5A), got(count + 4, 0xA5);
    downsampleImagePlain(denseByteImageView(want.data(), count, 1), input.data(), width, 2, 2);
    downsampleRowBy2Neon(input.data(), width, got.data(), count);
    for (int32_t i = count; i < count + 4; ++i) EXPECT_EQ(got[i], 0xA5) << "wrote past the row at " << i;
    got.resize(count);
    want.resize(count);
    EXPECT_EQ(got, want);
  }
  // Two rows of 100 white pixels give 50 outputs. Each 2 x 2 block sums to 1020, which no longer
  // fits in 8 bits, and must still average to 255.
  const std::vector<uint8_t> white(2 * 100, 255);
  std::vector<uint8_t> got(50);
  downsampleRowBy2Neon(white.data(), 100, got.data(), 50);
  EXPECT_EQ(got, std::vector<uint8_t>(50, 255));
}

TEST(EdgeStrengthRowNeon, MatchesThePlainLoop) {
  FOLVEX_REQUIRE_NEON_KERNELS();
  std::vector<int32_t> widths = {640, 1920};
  // Width 18 leaves 16 interior pixels, one full 16-byte vector. The widths after it leave every
  // possible remainder.
  for (int32_t w = 18; w < 90; ++w) widths.push_back(w);
  uint32_t seed = 1;
  for (int32_t width : widths) {
    for (int amplitude : {3, 255}) {
      SCOPED_TRACE("width " + std::to_string(width) + ", amplitude " + std::to_string(amplitude));
      const std::vector<uint8_t> rows = testing::noiseImage(width, 3, seed++, amplitude);
      const uint8_t* t = rows.data();
      std::vector<uint8_t> want(width, 0x5A), got(width, 0xA5);
      const int32_t wantLargest = edgeStrengthRow(t, t + width, t + 2 * width, want.data(), width);
      EXPECT_EQ(edgeStrengthRowNeon(t, t + width, t + 2 * width, got.data(), width), wantLargest);
      EXPECT_EQ(got[0], 0xA5);
      EXPECT_EQ(got[width - 1], 0xA5);
      // Both end pixels stay unwritten and still hold the two different fills, so they are made
      // equal before the whole rows are compared.
      got[0] = want[0];
      got[width - 1] = want[width - 1];
      EXPECT_EQ(got, want);
    }
  }
  // Full-contrast columns: |Gx| = 1020 gives 255.
  std::vector<uint8_t> rows(3 * 40, 0);
  for (int32_t y = 0; y < 3; ++y) {
    // The step lies between columns 19 and 20. Both see 0 on one side and 255 on the other, so
    // |Gx| = 255 * (1 + 2 + 1) = 1020. Column 21 has 255 on both sides and gives 0.
    for (int32_t x = 20; x < 40; ++x) rows[y * 40 + x] = 255;
  }
  std::vector<uint8_t> out(40, 0);
  EXPECT_EQ(edgeStrengthRowNeon(rows.data(), rows.data() + 40, rows.data() + 80, out.data(), 40), 255);
  EXPECT_EQ(out[19], 255);
  EXPECT_EQ(out[20], 255);
  EXPECT_EQ(out[21], 0);
}

// Every largest value m and every strength v <= m, against the definition
// min(255, v * 1020 / m).
TEST(StretchRowNeon, EveryDivisorAndValue) {
  FOLVEX_REQUIRE_NEON_KERNELS();
  for (int32_t m = 1; m <= 255; ++m) {
    uint8_t table[256];
    // For m = 100, v = 10 gives 102, while v = 25 already reaches 255 and larger values are capped
    // there.
    for (int32_t v = 0; v < 256; ++v) table[v] = static_cast<uint8_t>(v * 1020 / m < 255 ? v * 1020 / m : 255);
    std::vector<uint8_t> row, want;
    // 517 values are 32 vectors of 16 bytes and a tail of 5. The remainder keeps each value within
    // 0 to m, and even m = 255 has its whole range covered.
    for (int32_t i = 0; i < 512 + 5; ++i) row.push_back(static_cast<uint8_t>(i % (m + 1)));
    for (uint8_t v : row) want.push_back(table[v]);
    // The stretch overwrites its input, so the expected row has to be built beforehand.
    stretchRowNeon(row.data(), static_cast<int32_t>(row.size()), table);
    EXPECT_EQ(row, want) << "m = " << m;
  }
}

}  // namespace
}  // namespace folvex
#endif
