// The vector kernels of the frame measures against their plain definitions:
// every output on many sizes, odd tails, extreme values. The x86 ones run on
// the host, the NEON ones wherever they can run (the host through emulation).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "measures/bucket_distribution.h"
#include "measures/level_kernels.h"
#include "measures/statistics_kernels.h"
#include "support/neon_paths.h"

namespace folvex {

// Found by argument lookup, for the comparisons below.
static bool operator==(const StatisticSums& a, const StatisticSums& b) {
  return a.minimum == b.minimum && a.maximum == b.maximum && a.sum == b.sum && a.sumOfSquares == b.sumOfSquares;
}
static std::ostream& operator<<(std::ostream& os, const StatisticSums& s) {
  return os << "{" << s.minimum << ", " << s.maximum << ", " << s.sum << ", " << s.sumOfSquares << "}";
}

namespace {

// One instruction set's level kernels as plain function pointers, so a test can loop over the sets
// and name the failing one in its trace. Check quantizeCount for null before calling it.
struct LevelSet {
  const char* name;
  CountLevelsFn countLevels;
  FlatLevelsFn flatLevels;
  QuantizeCountFn quantizeCount;  // null for NEON, whose quantising is quantizeCropNeon
};

// Lists the sets that are compiled in and can run here. AVX2 and NEON are added after a run-time
// check, because executing an unsupported instruction would kill the test process. The list can be
// empty, so callers apply the macro below before looping.
std::vector<LevelSet> levelSets() {
  std::vector<LevelSet> sets;
#if FOLVEX_X86_LEVEL_KERNELS
  sets.push_back({"sse2", &countLevelsSse2, &flatLevelsSse2, &quantizeCountSse2});
  if (avx2Runs()) sets.push_back({"avx2", &countLevelsAvx2, &flatLevelsAvx2, &quantizeCountAvx2});
#endif
#if FOLVEX_TEST_NEON_KERNELS
  if (testing::neonKernelsRunnable()) sets.push_back({"neon", &countLevelsNeon, &flatLevelsNeon, nullptr});
#endif
  return sets;
}

// Has to be a macro: GTEST_SKIP returns from the function it stands in, so in a helper it would
// leave the test running. Without the skip, an empty list would pass with nothing compared.
#define FOLVEX_REQUIRE_LEVEL_KERNELS(sets) \
  if ((sets).empty()) GTEST_SKIP() << "no vector level kernels run here"

enum class Fill { kNoise, kWhite, kBlack, kChecker, kBlocks };

// Fills an unpadded frame from a generator that depends on the seed alone, so the plain and vector
// kernels can be given the same reproducible bytes. The generator steps once per pixel whatever
// the fill, and noise takes its top byte.
std::vector<uint8_t> frameOf(Fill fill, int32_t width, int32_t height, uint32_t seed) {
  std::vector<uint8_t> f(static_cast<size_t>(width) * height);
  uint32_t state = seed * 2654435761u + 1;
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      state = state * 1664525u + 1013904223u;
      uint8_t v = 0;
      switch (fill) {
        case Fill::kNoise: v = static_cast<uint8_t>(state >> 24); break;
        case Fill::kWhite: v = 255; break;
        case Fill::kBlack: v = 0; break;
        case Fill::kChecker: v = ((x + y) & 1) ? 255 : 0; break;
        // Tiles of 5 x 3 pixels on four base values, plus one random bit: x = 5, y = 3 gives (1 +
        // 1) % 4 = 2, so 128 or 129. Gradients inside a tile are thus at most 2.
        case Fill::kBlocks: v = static_cast<uint8_t>(((x / 5 + y / 3) % 4) * 64 + ((state >> 30) & 1)); break;
      }
      f[static_cast<size_t>(y) * width + x] = v;
    }
  }
  return f;
}

// The two kernels see a frame differently: intensity takes it as one run of bytes with a count,
// while gradient needs width and height to find the left and upper neighbours.
struct StatisticsSet {
  const char* name;
  void (*intensity)(const uint8_t*, int64_t, StatisticSums*);
  void (*gradient)(const uint8_t*, int32_t, int32_t, StatisticSums*);
};

// Follows the same rules as levelSets: what is compiled in and can run here, possibly nothing.
std::vector<StatisticsSet> statisticsSets() {
  std::vector<StatisticsSet> sets;
#if FOLVEX_X86_STATISTICS_KERNELS
  sets.push_back({"sse2", &intensitySumsSse2, &gradientSumsSse2});
  if (avx2Runs()) sets.push_back({"avx2", &intensitySumsAvx2, &gradientSumsAvx2});
#endif
#if FOLVEX_TEST_NEON_KERNELS
  if (testing::neonKernelsRunnable()) sets.push_back({"neon", &intensitySumsNeon, &gradientSumsNeon});
#endif
  return sets;
}

