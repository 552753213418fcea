/*
 * Checks the 33-entry signature of a quantized crop and the distance between two signatures. A
 * signature counts interior pixels by level, entries 0 to 15 for those with a differing edge
 * neighbour and 16 to 31 for flat ones, with the interior size in entry 32. It is computed from
 * the plane that the last bucket distribution left in the workspace, so the distribution must run
 * first with the same width and height. The threaded test exercises that shared state.
 */
#include "measures/frame_signature.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <climits>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "measures/bucket_distribution.h"
#include "measures/shared_scene_workspace.h"
#include "support/threads.h"

namespace folvex {
namespace {

using Signature = std::array<int32_t, 33>;

// The workspace of these tests (one test at a time).
SceneWorkspace& workspace() {
  static SceneWorkspace w;
  return w;
}

Signature signatureOf(const std::vector<uint8_t>& frame, int32_t width, int32_t height) {
  int32_t counts[16];
  computeBucketDistribution(workspace(), frame.data(), width, width, height, counts);
  Signature s;
  computeFrameSignature(workspace(), width, height, s.data());
  return s;
}

// Straight from the frame: levels, interior, four edge neighbours.
Signature referenceSignature(const std::vector<uint8_t>& frame, int32_t width, int32_t left, int32_t top,
                             int32_t cropW, int32_t cropH) {
  auto level = [&](int32_t x, int32_t y) { return frame[static_cast<size_t>(top + y) * width + left + x] >> 4; };
  Signature s{};
  for (int32_t y = 1; y + 1 < cropH; ++y) {
    for (int32_t x = 1; x + 1 < cropW; ++x) {
      const int c = level(x, y);
      const bool flat = level(x - 1, y) == c && level(x + 1, y) == c && level(x, y - 1) == c && level(x, y + 1) == c;
      ++s[flat ? 16 + c : c];
    }
  }
  // Holds for sides of 2 or more, which the crops passed here satisfy. A 1x1 crop would give (-1)
  // * (-1) = 1, so crops without interior are checked against literal zeros instead.
  s[32] = (cropW - 2) * (cropH - 2);
  return s;
}

// Blocks of one level with noisy patches, so both flat and other pixels of
// many levels occur.
std::vector<uint8_t> blockyFrame(int32_t width, int32_t height) {
  std::vector<uint8_t> frame(static_cast<size_t>(width) * height);
  uint32_t state = 5;
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      state = state * 1664525u + 1013904223u;
      // Blocks are 6x5 pixels; patches are 23x17, and those whose index sum divides by 3 are
      // noise. Elsewhere the random low four bits vary the byte but not the level: at (30, 5) the
      // block is 5 + 1 = 6, giving 96 to 111.
      const int block = (x / 6 + y / 5) % 16;
      const bool noisy = ((x / 23) + (y / 17)) % 3 == 0;
      frame[static_cast<size_t>(y) * width + x] =
          static_cast<uint8_t>(noisy ? state >> 24 : block * 16 + static_cast<int>((state >> 28) & 15));
    }
  }
  return frame;
}

TEST(FrameSignature, MatchesTheFrameItCameFrom) {
  struct Case {
    int32_t width, height, left, top, cropW, cropH;
  };
  const Case cases[] = {{640, 480, 80, 0, 480, 480}, {1280, 720, 400, 120, 480, 480}, {490, 485, 5, 2, 480, 480},
                        {483, 9, 1, 0, 480, 9},      {320, 240, 0, 0, 320, 240},      {13, 3, 0, 0, 13, 3},
                        {3, 3, 0, 0, 3, 3},          {4, 700, 0, 110, 4, 480}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    const std::vector<uint8_t> frame = blockyFrame(c.width, c.height);
    const Signature got = signatureOf(frame, c.width, c.height);
    EXPECT_EQ(got, referenceSignature(frame, c.width, c.left, c.top, c.cropW, c.cropH));
    int64_t sum = 0;
    for (int i = 0; i < 32; ++i) sum += got[i];
    EXPECT_EQ(sum, got[32]);
  }
}

TEST(FrameSignature, ConstantFramesAreFlat) {
  for (int v : {0, 15, 16, 0x93, 255}) {
    SCOPED_TRACE(v);
    const Signature s = signatureOf(std::vector<uint8_t>(640 * 480, static_cast<uint8_t>(v)), 640, 480);
    // A 480x480 crop has 478 * 478 = 228484 interior pixels. For 0x93 the level is 9, so they land
    // in entry 25.
    for (int i = 0; i < 32; ++i) EXPECT_EQ(s[i], i == 16 + (v >> 4) ? 228484 : 0) << i;
    EXPECT_EQ(s[32], 228484);
  }
}

