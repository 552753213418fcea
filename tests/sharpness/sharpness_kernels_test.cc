// Every sharpness kernel set against the plain set: the same plane for every
// region size from 0 to 256 (odd and even sides, vector multiples and their
// tails) with nothing written past it, the same counts on decompositions and
// on planes built to stress the block search, the same verdict on whole
// frames. Workspaces are heap blocks of their own, so ASan sees a write past
// the approximations.
#include "sharpness/sharpness_kernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "sharpness/test_frames.h"
#include "support/guarded_bytes.h"
#include "support/kernel_sets.h"
#include "support/padded_plane.h"

namespace folvex {
namespace {

using testing::Frame;

const int32_t kSides[] = {0, 1, 2, 3, 4, 5, 7, 8, 9, 10, 15, 16, 17, 18, 31, 32, 33, 34, 35, 36, 37,
                          63, 64, 65, 66, 100, 127, 128, 129, 130, 255, 256};

const auto kSets = testing::vectorKernelSets<SharpnessKernels>(FOLVEX_NEON_SET(neonSharpnessKernels),
                                                                FOLVEX_X86_SET(sse2SharpnessKernels), nullptr);

std::string sizeName(int32_t qw, int32_t qh) { return std::to_string(qw) + "x" + std::to_string(qh); }

// Two workspaces, one for the plain set and one for the set under test,
// each filled with its own sentinel so an entry left unwritten cannot match.
class SharpnessParity : public testing::KernelSetTest<SharpnessKernels> {
 protected:
  static constexpr int32_t kWantSentinel = 0x11111111;
  static constexpr int32_t kGotSentinel = 0x22222222;

  void SetUp() override {
    KernelSetTest::SetUp();
    std::fill(std::begin(want_->waveletPlane), std::end(want_->waveletPlane), kWantSentinel);
    std::fill(std::begin(got_->waveletPlane), std::end(got_->waveletPlane), kGotSentinel);
  }

  // The first `used` entries equal, every later one still the sentinel; then
  // both planes are sentinels again.
  void expectSamePlane(int32_t used) {
    for (int32_t i = 0; i < used; ++i) ASSERT_EQ(got_->waveletPlane[i], want_->waveletPlane[i]) << "entry " << i;
    const int32_t* const begin = got_->waveletPlane;
    const int32_t* const end = std::end(got_->waveletPlane);
    const int32_t* touched = std::find_if(begin + used, end, [](int32_t v) { return v != kGotSentinel; });
    ASSERT_EQ(touched, end) << "entry " << (touched - begin) << " past the region was written";
    std::fill(want_->waveletPlane, want_->waveletPlane + used, kWantSentinel);
    std::fill(got_->waveletPlane, got_->waveletPlane + used, kGotSentinel);
  }