#define FOLVEX_REQUIRE_STATISTICS_KERNELS(sets) \
  if ((sets).empty()) GTEST_SKIP() << "no vector statistics kernels run here"

TEST(MeasureKernels, StatisticSumsMatchPlain) {
  // Intensity runs over width x height bytes, so 17 x 3 is 51 bytes: three 16-byte vectors and a
  // tail of 3. The gradient has width - 1 pixels a row, so 17 and 33 fill whole vectors and 34
  // leaves one over.
  const int32_t widths[] = {1, 2, 3, 15, 16, 17, 31, 32, 33, 34, 47, 63, 64, 65, 66, 97, 640, 1921};
  const int32_t heights[] = {1, 2, 3, 7};
  const Fill fills[] = {Fill::kNoise, Fill::kWhite, Fill::kBlack, Fill::kChecker, Fill::kBlocks};
  const std::vector<StatisticsSet> sets = statisticsSets();
  FOLVEX_REQUIRE_STATISTICS_KERNELS(sets);
  for (const StatisticsSet& k : sets) {
    for (Fill fill : fills) {
      for (int32_t w : widths) {
        for (int32_t h : heights) {
          SCOPED_TRACE(std::string(k.name) + " fill " + std::to_string(static_cast<int>(fill)) + " " +
                       std::to_string(w) + "x" + std::to_string(h));
          const std::vector<uint8_t> frame = frameOf(fill, w, h, static_cast<uint32_t>(w * 7 + h));
          // The minimum starts at the largest possible byte and the maximum at the smallest, so
          // any pixel can replace them. The gradient below starts at 510 for the same reason: two
          // differences of at most 255.
          StatisticSums plain{255, 0, 0, 0}, vector{255, 0, 0, 0};
          intensitySumsPlain(frame.data(), static_cast<int64_t>(frame.size()), &plain);
          k.intensity(frame.data(), static_cast<int64_t>(frame.size()), &vector);
          EXPECT_EQ(plain, vector);
          // A gradient pixel needs both a left and an upper neighbour, so a single row or column
          // has none. The smallest frame that passes, 2 x 2, has exactly one.
          if (w >= 2 && h >= 2) {
            StatisticSums gPlain{510, 0, 0, 0}, gVector{510, 0, 0, 0};
            gradientSumsPlain(frame.data(), w, h, &gPlain);
            k.gradient(frame.data(), w, h, &gVector);
            EXPECT_EQ(gPlain, gVector);
          }
        }
      }
    }
  }
}

// The gradient kernels stop tracking the minimum once a lane has reached 0.
// A 0/255 checkerboard (every gradient 510) with one dented pixel far into
// the frame: a dent to the neighbours' value makes the first 0 appear late;
// a dent to 128 makes the smallest gradient (254, at the dent) appear late,
// with no 0 anywhere.
TEST(MeasureKernels, GradientMinimumFoundLate) {
  struct Case {
    int32_t width, height, dentX, dentY;
    uint8_t dentValue;  // 255 on a 0 square: its left and upper neighbours are 255
  };
  const Case cases[] = {{1921, 40, 1500, 30, 255}, {1921, 40, 1500, 30, 128}, {97, 7, 70, 6, 255},
                        {97, 7, 70, 6, 128},       {200, 300, 2, 290, 128}};
  const std::vector<StatisticsSet> sets = statisticsSets();
  FOLVEX_REQUIRE_STATISTICS_KERNELS(sets);
  for (const StatisticsSet& k : sets) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(k.name) + " " + std::to_string(c.width) + "x" + std::to_string(c.height) + " dent " +
                   std::to_string(c.dentValue));
      // Rebuilt for each case because the dent changes it. The checkerboard ignores the seed.
      std::vector<uint8_t> frame = frameOf(Fill::kChecker, c.width, c.height, 1);
      uint8_t& dent = frame[static_cast<size_t>(c.dentY) * c.width + c.dentX];
      ASSERT_EQ(dent, 0);  // the cases dent a 0 square
      dent = c.dentValue;
      StatisticSums plain{510, 0, 0, 0}, vector{510, 0, 0, 0};
      gradientSumsPlain(frame.data(), c.width, c.height, &plain);
      k.gradient(frame.data(), c.width, c.height, &vector);
      EXPECT_EQ(plain, vector);
      // Checks the value itself as well as the agreement with plain. A dent of 128 gives |128 -
      // 255| twice, 254, while the pixels to its right and below get 127 + 255 = 382. A dent of
      // 255 equals both neighbours and gives 0.
      EXPECT_EQ(vector.minimum, c.dentValue == 255 ? 0 : 254);
    }
  }
}