// One interior pixel, (1, 1), at level 5; flatness is by level and by the
// four edge neighbours only.
TEST(FrameSignature, FlatnessOfTheCentreOfA3x3Crop) {
  struct Case {
    const char* name;
    std::vector<uint8_t> frame;
    int entry;
  };
  // Pixels are listed row by row, so index 4 is the centre and 1, 3, 5 and 7 are its edge
  // neighbours. Entry 21 is 16 + 5, flat at level 5. The first case differs in bytes but not in
  // level; 0x4F is one below 0x50 yet belongs to level 4.
  const Case cases[] = {
      {"all level 5", {0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0x5F}, 21},
      {"diagonals differ", {0x00, 0x50, 0xF0, 0x50, 0x55, 0x50, 0x90, 0x50, 0x10}, 21},
      {"lower neighbour differs", {0x50, 0x50, 0x50, 0x50, 0x50, 0x50, 0x50, 0x60, 0x50}, 5},
      {"upper neighbour differs", {0x50, 0x4F, 0x50, 0x50, 0x50, 0x50, 0x50, 0x50, 0x50}, 5},
      {"left neighbour differs", {0x50, 0x50, 0x50, 0x00, 0x50, 0x50, 0x50, 0x50, 0x50}, 5},
      {"right neighbour differs", {0x50, 0x50, 0x50, 0x50, 0x50, 0xFF, 0x50, 0x50, 0x50}, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Signature s = signatureOf(c.frame, 3, 3);
    for (int i = 0; i < 32; ++i) EXPECT_EQ(s[i], i == c.entry ? 1 : 0) << i;
    EXPECT_EQ(s[32], 1);
  }
}

TEST(FrameSignature, CropsWithoutInterior) {
  const std::vector<uint8_t> frame(16, 0x80);
  // Multiplying width - 2 by height - 2 is not enough here: 1x1 would give 1 and 0x0 would give 4,
  // where entry 32 must be 0. Negative sizes count as empty.
  const int32_t sizes[][2] = {{2, 5}, {5, 2}, {2, 2}, {1, 1}, {1, 5}, {5, 1}, {0, 0}, {0, 7}, {-3, 4}, {4, -9}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(std::to_string(size[0]) + "x" + std::to_string(size[1]));
    Signature s;
    // -1 is no possible count, so an entry the call leaves unwritten fails the check.
    s.fill(-1);
    computeFrameSignature(workspace(), size[0], size[1], s.data());
    for (int i = 0; i < 33; ++i) EXPECT_EQ(s[i], 0) << i;
  }
}

TEST(FrameSignature, ReadsThePlaneNotTheFrame) {
  const std::vector<uint8_t> frame = blockyFrame(640, 480);
  const Signature first = signatureOf(frame, 640, 480);
  Signature again;
  // No distribution runs in between, so this also shows that computing a signature leaves the
  // plane usable for the next one.
  computeFrameSignature(workspace(), 640, 480, again.data());
  EXPECT_EQ(again, first);
}

// Threads that each compute distributions of their own frame, and threads
// that compute signatures, all at once, through the shared workspace (as the native
// methods and the tool call them): every distribution must be its own frame's and every
// signature one of the frames', never a mixture.
TEST(SceneMeasures, OverlappingCallsDoNotMix) {
  FOLVEX_REQUIRE_THREADS();
  constexpr int kFrames = 3;
  constexpr int32_t kSide = 480;
  std::vector<std::vector<uint8_t>> frames;
  std::vector<std::array<int32_t, 16>> wantCounts;
  std::vector<Signature> wantSignatures;
  for (int f = 0; f < kFrames; ++f) {
    std::vector<uint8_t> frame(static_cast<size_t>(kSide) * kSide);
    // Slope and offset both depend on f, so the frames differ: at i = 61 the bytes are 3, 89 and
    // 175.
    for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<uint8_t>(((i / 61) * (f + 3) + f * 85) & 0xFF);
    std::array<int32_t, 16> counts;
    computeSharedBucketDistribution(frame.data(), kSide, kSide, counts.data());
    wantCounts.push_back(counts);
    Signature s;
    // Must follow this frame's distribution, as it reads the shared plane. After the loop the
    // plane holds the last frame, so the signature threads find a known plane even before a
    // distribution thread has run.
    computeSharedFrameSignature(kSide, kSide, s.data());
    wantSignatures.push_back(s);
    frames.push_back(std::move(frame));
  }
  std::atomic<int> wrongCounts{0}, wrongSignatures{0};
  constexpr int kRounds = 30;
  std::vector<std::thread> threads;
  for (int f = 0; f < kFrames; ++f) {
    // f is captured by value because the loop changes it while the threads run; what is captured
    // by reference outlives them through the join below.
    threads.emplace_back([&, f] {
      for (int r = 0; r < kRounds; ++r) {
        std::array<int32_t, 16> counts;
        computeSharedBucketDistribution(frames[f].data(), kSide, kSide, counts.data());
        if (counts != wantCounts[f]) ++wrongCounts;
      }
    });
  }
  for (int t = 0; t < 2; ++t) {
    threads.emplace_back([&] {
      for (int r = 0; r < kRounds; ++r) {
        Signature s;
        computeSharedFrameSignature(kSide, kSide, s.data());
        bool known = false;
        // A distribution thread can replace the plane between two calls, so a signature may match
        // whichever frame was current. Counts are returned by the call that computes them and must
        // match their own frame exactly.
        for (const Signature& want : wantSignatures) known = known || s == want;
        if (!known) ++wrongSignatures;
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(wrongCounts.load(), 0);
  EXPECT_EQ(wrongSignatures.load(), 0);
}

TEST(SignatureDistance, Examples) {
  Signature equal{};
  equal[3] = 60;
  equal[19] = 40;
  equal[32] = 100;
  Signature a{}, b{};
  a[0] = 100;
  a[32] = 100;
  b[16] = 100;
  b[32] = 100;
  Signature big{}, bigNear{}, bigFar{};
  big[16] = 228484;
  big[32] = 228484;
  bigNear = big;
  bigNear[16] -= 1;
  bigNear[0] += 1;  // s = 2
  bigFar = big;
  bigFar[16] -= 5000;
  bigFar[5] += 5000;  // s = 10,000
  Signature small{}, large{};
  small[0] = 100;
  small[32] = 100;
  large[0] = 200;
  large[32] = 200;
  struct Case {
    const char* name;
    const Signature& a;
    const Signature& b;
    int32_t distance;
  };
  // The distance is 50 * s / a[n - 1], truncated, where s sums the absolute differences over all n
  // entries, the last included. For 100 against 200 pixels s is 100 + 100 = 200, giving 100;
  // swapped, the divisor is 200 and the result 50, so the distance is not symmetric. The small
  // change gives 100 / 228484 = 0.
  const Case cases[] = {
      {"equal", equal, equal, 0},
      {"nothing in common", a, b, 100},
      {"small change truncates to 0", big, bigNear, 0},
      {"s = 10000", big, bigFar, 2},
      {"pixel counts 100 and 200", small, large, 100},
      {"swapped", large, small, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(signatureDistance(c.a.data(), c.b.data(), 33), c.distance);
  }
}

TEST(SignatureDistance, ArbitraryArraysNeitherTrapNorOverflow) {
  struct Case {
    const char* name;
    std::vector<int32_t> a, b;
    int32_t distance;
  };
  // An empty array or a zero divisor gives 0, and results outside int32_t saturate instead of
  // wrapping. Sum and product need 64 bits: in the last row s is 4000000000, and 50 * s / 100000 =
  // 2000000 fits again.
  const Case cases[] = {
      {"empty", {}, {}, 0},
      {"zero divisor", {5, 0}, {9, 4}, 0},
      {"one entry", {7}, {3}, 50 * 4 / 7},
      {"negative divisor", {0, -3}, {10, 3}, 50 * 16 / -3},
      {"extreme one entry", {INT_MIN}, {INT_MAX}, -99},  // 50 * (2^32 - 1) / -2^31
      {"sum past 32 bits", {INT_MAX, INT_MIN, 1}, {INT_MIN, INT_MAX, 0}, INT_MAX},
      {"sum past 32 bits, negative", {INT_MAX, INT_MIN, -1}, {INT_MIN, INT_MAX, 0}, INT_MIN},
      {"product past 32 bits", {100000000, 1}, {0, 1}, INT_MAX},
      {"sum past 32 bits, result in range", {2000000000, 100000}, {-2000000000, 100000}, 2000000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(signatureDistance(c.a.data(), c.b.data(), static_cast<int32_t>(c.a.size())), c.distance);
  }
  // Only the first n entries count, for both arrays.
  const int32_t a[] = {1, 10, 99}, b[] = {3, 10, -50};
  // The divisor is entry n - 1, here a[1] = 10, not the array's last entry; with s = 2 the
  // distance is 10.
  EXPECT_EQ(signatureDistance(a, b, 2), 50 * 2 / 10);
}

}  // namespace
}  // namespace folvex
