// The vector-friendly kernels against the definitions, on every size class:
// empty, single, odd and even sides, vector multiples and their +1 tails, up
// to the largest region of 256 x 256.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "sharpness/blur_classification.h"
#include "sharpness/haar_fused.h"
#include "sharpness/haar_wavelet.h"
#include "sharpness/test_frames.h"
#include "support/neon_paths.h"

namespace folvex {
namespace {

using Decompose = void (*)(const uint8_t*, int32_t, int32_t, int32_t, int32_t, int32_t);
using Count = EdgeCounts (*)(int32_t, int32_t);

struct Path {
  const char* name;
  Decompose decompose;
  Count count;
};

std::vector<Path> vectorPaths() {
  std::vector<Path> paths = {{"fused", &fused::haarDecompose, &fused::countSharpEdges},
                             {"dispatched", &haarDecompose, &countSharpEdges}};
#if FOLVEX_TEST_NEON_KERNELS
  if (testing::neonKernelsRunnable()) paths.push_back({"neon", &fused_neon::haarDecompose, &fused_neon::countSharpEdges});
#endif
  return paths;
}

const int32_t kSides[] = {0, 1, 2, 3, 7, 8, 9, 15, 16, 17, 31, 34, 63, 64, 65, 100, 127, 128, 129, 255, 256};

// Decomposes with `decompose` over a plane full of `sentinel` and returns
// the first qw * qh entries plus a margin after them.
std::vector<int32_t> planeAfter(Decompose decompose, const testing::Frame& f, int32_t x0, int32_t y0, int32_t qw,
                                int32_t qh, int32_t sentinel) {
  for (int32_t& v : waveletPlane) v = sentinel;
  decompose(f.pixels.data(), f.width, x0, y0, qw, qh);
  const int32_t end = qw * qh + 64 < kWaveletPlaneSize ? qw * qh + 64 : kWaveletPlaneSize;
  return std::vector<int32_t>(waveletPlane, waveletPlane + end);
}

TEST(HaarParity, SamePlaneForEverySize) {
  for (const int32_t qw : kSides) {
    for (const int32_t qh : kSides) {
      SCOPED_TRACE(std::to_string(qw) + "x" + std::to_string(qh));
      // The region sits at the frame's far corner: nothing after it is ours.
      const int32_t x0 = qw % 5, y0 = qh % 3;
      testing::Frame f(x0 + qw, y0 + qh, 0);
      testing::fillNoise(f, static_cast<uint32_t>(qw * 257 + qh));
      const std::vector<int32_t> want = planeAfter(&haarDecomposePlain, f, x0, y0, qw, qh, 0x11111111);
      for (const Path& path : vectorPaths()) {
        SCOPED_TRACE(path.name);
        // A different sentinel, so an entry left unwritten cannot match.
        const std::vector<int32_t> got = planeAfter(path.decompose, f, x0, y0, qw, qh, 0x22222222);
        ASSERT_EQ(got.size(), want.size());
        const size_t used = static_cast<size_t>(qw) * qh;
        for (size_t i = 0; i < got.size(); ++i) {
          if (i < used) {
            ASSERT_EQ(got[i], want[i]) << "entry " << i;
          } else {
            ASSERT_EQ(got[i], 0x22222222) << "entry " << i << " past the region";
          }
        }
      }
    }
  }
}

TEST(HaarParity, SameEdgeCountsForEverySize) {
  struct Content {
    const char* name;
    testing::Frame frame;
  };
  const testing::Frame page = testing::documentPage(300, 300, 7);
  testing::Frame noise(300, 300, 0);
  testing::fillNoise(noise, 3);
  const Content contents[] = {{"page", page}, {"blurred page", testing::gaussianBlur(page, 1.2)}, {"noise", noise}};
  for (const Content& content : contents) {
    for (const int32_t qw : kSides) {
      for (const int32_t qh : kSides) {
        if (qw > 128 || qh > 128) continue;  // quadrants are never larger
        SCOPED_TRACE(std::string(content.name) + " " + std::to_string(qw) + "x" + std::to_string(qh));
        haarDecomposePlain(content.frame.pixels.data(), 300, 40, 30, qw, qh);
        const EdgeCounts want = countSharpEdgesPlain(qw, qh);
        for (const Path& path : vectorPaths()) {
          SCOPED_TRACE(path.name);
          const EdgeCounts got = path.count(qw, qh);
          ASSERT_EQ(got.edgeCount, want.edgeCount);
          ASSERT_EQ(got.sharpEdgeCount, want.sharpEdgeCount);
        }
      }
    }
  }
}

}  // namespace
}  // namespace folvex