// Past every lane-widening interval: all-white intensities and gradients of
// 510 everywhere (a 0/255 checkerboard) on large frames.
TEST(MeasureKernels, StatisticAccumulatorsAtTheirBounds) {
  struct Case {
    Fill fill;
    int32_t width, height;
  };
  // At 4100 x 1100 the checkerboard has 4099 x 1099 = 4,504,801 gradient pixels. Their sum,
  // 2,297,448,510, exceeds a signed 32-bit integer, and the sum of squares, about 1.17e12, exceeds
  // 32 bits altogether. The white frame's squares, about 2.9e11, do too.
  const Case cases[] = {{Fill::kWhite, 4100, 1100}, {Fill::kChecker, 4100, 1100}, {Fill::kChecker, 1920, 1080}};
  const std::vector<StatisticsSet> sets = statisticsSets();
  FOLVEX_REQUIRE_STATISTICS_KERNELS(sets);
  for (const StatisticsSet& k : sets) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(k.name) + " " + std::to_string(c.width) + "x" + std::to_string(c.height));
      const std::vector<uint8_t> frame = frameOf(c.fill, c.width, c.height, 3);
      StatisticSums plain{255, 0, 0, 0}, vector{255, 0, 0, 0};
      intensitySumsPlain(frame.data(), static_cast<int64_t>(frame.size()), &plain);
      k.intensity(frame.data(), static_cast<int64_t>(frame.size()), &vector);
      EXPECT_EQ(plain, vector);
      StatisticSums gPlain{510, 0, 0, 0}, gVector{510, 0, 0, 0};
      gradientSumsPlain(frame.data(), c.width, c.height, &gPlain);
      k.gradient(frame.data(), c.width, c.height, &gVector);
      EXPECT_EQ(gPlain, gVector);
      // The white frame is left out because its gradients are 0.
      if (c.fill == Fill::kChecker) {
        EXPECT_EQ(gVector.minimum, 510);
      }
    }
  }
}

// The sizes sit around whole vectors and around 255 of them, 4080 bytes for 16-byte vectors and
// 8160 for 32-byte ones, where an 8-bit lane counter is full and must be emptied into the 32-bit
// counts. Size 0 must leave the counts as they were.
TEST(MeasureKernels, CountLevelsMatchesPlain) {
  // Values beyond 15 (as in the flat buffers) must not be counted.
  const int64_t sizes[] = {0, 1, 15, 16, 17, 31, 32, 33, 255 * 16, 255 * 32 - 1, 255 * 32, 255 * 32 + 1, 8161, 230400};
  const std::vector<LevelSet> sets = levelSets();
  FOLVEX_REQUIRE_LEVEL_KERNELS(sets);
  for (const LevelSet& k : sets) {
    for (int64_t n : sizes) {
      SCOPED_TRACE(std::string(k.name) + " n " + std::to_string(n));
      std::vector<uint8_t> bytes(static_cast<size_t>(n));
      uint32_t state = static_cast<uint32_t>(n);
      for (uint8_t& b : bytes) {
        state = state * 1664525u + 1013904223u;
        const uint32_t r = state >> 24;
        // Mixes countable levels with bytes to ignore: 37 becomes level 5, 210 becomes 0xFF and
        // 240 stays 240. A kernel that masked the byte to four bits would wrongly count the last
        // two as levels 15 and 0.
        b = static_cast<uint8_t>(r < 200 ? r & 15 : (r < 230 ? 0xFF : r));
      }
      int32_t plain[16], vector[16];
      for (int i = 0; i < 16; ++i) plain[i] = vector[i] = i * 1000;  // both add to what is there
      countLevelsPlain(bytes.data(), n, plain);
      k.countLevels(bytes.data(), n, vector);
      EXPECT_EQ(0, std::memcmp(plain, vector, sizeof plain));
    }
    // A single level everywhere, past the 8-bit counters.
    const std::vector<uint8_t> same(230400, 9);
    // Zeroed because the kernel adds to the counts. With 230400 equal bytes, a lane sees 14400
    // matches in 16-byte vectors or 7200 in 32-byte ones, far more than 8 bits hold.
    int32_t counts[16] = {};
    k.countLevels(same.data(), static_cast<int64_t>(same.size()), counts);
    EXPECT_EQ(counts[9], 230400);
  }
}

