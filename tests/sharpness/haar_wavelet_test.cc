#include "sharpness/haar_wavelet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sharpness/sharpness_kernels.h"
#include "sharpness/sharpness_steps.h"
#include "support/guarded_bytes.h"
#include "support/kernel_sets.h"

namespace folvex {
namespace {

// A deterministic region with both signs of every detail.
std::vector<uint8_t> noiseFrame(int32_t width, int32_t height, uint32_t seed) {
  std::vector<uint8_t> frame(static_cast<size_t>(width) * height);
  for (uint8_t& p : frame) {
    seed = seed * 1664525u + 1013904223u;
    p = static_cast<uint8_t>(seed >> 24);
  }
  return frame;
}

using Grid = std::vector<std::vector<int32_t>>;  // [row][column]

// One level computed block by block from its input grid, out of place: the
// 2 x 2 cell (2r, 2c) gives the average and the three details at (r, c).
struct Level {
  Grid approximation, right, lower, corner;
};

Level referenceLevel(const Grid& in) {
  const size_t h = in.size() / 2;
  const size_t w = in.empty() ? 0 : in[0].size() / 2;
  Level out{Grid(h, std::vector<int32_t>(w)), Grid(h, std::vector<int32_t>(w)),
            Grid(h, std::vector<int32_t>(w)), Grid(h, std::vector<int32_t>(w))};
  for (size_t r = 0; r < h; ++r) {
    for (size_t c = 0; c < w; ++c) {
      const int32_t p = in[2 * r][2 * c], q = in[2 * r][2 * c + 1];
      const int32_t s = in[2 * r + 1][2 * c], t = in[2 * r + 1][2 * c + 1];
      const int32_t topAverage = (p + q) / 2, topDetail = p - topAverage;
      const int32_t bottomAverage = (s + t) / 2, bottomDetail = s - bottomAverage;
      out.approximation[r][c] = (topAverage + bottomAverage) / 2;
      out.lower[r][c] = topAverage - out.approximation[r][c];
      out.right[r][c] = (topDetail + bottomDetail) / 2;
      out.corner[r][c] = topDetail - out.right[r][c];
    }
  }
  return out;
}

// The decomposition as first written: the Haar step in place along every
// row of a level's block, then along every column, each line through a copy
// (an odd line's last value carried), on a grid of the whole region.
void separableStep(std::vector<int32_t*> line) {
  const size_t half = line.size() / 2;
  std::vector<int32_t> out;
  for (size_t i = 0; i < half; ++i) out.push_back((*line[2 * i] + *line[2 * i + 1]) / 2);
  for (size_t i = 0; i < half; ++i) out.push_back(*line[2 * i] - out[i]);
  if (line.size() & 1) out.push_back(*line.back());
  for (size_t i = 0; i < line.size(); ++i) *line[i] = out[i];
}

Grid separableDecomposition(Grid g) {
  const size_t qh = g.size(), qw = qh == 0 ? 0 : g[0].size();
  for (size_t level = 1; level <= 3; ++level) {
    const size_t width = qw >> (level - 1), height = qh >> (level - 1);
    for (size_t r = 0; r < height; ++r) {
      std::vector<int32_t*> row;
      for (size_t c = 0; c < width; ++c) row.push_back(&g[r][c]);
      separableStep(row);
    }
    for (size_t c = 0; c < width; ++c) {
      std::vector<int32_t*> column;
      for (size_t r = 0; r < height; ++r) column.push_back(&g[r][c]);
      separableStep(column);
    }
  }
  return g;
}

// Every set: the definition, and the vector sets this build has.
std::vector<testing::KernelSet<SharpnessKernels>> allSets() {
  return testing::withPlainSet(plainSharpnessKernels(),
                               testing::vectorKernelSets<SharpnessKernels>(FOLVEX_NEON_SET(neonSharpnessKernels),
                                                                           FOLVEX_X86_SET(sse2SharpnessKernels), nullptr));
}

// A workspace of the test's own (too large for the stack).
class HaarDecompose : public testing::KernelSetTest<SharpnessKernels> {
 protected:
  int32_t planeAt(int32_t qw, int32_t row, int32_t column) const { return plane()[row * qw + column]; }
  int32_t* plane() const { return ws_->waveletPlane; }
  HaarWorkspace& ws() { return *ws_; }