  std::unique_ptr<HaarWorkspace> want_ = std::make_unique<HaarWorkspace>();
  std::unique_ptr<HaarWorkspace> got_ = std::make_unique<HaarWorkspace>();
};

// The region sits at the frame's far corner, so nothing after it belongs to
// the frame (AddressSanitizer sees a read past it).
Frame frameForRegion(int32_t x0, int32_t y0, int32_t qw, int32_t qh, uint8_t (*pixel)(int32_t x, int32_t y)) {
  Frame f(x0 + qw, y0 + qh, 0);
  for (int32_t y = 0; y < f.height; ++y) {
    for (int32_t x = 0; x < f.width; ++x) f.at(x, y) = pixel(x, y);
  }
  return f;
}

TEST_P(SharpnessParity, SamePlaneForEverySize) {
  const struct {
    const char* name;
    uint8_t (*pixel)(int32_t x, int32_t y);
    bool everySize;
  } contents[] = {
      {"noise",
       [](int32_t x, int32_t y) {
         const uint32_t h = (static_cast<uint32_t>(x) * 73856093u) ^ (static_cast<uint32_t>(y) * 19349663u);
         return static_cast<uint8_t>((h * 2654435761u) >> 24);
       },
       true},
      {"all 255", [](int32_t, int32_t) { return uint8_t{255}; }, false},
      // The largest details at level 1.
      {"checkerboard", [](int32_t x, int32_t y) { return static_cast<uint8_t>(((x ^ y) & 1) ? 255 : 0); }, false},
      {"columns", [](int32_t x, int32_t) { return static_cast<uint8_t>((x & 2) ? 255 : 0); }, false},
  };
  const int32_t someSides[] = {1, 2, 9, 16, 17, 34, 64, 127, 128, 129, 256};
  for (const auto& content : contents) {
    std::vector<int32_t> sides(std::begin(someSides), std::end(someSides));
    if (content.everySize) sides.assign(std::begin(kSides), std::end(kSides));
    for (const int32_t qw : sides) {
      for (const int32_t qh : sides) {
        SCOPED_TRACE(std::string(content.name) + " " + sizeName(qw, qh));
        const int32_t x0 = qw % 5, y0 = qh % 3;
        const Frame f = frameForRegion(x0, y0, qw, qh, content.pixel);
        haarDecomposePlain(*want_, f.pixels.data(), f.width, x0, y0, qw, qh);
        table().haarDecompose(*got_, testing::GuardedBytes(f.pixels).data(), f.width, x0, y0, qw, qh);
        expectSamePlane(qw * qh);
        if (HasFatalFailure()) return;
      }
    }
  }
}

// The search reads the plane and leaves it as it was.
TEST_P(SharpnessParity, SameCountsOnDecompositions) {
  const Frame page = testing::documentPage(300, 300, 7);
  Frame noise(300, 300, 0);
  testing::fillNoise(noise, 3);
  const Frame blurred = testing::gaussianBlur(page, 1.2);
  const struct {
    const char* name;
    const Frame* frame;
  } contents[] = {{"page", &page}, {"blurred page", &blurred}, {"noise", &noise}};
  for (const auto& content : contents) {
    for (const int32_t qw : kSides) {
      for (const int32_t qh : kSides) {
        SCOPED_TRACE(std::string(content.name) + " " + sizeName(qw, qh));
        const int32_t x0 = 300 - qw, y0 = 300 - qh;
        haarDecomposePlain(*want_, content.frame->pixels.data(), 300, x0, y0, qw, qh);
        std::copy(std::begin(want_->waveletPlane), std::end(want_->waveletPlane), got_->waveletPlane);
        const EdgeCounts want = countSharpEdgesPlain(*want_, qw, qh);
        const EdgeCounts got = table().countSharpEdges(*got_, qw, qh);
        ASSERT_EQ(got.edgeCount, want.edgeCount);
        ASSERT_EQ(got.sharpEdgeCount, want.sharpEdgeCount);
        ASSERT_TRUE(std::equal(std::begin(want_->waveletPlane), std::end(want_->waveletPlane), got_->waveletPlane));
      }
    }
  }
}

// Planes no frame gives, over the whole range of details (-128..128): many
// equal sums in a block (the first position must win), the largest sums
// (3 * 128), and blocks whose strongest point is on every row and column.
TEST_P(SharpnessParity, SameCountsOnSyntheticPlanes) {
  const struct {
    const char* name;
    int32_t (*value)(uint32_t random);
  } contents[] = {
      {"full range", [](uint32_t r) { return static_cast<int32_t>(r % 257) - 128; }},
      {"few values", [](uint32_t r) { return static_cast<int32_t>(r % 3) - 1; }},
      {"largest magnitudes", [](uint32_t r) { return (r & 1) ? 128 : -128; }},
      {"near the threshold", [](uint32_t r) { return static_cast<int32_t>(r % 5) + 3; }},
  };
  const int32_t sizes[][2] = {{128, 128}, {256, 256}, {127, 129}, {36, 36}, {65, 34}, {18, 200}};
  uint32_t seed = 12345;
  for (const auto& content : contents) {
    for (const auto& size : sizes) {
      for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(std::string(content.name) + " " + sizeName(size[0], size[1]) + " round " + std::to_string(round));
        for (int32_t& v : want_->waveletPlane) {
          seed = seed * 1664525u + 1013904223u;
          v = content.value(seed >> 8);
        }
        std::copy(std::begin(want_->waveletPlane), std::end(want_->waveletPlane), got_->waveletPlane);
        const EdgeCounts want = countSharpEdgesPlain(*want_, size[0], size[1]);
        const EdgeCounts got = table().countSharpEdges(*got_, size[0], size[1]);
        ASSERT_EQ(got.edgeCount, want.edgeCount);
        ASSERT_EQ(got.sharpEdgeCount, want.sharpEdgeCount);
      }
    }
  }
}

// The plain set's verdict on dense frames against `kernels` on rows with
// each padding (a sentinel in it that would count as edges if read).
void expectSameVerdicts(const SharpnessKernels& kernels, std::initializer_list<int32_t> pads) {
  const int32_t sizes[][2] = {{1920, 1080}, {1080, 1920}, {641, 480}, {257, 259}, {255, 256}, {37, 37}, {36, 400}};
  const auto want = std::make_unique<HaarWorkspace>(), got = std::make_unique<HaarWorkspace>();
  for (const auto& size : sizes) {
    Frame noise(size[0], size[1], 0);
    testing::fillNoise(noise, static_cast<uint32_t>(size[1]));
    const Frame frames[] = {testing::documentPage(size[0], size[1], static_cast<uint32_t>(size[0])), noise};
    for (const Frame& f : frames) {
      BlurMeasures dense;
      measureBlurWith(plainSharpnessKernels(), *want, f.pixels.data(), f.width, f.width, f.height, &dense);
      for (int32_t pad : pads) {
        SCOPED_TRACE(sizeName(size[0], size[1]) + (&f == frames ? " page" : " noise") + ", padding " +
                     std::to_string(pad));
        const testing::Guarded rows(testing::paddedRows(f.pixels, f.width, f.height, f.width + pad, 0xFF));
        BlurMeasures measures;
        measureBlurWith(kernels, *got, rows.data(), f.width + pad, f.width, f.height, &measures);
        testing::expectSameMeasures(measures, dense);
      }
    }
  }
}

TEST_P(SharpnessParity, SameVerdictOnWholeFrames) { expectSameVerdicts(table(), {0, 7, 64}); }

TEST(SharpnessStrides, PlainSetOnPaddedRowsGivesItsDenseVerdict) {
  expectSameVerdicts(plainSharpnessKernels(), {7, 64});
}

INSTANTIATE_TEST_SUITE_P(Sets, SharpnessParity, ::testing::ValuesIn(kSets), testing::KernelSetName());

// The public routines run the set the chooser picks: a vector set where one
// runs, the plain set where the test hook bars them.
TEST(SharpnessKernels, ActiveSetFollowsTheVectorPaths) {
  const SharpnessKernels* active = &activeSharpnessKernels();
  const bool anyRuns = std::any_of(kSets.begin(), kSets.end(), [](const auto& set) { return set.table != nullptr; });
  if (anyRuns) {
    EXPECT_TRUE(std::any_of(kSets.begin(), kSets.end(), [&](const auto& set) { return set.table == active; }));
  } else {
    EXPECT_EQ(active, &plainSharpnessKernels());
  }
  allowVectorKernels(false);
  EXPECT_EQ(&activeSharpnessKernels(), &plainSharpnessKernels());
  allowVectorKernels(true);
}

}  // namespace
}  // namespace folvex