TEST(MeasureKernels, FlatLevelsMatchesPlain) {
  const int32_t lengths[] = {1, 2, 15, 16, 17, 31, 32, 33, 64, 95, 478};
  const std::vector<LevelSet> sets = levelSets();
  FOLVEX_REQUIRE_LEVEL_KERNELS(sets);
  for (const LevelSet& k : sets) {
    for (int32_t n : lengths) {
      SCOPED_TRACE(std::string(k.name) + " n " + std::to_string(n));
      // Three rows of n + 2 levels in mostly flat blocks, exact size.
      const int32_t step = n + 2;
      std::vector<uint8_t> rows(static_cast<size_t>(step) * 3);
      uint32_t state = static_cast<uint32_t>(n) + 77;
      for (size_t i = 0; i < rows.size(); ++i) {
        state = state * 1664525u + 1013904223u;
        // About 3 in 16 entries take a random level and the rest are 6, so both flat and broken
        // neighbourhoods turn up: a top byte of 0x2B gives 11, 0x7B gives 6.
        rows[i] = static_cast<uint8_t>((state >> 28) < 3 ? (state >> 24) & 15 : 6);
      }
      // The two fills differ, so an output byte the vector kernel fails to write shows up as a
      // mismatch. The 8 extra bytes catch writes past n.
      std::vector<uint8_t> plain(static_cast<size_t>(n) + 8, 0xAA), vector(static_cast<size_t>(n) + 8, 0x55);
      // Starts at the second row, second column, which leaves a neighbour on every side of the n
      // levels. For n = 1 the buffer is 3 x 3 and its centre is the one level examined.
      flatLevelsPlain(rows.data() + step + 1, step, n, plain.data());
      k.flatLevels(rows.data() + step + 1, step, n, vector.data());
      EXPECT_EQ(0, std::memcmp(plain.data(), vector.data(), static_cast<size_t>(n)));
      for (size_t i = static_cast<size_t>(n); i < plain.size(); ++i) EXPECT_EQ(vector[i], 0x55);
    }
  }
}

TEST(MeasureKernels, QuantizeCountMatchesPlain) {
  const int32_t widths[] = {1, 7, 8, 13, 15, 16, 17, 31, 32, 33, 479, 480};
  std::vector<LevelSet> sets;
  for (const LevelSet& k : levelSets()) {
    // Drops the sets without this kernel before the emptiness check, so a machine with NEON alone
    // skips the test instead of calling a null pointer.
    if (k.quantizeCount != nullptr) sets.push_back(k);
  }
  FOLVEX_REQUIRE_LEVEL_KERNELS(sets);
  for (const LevelSet& k : sets) {
    for (int32_t cropW : widths) {
      for (int32_t cropH : {1, 3, 480}) {
        SCOPED_TRACE(std::string(k.name) + " " + std::to_string(cropW) + "x" + std::to_string(cropH));
        // The crop at the bottom right of an exact-size frame.
        const int32_t stride = cropW + 5, left = 5, top = 2;
        // The last crop byte is the last frame byte. For a 7 x 1 crop the stride is 12 and the
        // frame 36 bytes, and the crop ends at 2 * 12 + 5 + 6 = 35.
        const std::vector<uint8_t> frame = frameOf(Fill::kNoise, stride, top + cropH, static_cast<uint32_t>(cropW));
        const size_t planeSize = static_cast<size_t>(cropW) * cropH;
        std::vector<uint8_t> plain(planeSize + 32, 0xEE), vector(planeSize + 32, 0x77);
        // The plain result takes two passes, quantising and then counting the finished plane,
        // while the vector kernel does both in one call. Comparing plane and counts separately
        // shows which half differs.
        quantizeCrop(frame.data(), stride, left, top, cropW, cropH, plain.data());
        int32_t plainCounts[16] = {}, vectorCounts[16] = {};
        countLevelsPlain(plain.data(), static_cast<int64_t>(planeSize), plainCounts);
        k.quantizeCount(frame.data(), stride, left, top, cropW, cropH, vector.data(), vectorCounts);
        EXPECT_EQ(0, std::memcmp(plain.data(), vector.data(), planeSize));
        EXPECT_EQ(0, std::memcmp(plainCounts, vectorCounts, sizeof plainCounts));
        // The plane is packed, so a store past the end of an earlier row lands in the next row.
        // Past the last row it lands in these 32 spare bytes, the width of one AVX2 vector.
        for (size_t i = planeSize; i < vector.size(); ++i) EXPECT_EQ(vector[i], 0x77);
      }
    }
  }
}

}  // namespace
}  // namespace folvex