 private:
  std::unique_ptr<HaarWorkspace> ws_ = std::make_unique<HaarWorkspace>();
};

TEST(HaarStep, PairsRoundTowardZero) {
  struct Pair {
    int32_t first, second, average, detail;
  };
  const Pair pairs[] = {{10, 21, 15, -5}, {21, 10, 15, 6}, {-3, -4, -3, 0}, {-4, -3, -3, -1},
                        {-3, 0, -1, -2},  {-128, 128, 0, -128}, {-1, 0, 0, -1}, {255, 255, 255, 0}};
  for (const Pair& p : pairs) {
    SCOPED_TRACE(std::to_string(p.first) + ", " + std::to_string(p.second));
    const HaarPair got = haarPair(p.first, p.second);
    EXPECT_EQ(got.average, p.average);
    EXPECT_EQ(got.detail, p.detail);
  }
}

// Every plane entry, the carried values of odd lines included, against the
// separable passes on odd and even sizes.
TEST_P(HaarDecompose, MatchesTheSeparablePassesEverywhere) {
  const int32_t sides[] = {0, 1, 2, 3, 5, 6, 7, 9, 12, 13, 14, 17, 30, 31, 33, 62, 65, 127, 128, 129, 255, 256};
  for (const int32_t qw : sides) {
    for (const int32_t qh : sides) {
      SCOPED_TRACE(std::to_string(qw) + "x" + std::to_string(qh));
      const std::vector<uint8_t> frame = noiseFrame(qw, qh, static_cast<uint32_t>(qw * 7 + qh));
      Grid in(static_cast<size_t>(qh), std::vector<int32_t>(static_cast<size_t>(qw)));
      for (int32_t r = 0; r < qh; ++r) {
        for (int32_t c = 0; c < qw; ++c) in[r][c] = frame[static_cast<size_t>(r) * qw + c];
      }
      const Grid want = separableDecomposition(in);
      table().haarDecompose(ws(), testing::GuardedBytes(frame).data(), qw, 0, 0, qw, qh);
      for (int32_t r = 0; r < qh; ++r) {
        for (int32_t c = 0; c < qw; ++c) ASSERT_EQ(planeAt(qw, r, c), want[r][c]) << r << "," << c;
      }
    }
  }
}

// Every set against the block-wise reference, level by level, on regions
// with odd sizes and offsets; the frame ends where the region ends, right
// before an inaccessible page, so any read past it faults.
TEST_P(HaarDecompose, MatchesTheBlockwiseLevels) {
  struct Case {
    int32_t qw, qh, x0, y0;
  };
  const Case cases[] = {{128, 128, 0, 0}, {128, 128, 5, 3}, {127, 128, 1, 0}, {128, 127, 0, 2},
                        {100, 100, 0, 0}, {17, 9, 3, 4},    {9, 17, 0, 1},    {8, 8, 1, 1},
                        {7, 3, 0, 0},     {3, 2, 2, 0},     {1, 1, 0, 0},     {0, 5, 0, 0},
                        {256, 256, 0, 0}};
  const int32_t kSentinel = -77777;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.qw) + "x" + std::to_string(c.qh) + " at " + std::to_string(c.x0) + "," +
                 std::to_string(c.y0));
    const int32_t frameWidth = c.x0 + c.qw;
    const int32_t frameHeight = c.y0 + c.qh;
    std::vector<uint8_t> frame = noiseFrame(frameWidth, frameHeight, static_cast<uint32_t>(c.qw * 1000 + c.qh));
    std::fill(plane(), plane() + kWaveletPlaneSize, kSentinel);
    table().haarDecompose(ws(), testing::GuardedBytes(frame).data(), frameWidth, c.x0, c.y0, c.qw, c.qh);

    Grid in(static_cast<size_t>(c.qh), std::vector<int32_t>(static_cast<size_t>(c.qw)));
    for (int32_t r = 0; r < c.qh; ++r) {
      for (int32_t col = 0; col < c.qw; ++col) {
        in[r][col] = frame[static_cast<size_t>(c.y0 + r) * frameWidth + c.x0 + col];
      }
    }
    for (int32_t level = 1; level <= 3; ++level) {
      const Level want = referenceLevel(in);
      const int32_t wk = c.qw >> level, hk = c.qh >> level;
      ASSERT_EQ(want.right.size(), static_cast<size_t>(hk));
      for (int32_t r = 0; r < hk; ++r) {
        for (int32_t col = 0; col < wk; ++col) {
          ASSERT_EQ(planeAt(c.qw, r, wk + col), want.right[r][col]) << "R" << level << " " << r << "," << col;
          ASSERT_EQ(planeAt(c.qw, hk + r, col), want.lower[r][col]) << "D" << level << " " << r << "," << col;
          ASSERT_EQ(planeAt(c.qw, hk + r, wk + col), want.corner[r][col]) << "C" << level << " " << r << "," << col;
          if (level == 3) {
            ASSERT_EQ(planeAt(c.qw, r, col), want.approximation[r][col]) << "A3 " << r << "," << col;
          }
        }
      }
      in = want.approximation;
    }
    // Only the first qw * qh entries are written.
    const int32_t used = c.qw * c.qh;
    for (int32_t i = used; i < kWaveletPlaneSize; ++i) ASSERT_EQ(plane()[i], kSentinel) << i;
  }
}

TEST_P(HaarDecompose, EqualPixelsGiveOnlyTheirValue) {
  const int32_t qw = 128, qh = 128;
  const std::vector<uint8_t> frame(static_cast<size_t>(qw) * qh, 200);
  table().haarDecompose(ws(), testing::GuardedBytes(frame).data(), qw, 0, 0, qw, qh);
  for (int32_t r = 0; r < qh; ++r) {
    for (int32_t c = 0; c < qw; ++c) {
      ASSERT_EQ(planeAt(qw, r, c), (r < 16 && c < 16) ? 200 : 0) << r << "," << c;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Sets, HaarDecompose, ::testing::ValuesIn(allSets()), testing::KernelSetName());

}  // namespace
}  // namespace folvex
