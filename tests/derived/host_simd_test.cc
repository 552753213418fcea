// The x86-64 kernels called directly, each against the plain routine, so the
// SSE2 ones are checked on machines whose dispatch picks AVX2.
#include "derived/host_simd.h"

#include <gtest/gtest.h>

#if FOLVEX_HOST_SIMD
#include <cstdint>
#include <string>
#include <vector>

#include "derived/downsample.h"
#include "derived/edge_bitmap.h"
#include "derived/test_images.h"

namespace folvex {
namespace {

using RowKernel = void (*)(const uint8_t*, ptrdiff_t, uint8_t*, int32_t, ptrdiff_t);

struct Kernel {
  const char* name;
  bool avx2;
  int32_t factor;
  RowKernel row;
};

const Kernel kDownsampleKernels[] = {
    {"by 2, SSE2", false, 2, host::downsampleRowBy2Sse2},
    {"by 4, SSE2", false, 4, host::downsampleRowBy4Sse2},
    {"by 2, AVX2", true, 2, host::downsampleRowBy2Avx2},
    {"by 4, AVX2", true, 4, host::downsampleRowBy4Avx2},
};

// Row lengths around each vector width (short rows, exact multiples, the
// overlapping last step) and frame widths; input exactly factor rows by
// factor * count columns, so an over-read trips ASan.
TEST(HostDownsampleRows, MatchThePlainLoop) {
  std::vector<int32_t> counts = {160, 320, 480, 960};
  for (int32_t n = 0; n <= 100; ++n) counts.push_back(n);
  for (const Kernel& k : kDownsampleKernels) {
    if (k.avx2 && !avx2Runs()) continue;
    uint32_t seed = 1;
    for (int32_t count : counts) {
      SCOPED_TRACE(std::string(k.name) + ", " + std::to_string(count) + " outputs");
      const int32_t width = k.factor * count;
      const std::vector<uint8_t> input = testing::noiseImage(width, k.factor, seed++);
      std::vector<uint8_t> want(count + 4, 0x5A), got(count + 4, 0xA5);
      downsampleImagePlain(denseByteImageView(want.data(), count, 1), input.data(), width, k.factor, k.factor);
      k.row(input.data(), width, got.data(), count, 0);
      for (int32_t i = count; i < count + 4; ++i) EXPECT_EQ(got[i], 0xA5) << "wrote past the row at " << i;
      got.resize(count);
      want.resize(count);
      EXPECT_EQ(got, want);
    }
  }
  // All-255 blocks: the 16-bit sums and the narrowing keep 255.
  const std::vector<uint8_t> white(4 * 200, 255);
  for (const Kernel& k : kDownsampleKernels) {
    if (k.avx2 && !avx2Runs()) continue;
    std::vector<uint8_t> got(50);
    k.row(white.data(), 200, got.data(), 50, 0);
    EXPECT_EQ(got, std::vector<uint8_t>(50, 255)) << k.name;
  }
}

using EdgeKernel = int32_t (*)(const uint8_t*, const uint8_t*, const uint8_t*, uint8_t*, int32_t);

TEST(HostEdgeRows, MatchThePlainLoop) {
  struct Case {
    const char* name;
    bool avx2;
    int32_t minWidth;
    EdgeKernel row;
  };
  const Case kernels[] = {{"SSE2", false, 18, host::edgeRowSse2}, {"AVX2", true, 34, host::edgeRowAvx2}};
  for (const Case& k : kernels) {
    if (k.avx2 && !avx2Runs()) continue;
    uint32_t seed = 1;
    std::vector<int32_t> widths = {640, 1280, 1920};
    for (int32_t w = k.minWidth; w < k.minWidth + 70; ++w) widths.push_back(w);
    for (int32_t width : widths) {
      for (int amplitude : {3, 255}) {
        SCOPED_TRACE(std::string(k.name) + ", width " + std::to_string(width) + ", amplitude " +
                     std::to_string(amplitude));
        const std::vector<uint8_t> rows = testing::noiseImage(width, 3, seed++, amplitude);
        const uint8_t* t = rows.data();
        std::vector<uint8_t> want(width, 0x5A), got(width, 0xA5);
        const int32_t wantLargest = edgeStrengthRow(t, t + width, t + 2 * width, want.data(), width);
        EXPECT_EQ(k.row(t, t + width, t + 2 * width, got.data(), width), wantLargest);
        EXPECT_EQ(got[0], 0xA5);
        EXPECT_EQ(got[width - 1], 0xA5);
        got[0] = want[0];
        got[width - 1] = want[width - 1];
        EXPECT_EQ(got, want);
      }
    }
  }
}

// Every largest value m and every strength v <= m, against the definition
// min(255, v * 1020 / m).
TEST(HostStretchRow, EveryDivisorAndValue) {
  if (!avx2Runs()) GTEST_SKIP() << "no AVX2 here";
  for (int32_t m = 1; m <= 255; ++m) {
    uint8_t table[256];
    for (int32_t v = 0; v < 256; ++v) table[v] = static_cast<uint8_t>(v * 1020 / m < 255 ? v * 1020 / m : 255);
    // Every v from 0 to m, in vector positions and in the scalar tail.
    std::vector<uint8_t> row, want;
    for (int32_t i = 0; i < 512 + 29; ++i) row.push_back(static_cast<uint8_t>(i % (m + 1)));
    for (uint8_t v : row) want.push_back(table[v]);
    host::stretchRowAvx2(row.data(), static_cast<int32_t>(row.size()), table);
    EXPECT_EQ(row, want) << "m = " << m;
  }
}

}  // namespace
}  // namespace folvex
#endif
