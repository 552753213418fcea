// Every scene-measure kernel set this machine runs against the plain set:
// planes, counts and signature histograms, with inputs that end at an
// inaccessible page and sentinels around the outputs.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "measures/level_kernels.h"
#include "measures/measure_frames.h"
#include "support/guarded_bytes.h"
#include "support/kernel_sets.h"

namespace folvex {
namespace {

using testing::Fill;
using testing::frameOf;
using testing::GuardedBytes;

const auto kSets = testing::vectorKernelSets<LevelKernels>(
    FOLVEX_NEON_SET(neonLevelKernels), FOLVEX_X86_SET(sse2LevelKernels), FOLVEX_X86_SET(avx2LevelKernels));

constexpr size_t kSentinel = 64;

struct Quantized {
  std::vector<uint8_t> plane;  // with kSentinel bytes on either side
  int32_t counts[16 + 2];      // with one sentinel on either side
};

// The crop at the bottom right of an exact-size frame, so reading past the
// crop's last byte faults.
Quantized quantize(const LevelKernels& kernels, const std::vector<uint8_t>& frame, int32_t stride, int32_t left,
                   int32_t top, int32_t cropW, int32_t cropH, uint8_t sentinel) {
  GuardedBytes guarded(frame.data(), frame.size());
  EXPECT_TRUE(guarded.ok());
  Quantized q;
  q.plane.assign(static_cast<size_t>(cropW) * cropH + 2 * kSentinel, sentinel);
  for (int32_t& c : q.counts) c = -sentinel;
  kernels.quantizeCount(guarded.data(), stride, left, top, cropW, cropH, q.plane.data() + kSentinel, q.counts + 1);
  return q;
}

struct Interior {
  int32_t histogram[32 + 2];  // with one sentinel on either side
};

Interior interior(const LevelKernels& kernels, const std::vector<uint8_t>& plane, int32_t cropW, int32_t cropH,
                  int32_t sentinel) {
  GuardedBytes guarded(plane.data(), plane.size());
  EXPECT_TRUE(guarded.ok());
  Interior result;
  for (int32_t& h : result.histogram) h = sentinel;
  kernels.countInterior(guarded.data(), cropW, cropH, result.histogram + 1);
  return result;
}

class LevelKernelParity : public testing::KernelSetTest<LevelKernels> {
 protected:
  void expectSameQuantizing(const std::vector<uint8_t>& frame, int32_t stride, int32_t left, int32_t top,
                            int32_t cropW, int32_t cropH) const {
    const size_t planeSize = static_cast<size_t>(cropW) * cropH;
    const Quantized plain = quantize(plainLevelKernels(), frame, stride, left, top, cropW, cropH, 0xEE);
    const Quantized got = quantize(table(), frame, stride, left, top, cropW, cropH, 0x77);
    EXPECT_EQ(0, std::memcmp(plain.plane.data() + kSentinel, got.plane.data() + kSentinel, planeSize));
    EXPECT_EQ(0, std::memcmp(plain.counts + 1, got.counts + 1, 16 * sizeof(int32_t)));
    for (size_t i = 0; i < kSentinel; ++i) {
      EXPECT_EQ(got.plane[i], 0x77);
      EXPECT_EQ(got.plane[kSentinel + planeSize + i], 0x77);
    }
    EXPECT_EQ(got.counts[0], -0x77);
    EXPECT_EQ(got.counts[17], -0x77);
  }

  void expectSameInterior(const std::vector<uint8_t>& plane, int32_t cropW, int32_t cropH) const {
    const Interior plain = interior(plainLevelKernels(), plane, cropW, cropH, -1);
    const Interior got = interior(table(), plane, cropW, cropH, -7);
    for (int k = 0; k < 32; ++k) EXPECT_EQ(got.histogram[k + 1], plain.histogram[k + 1]) << "entry " << k;
    EXPECT_EQ(got.histogram[0], -7);
    EXPECT_EQ(got.histogram[33], -7);
  }
};

TEST_P(LevelKernelParity, QuantizeCountMatchesPlain) {
  const int32_t widths[] = {1, 7, 8, 13, 15, 16, 17, 31, 32, 33, 255, 256, 257, 479, 480};
  const int32_t heights[] = {1, 2, 3, 16, 17, 480};
  for (int32_t cropW : widths) {
    for (int32_t cropH : heights) {
      SCOPED_TRACE(std::to_string(cropW) + "x" + std::to_string(cropH));
      const int32_t stride = cropW + 5, left = 5, top = 2;
      expectSameQuantizing(frameOf(Fill::kNoise, stride, top + cropH, static_cast<uint32_t>(cropW)), stride, left,
                           top, cropW, cropH);
    }
  }
}

// The crop the routine takes of a 1920 x 1080 frame, row step 1920.
TEST_P(LevelKernelParity, QuantizeCountOfTheCentralCropOf1080p) {
  expectSameQuantizing(frameOf(Fill::kBlocks, 1920, 1080, 5), 1920, 720, 300, 480, 480);
}

// One level everywhere, past any 8-bit counter, for each level's edges.
TEST_P(LevelKernelParity, QuantizeCountOfConstantCrops) {
  for (int value : {0, 15, 16, 0x7F, 0x80, 0xC8, 0xEF, 255}) {
    SCOPED_TRACE(value);
    expectSameQuantizing(std::vector<uint8_t>(480 * 480, static_cast<uint8_t>(value)), 480, 0, 0, 480, 480);
  }
}

std::vector<uint8_t> levelsOf(const std::vector<uint8_t>& frame) {
  std::vector<uint8_t> plane(frame.size());
  for (size_t i = 0; i < frame.size(); ++i) plane[i] = static_cast<uint8_t>(frame[i] >> 4);
  return plane;
}

// The widths around the vector sizes, the count's groups of 16 vectors and
// the widest crop; heights from the smallest with an interior.
TEST_P(LevelKernelParity, CountInteriorMatchesPlain) {
  const int32_t widths[] = {3, 4, 17, 18, 19, 33, 34, 35, 255, 256, 257, 258, 478, 479, 480};
  const int32_t heights[] = {3, 4, 5, 17, 480};
  for (Fill fill : {Fill::kBlocks, Fill::kNoise}) {
    for (int32_t cropW : widths) {
      for (int32_t cropH : heights) {
        SCOPED_TRACE(std::string(testing::fillName(fill)) + " " + std::to_string(cropW) + "x" +
                     std::to_string(cropH));
        expectSameInterior(levelsOf(frameOf(fill, cropW, cropH, static_cast<uint32_t>(cropW + cropH))), cropW,
                           cropH);
      }
    }
  }
}

// Every interior pixel flat on one level (counts past any 8-bit counter),
// and none flat at all.
TEST_P(LevelKernelParity, CountInteriorOfUniformPlanes) {
  for (uint8_t level : {0, 9, 15}) {
    SCOPED_TRACE(static_cast<int>(level));
    expectSameInterior(std::vector<uint8_t>(480 * 480, level), 480, 480);
  }
  expectSameInterior(levelsOf(frameOf(Fill::kChecker, 480, 480, 1)), 480, 480);
}

INSTANTIATE_TEST_SUITE_P(Sets, LevelKernelParity, ::testing::ValuesIn(kSets), testing::KernelSetName());

}  // namespace
}  // namespace folvex
