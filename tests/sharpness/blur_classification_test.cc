#include "sharpness/blur_classification.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "sharpness/blur_workspace_pool.h"
#include "sharpness/haar_wavelet.h"
#include "sharpness/test_frames.h"
#include "support/threads.h"

namespace folvex {
namespace {

using testing::expectSameMeasures;
using testing::Frame;

// The workspace of the tests that run one analysis at a time.
HaarWorkspace& workspace() {
  static const auto w = std::make_unique<HaarWorkspace>();
  return *w;
}

BlurMeasures measuresOf(const Frame& f) {
  BlurMeasures m;
  std::memset(&m, 0xA5, sizeof m);
  measureBlur(workspace(), f.pixels.data(), f.width, f.width, f.height, &m);
  return m;
}

// Lists each quadrant as sharp/total and then the average. GoogleTest evaluates text streamed into
// an expectation just when it fails, so passing checks don't pay for building the string.
std::string describe(const BlurMeasures& m) {
  std::string s;
  for (int i = 0; i < 4; ++i) {
    s += std::to_string(m.counts[i].sharpEdgeCount) + "/" + std::to_string(m.counts[i].edgeCount) + " ";
  }
  return s + "average " + std::to_string(m.average);
}

// A window side is the frame side capped at 256, its origin is half the surplus rounded down, and
// a quadrant is half the window rounded down. For 259 the surplus is 3, so the origin is 1 and the
// quadrant 128; for 35 the quadrant is 17 and one pixel is left over.
TEST(BlurWindow, CentredAtMost256Square) {
  struct Case {
    int32_t side, origin, quadrant;
  };
  const Case cases[] = {{0, 0, 0},     {1, 0, 0},     {35, 0, 17},     {36, 0, 18},    {200, 0, 100},
                        {201, 0, 100}, {255, 0, 127}, {256, 0, 128},   {257, 0, 128},  {258, 1, 128},
                        {259, 1, 128}, {260, 2, 128}, {1080, 412, 128}, {1920, 832, 128}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.side);
    // The fixed side of 300 gives origin 22 and quadrant 128. Varying one side at a time, then
    // swapping the roles, shows that the axes are computed independently and not exchanged.
    const BlurWindow across = blurWindowFor(c.side, 300);
    EXPECT_EQ(across.x0, c.origin);
    EXPECT_EQ(across.qw, c.quadrant);
    EXPECT_EQ(across.y0, 22);
    EXPECT_EQ(across.qh, 128);
    const BlurWindow down = blurWindowFor(300, c.side);
    EXPECT_EQ(down.y0, c.origin);
    EXPECT_EQ(down.qh, c.quadrant);
    EXPECT_EQ(down.x0, 22);
    EXPECT_EQ(down.qw, 128);
  }
}

TEST(BlurWindow, ExtentEndsAtTheLastWindowPixel) {
  struct Case {
    int32_t width, height;
    int64_t extent;
  };
  const Case cases[] = {
      {0, 0, 0},
      {1, 1, 0},
      {1, 1000, 0},
      {1000, 1, 0},
      {2, 2, 4},
      {3, 3, 5},
      {201, 201, 199 * 201 + 200},
      {256, 256, 65536},
      {258, 258, 256 * 258 + 257},
      {1920, 1080, int64_t{667} * 1920 + 1088},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    EXPECT_EQ(blurWindowExtent(c.width, c.width, c.height), c.extent);
  }
  // Padded rows: the window's last row starts a stride further per row.
  EXPECT_EQ(blurWindowExtent(2000, 1920, 1080), int64_t{667} * 2000 + 1088);
  EXPECT_EQ(blurWindowExtent(5, 3, 3), 7);
}

// The step frame placed where the window rule says gives 21 sharp edges in
// every quadrant, in both directions; a window one pixel off would not.
TEST(IsFrameBlurred, StepFrameSeenThroughTheWindow) {
  const int32_t sizes[][2] = {{256, 256}, {257, 257}, {258, 258}, {259, 256}, {256, 261}, {1920, 1080}, {641, 480}};
  for (const auto& size : sizes) {
    for (const bool transpose : {false, true}) {
      SCOPED_TRACE(std::to_string(size[0]) + "x" + std::to_string(size[1]) + (transpose ? " rows" : " columns"));
      Frame f = testing::columnStepFrame(size[0], size[1], 65, 0);
      if (transpose) f = testing::transposed(f);
      const BlurMeasures m = measuresOf(f);
      for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(m.counts[i].edgeCount, 21) << describe(m);
        EXPECT_EQ(m.counts[i].sharpEdgeCount, 21) << describe(m);
        EXPECT_EQ(m.share[i], 1.0f);
      }
      EXPECT_EQ(m.average, 1.0f);
      EXPECT_FALSE(m.blurred);
      EXPECT_FALSE(isPooledFrameBlurred(f.pixels.data(), f.width, f.height));
    }
  }
}

TEST(IsFrameBlurred, FramesWithoutEdgesAreBlurred) {
  struct Case {
    const char* name;
    Frame frame;
  };
  const Case cases[] = {
      {"empty", Frame(0, 0, 0)},
      {"one pixel", Frame(1, 1, 255)},
      {"one grey", Frame(640, 480, 128)},
      {"white", Frame(1920, 1080, 255)},
      // Steps on pair boundaries at every level leave no detail at all.
      {"steps at 64 and 192", testing::columnStepFrame(256, 256, 64, 0)},
      {"steps at 64 and 192, rows", testing::transposed(testing::columnStepFrame(256, 256, 64, 0))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const BlurMeasures m = measuresOf(c.frame);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(m.counts[i].edgeCount, 0) << describe(m);
      EXPECT_EQ(m.counts[i].sharpEdgeCount, 0);
      // A quadrant without edges must have share 0, not the NaN that 0 / 0 would give; a NaN would
      // also fail this comparison.
      EXPECT_EQ(m.share[i], 0.0f);
    }
    EXPECT_EQ(m.average, 0.0f);
    EXPECT_TRUE(m.blurred);
  }
}

TEST(IsFrameBlurred, CheckerboardHasOnlyLevelOneEdges) {
  Frame f(256, 256, 0);
  for (int32_t y = 0; y < 256; ++y) {
    for (int32_t x = 0; x < 256; ++x) f.at(x, y) = ((x ^ y) & 1) ? 255 : 0;
  }
  const BlurMeasures m = measuresOf(f);
  for (int i = 0; i < 4; ++i) {
    // A quadrant of 128 has 8 x 8 tiles, of which the last row and column are not examined,
    // leaving 7 * 7 = 49. Each 2 x 2 cell averages to 127, so levels 2 and 3 see a flat plane and
    // add no edges. The strengths 127, 0, 0 do not fall strictly from level 2 to level 3, so none
    // is sharp.
    EXPECT_EQ(m.counts[i].edgeCount, 49) << describe(m);
    EXPECT_EQ(m.counts[i].sharpEdgeCount, 0);
  }
  EXPECT_TRUE(m.blurred);
}

// Frames of mid grey with features in chosen 16 x 16 tiles of one quadrant.
class TileFrame {
 public:
  // The background is 127 because a 0/255 checkerboard cell also averages to 127 under truncating
  // division: (0 + 255) / 2 = 127 in both rows. A checkered tile therefore vanishes into its
  // surroundings above level 1.
  TileFrame(int32_t width, int32_t height) : frame_(width, height, 127), window_(blurWindowFor(width, height)) {}

  // Sets the 2 x 2 pixels behind level-1 coefficient (r, c) of the tile.
  TileFrame& cell(int quadrant, int32_t tileRow, int32_t tileColumn, int32_t r, int32_t c, uint8_t topLeft,
                  uint8_t topRight, uint8_t bottomLeft, uint8_t bottomRight) {
    // A tile is 16 pixels wide and a level-1 coefficient covers 2, so r and c run from 0 to 7. In
    // a 256 x 256 frame, cell (7, 7) of tile (2, 3) in quadrant 0 starts at x = 48 + 14 = 62 and y
    // = 32 + 14 = 46.
    const int32_t x = originX(quadrant) + 16 * tileColumn + 2 * c;
    const int32_t y = originY(quadrant) + 16 * tileRow + 2 * r;
    frame_.at(x, y) = topLeft;
    frame_.at(x + 1, y) = topRight;
    frame_.at(x, y + 1) = bottomLeft;
    frame_.at(x + 1, y + 1) = bottomRight;
    return *this;
  }

  // Single-pixel checkerboard: strength 127 at level 1, none above.
  TileFrame& checker(int quadrant, int32_t tileRow, int32_t tileColumn) {
    for (int32_t dy = 0; dy < 16; ++dy) {
      for (int32_t dx = 0; dx < 16; ++dx) {
        pixel(quadrant, tileRow, tileColumn, dx, dy) = ((dx ^ dy) & 1) ? 255 : 0;
      }
    }
    return *this;
  }

  // The leading pixel columns of the tile, equal down all its 16 rows.
  TileFrame& columns(int quadrant, int32_t tileRow, int32_t tileColumn, std::initializer_list<uint8_t> values) {
    // Columns beyond the given values keep what they held, normally the grey 127. More than 16
    // values would spill into the next tile.
    int32_t dx = 0;
    for (const uint8_t v : values) {
      for (int32_t dy = 0; dy < 16; ++dy) pixel(quadrant, tileRow, tileColumn, dx, dy) = v;
      ++dx;
    }
    return *this;
  }

  // Column 1 of the tile raised by `rise`: strength rise / 2 at level 1,
  // about a quarter and an eighth of it at levels 2 and 3.
  TileFrame& step(int quadrant, int32_t tileRow, int32_t tileColumn, int32_t rise) {
    // The rise may be at most 128, since 127 + 128 = 255 is the largest pixel value and the cast
    // would wrap beyond it. A rise of 22 gives the pair (127, 149) with average 138 and strength
    // 11; then (138, 127) gives 6 at level 2, and (132, 127) gives 3 at level 3.
    return columns(quadrant, tileRow, tileColumn, {127, static_cast<uint8_t>(127 + rise)});
  }

  const Frame& frame() const { return frame_; }

 private:
  // Bit 0 of the quadrant number selects the right half and bit 1 the lower half, so 0 to 3 are
  // top left, top right, bottom left and bottom right, the order in which the counts are checked.
  int32_t originX(int quadrant) const { return window_.x0 + (quadrant & 1) * window_.qw; }
  int32_t originY(int quadrant) const { return window_.y0 + (quadrant >> 1) * window_.qh; }
  uint8_t& pixel(int quadrant, int32_t tileRow, int32_t tileColumn, int32_t dx, int32_t dy) {
    return frame_.at(originX(quadrant) + 16 * tileColumn + dx, originY(quadrant) + 16 * tileRow + dy);
  }

  Frame frame_;
  BlurWindow window_;
};

TEST(IsFrameBlurred, BlockSearchAndJudgement) {
  // Level-1 cells: (R, D, C) = (-12, 0, 0), sum 12, strength 12; (-6, -6, 0),
  // sum 12, strength 8; (-6, -6, 6), sum 18, strength 10.
  const uint8_t strong[4] = {127, 151, 127, 151};
  // The rows average 133 and 145 and the cell 139, the same as the strong cell. The root of 36 +
  // 36 truncates to 8, which is too weak for an edge although the sum equals that of the strong
  // cell.
  const uint8_t weak[4] = {127, 139, 139, 151};
  // The root of 3 * 36 = 108 truncates to 10, one short of an edge, while the sum of 18 beats the
  // strong cell's 12.
  const uint8_t wide[4] = {127, 127, 127, 151};
  // Both cells of a case must land in the same tile, because the search picks one candidate per
  // tile and level; in different tiles they would not compete.
  auto put = [](TileFrame& t, int32_t r, int32_t c, const uint8_t (&v)[4]) {
    t.cell(0, 2, 3, r, c, v[0], v[1], v[2], v[3]);
  };
  struct Case {
    const char* name;
    TileFrame frame;
    EdgeCounts want;
  };
  std::vector<Case> cases;
  {
    TileFrame t(256, 256);
    put(t, 0, 0, strong);
    put(t, 0, 1, weak);
    cases.push_back({"equal sums: the first wins (strong)", t, {1, 1}});
  }
  {
    TileFrame t(256, 256);
    put(t, 0, 0, weak);
    put(t, 0, 1, strong);
    cases.push_back({"equal sums: the first wins (weak)", t, {0, 0}});
  }
  {
    TileFrame t(256, 256);
    put(t, 3, 5, wide);
    // This cell alone would count as an edge, as the next case shows. It loses to the larger sum
    // at (3, 5), whose strength of 10 is then rejected, so the tile yields nothing.
    put(t, 7, 7, strong);
    cases.push_back({"found by the sum, judged by the root", t, {0, 0}});
  }
  {
    TileFrame t(256, 256);
    put(t, 7, 7, strong);
    cases.push_back({"last cell of a tile", t, {1, 1}});
  }
  // step returns a reference to the temporary TileFrame. The Case copies it within the same full
  // expression, before the temporary is destroyed.
  cases.push_back({"strength 10 is no edge", TileFrame(256, 256).step(0, 0, 0, 20), {0, 0}});
  cases.push_back({"strength 11 is an edge", TileFrame(256, 256).step(0, 0, 0, 22), {1, 1}});
  // Found at level 1 with strengths 127, 0, 0.
  cases.push_back({"equal strengths are not sharp", TileFrame(256, 256).checker(0, 6, 6), {1, 0}});
  // Edges at all three levels: 0, 48, 39 found at levels 3 and 2, and
  // 48, 48, 39 at level 1.
  cases.push_back({"equal strengths at levels 1 and 2", TileFrame(256, 256).columns(0, 4, 2, {0, 0, 48, 144}), {3, 0}});
  cases.push_back({"last tile row is not examined", TileFrame(256, 256).checker(0, 7, 3), {0, 0}});
  cases.push_back({"last tile column is not examined", TileFrame(256, 256).checker(0, 3, 7), {0, 0}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const BlurMeasures m = measuresOf(c.frame.frame());
    EXPECT_EQ(m.counts[0].edgeCount, c.want.edgeCount) << describe(m);
    EXPECT_EQ(m.counts[0].sharpEdgeCount, c.want.sharpEdgeCount) << describe(m);
    // The features all lie in quadrant 0, so an edge counted elsewhere would mean that a quadrant
    // read its neighbour's pixels or kept results from an earlier one.
    for (int i = 1; i < 4; ++i) EXPECT_EQ(m.counts[i].edgeCount, 0) << describe(m);
  }
}

TEST(IsFrameBlurred, AverageOfTheSharesAgainstTheLimit) {
  struct Case {
    const char* name;
    int quadrant;
    int checkers;  // edges that are not sharp, beside one sharp edge
    float average;
    bool blurred;
  };
  const Case cases[] = {
      // 0.2f * 0.25f is exactly 0.05f: not below the limit.
      {"one sharp among five", 0, 4, 0.05f, false},
      {"one sharp among five, bottom right", 3, 4, 0.05f, false},
      {"one sharp among six", 1, 5, (1.0f / 6.0f) * 0.25f, true},
      {"one sharp among four", 2, 3, 0.0625f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TileFrame t(256, 256);
    t.step(c.quadrant, 0, 0, 22);
    for (int i = 0; i < c.checkers; ++i) t.checker(c.quadrant, 1 + i, 1 + i);
    const BlurMeasures m = measuresOf(t.frame());
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(m.counts[i].edgeCount, i == c.quadrant ? c.checkers + 1 : 0) << describe(m);
      EXPECT_EQ(m.counts[i].sharpEdgeCount, i == c.quadrant ? 1 : 0) << describe(m);
    }
    EXPECT_EQ(m.average, c.average);
    EXPECT_EQ(m.blurred, c.blurred);
    EXPECT_EQ(isPooledFrameBlurred(t.frame().pixels.data(), 256, 256), c.blurred);
  }
}

// Below 36 pixels a quadrant side is at most 17: no level has a block.
TEST(IsFrameBlurred, NarrowOrLowFramesAreBlurred) {
  struct Case {
    int32_t width, height;
    bool blurred;
  };
  // At 36 the quadrant is 18, giving 9 level-1 coefficients, one more than an 8-wide block; at 35
  // it is 17, giving 8, and no block is examined. One short side is enough to leave nothing to
  // search, as 35 x 400 and 400 x 35 show.
  const Case cases[] = {{36, 36, false}, {35, 36, true}, {36, 35, true}, {35, 400, true}, {400, 35, true}, {37, 37, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    TileFrame t(c.width, c.height);
    // A rise of 60 gives strengths 30, 15 and 8, clearly sharp, so a blurred verdict here can come
    // just from the missing blocks. The tiles still fit, because the smallest quadrant side is 17
    // and a tile needs 16.
    for (int q = 0; q < 4; ++q) t.step(q, 0, 0, 60);
    const BlurMeasures m = measuresOf(t.frame());
    EXPECT_EQ(m.blurred, c.blurred) << describe(m);
    if (c.blurred) {
      for (int i = 0; i < 4; ++i) EXPECT_EQ(m.counts[i].edgeCount, 0);
    }
  }
}

// Negative sides (the native method rejects them; the routine must still be
// safe): an empty window that reads nothing and finds no edge.
TEST(IsFrameBlurred, NegativeSidesReadNothing) {
  const int32_t cases[][2] = {{300, -5}, {-5, 300}, {300, -6}, {-1, -1}, {INT32_MIN, 300}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c[0]) + "x" + std::to_string(c[1]));
    EXPECT_EQ(blurWindowExtent(c[0], c[0], c[1]), 0);
    BlurMeasures m{};
    measureBlur(workspace(), nullptr, c[0], c[0], c[1], &m);
    EXPECT_TRUE(m.blurred);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(m.counts[i].edgeCount, 0);
  }
}

// Odd quadrant sizes: the frame ends at the window's edge, so a read past a
// quadrant's last row or column would leave the allocation; pixels outside
// the window, including the last row and column of odd sides, never count.
TEST(IsFrameBlurred, OnlyTheWindowIsRead) {
  const int32_t sizes[][2] = {{201, 201}, {200, 300}, {99, 77}, {257, 257}, {258, 259}, {640, 480}, {1920, 1080}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(std::to_string(size[0]) + "x" + std::to_string(size[1]));
    Frame inside = testing::documentPage(size[0], size[1], 5);
    Frame outside = inside;
    const BlurWindow w = blurWindowFor(size[0], size[1]);
    testing::Frame noise(size[0], size[1], 0);
    testing::fillNoise(noise, 99);
    for (int32_t y = 0; y < size[1]; ++y) {
      for (int32_t x = 0; x < size[0]; ++x) {
        // The bounds use twice the quadrant size, not the frame size. For 201 x 201 the window
        // covers columns 0 to 199, so column 200 counts as outside and receives noise.
        const bool inWindow = x >= w.x0 && x < w.x0 + 2 * w.qw && y >= w.y0 && y < w.y0 + 2 * w.qh;
        if (!inWindow) outside.at(x, y) = noise.at(x, y);
      }
    }
    const BlurMeasures a = measuresOf(inside);
    expectSameMeasures(a, measuresOf(outside));
    // Guards against an empty comparison: two results without any edges would match even if the
    // window were wrong.
    EXPECT_GT(a.counts[0].edgeCount + a.counts[3].edgeCount, 0) << describe(a);
  }
}

TEST(IsFrameBlurred, SharpPageAndItsGaussianBlur) {
  struct Case {
    int32_t width, height;
    uint32_t seed;
  };
  const Case cases[] = {{640, 480, 1}, {1280, 720, 2}, {480, 640, 3}, {300, 220, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    const Frame page = testing::documentPage(c.width, c.height, c.seed);
    const BlurMeasures sharp = measuresOf(page);
    EXPECT_FALSE(sharp.blurred) << describe(sharp);
    for (const double sigma : {2.0, 3.0}) {
      const BlurMeasures soft = measuresOf(testing::gaussianBlur(page, sigma));
      EXPECT_TRUE(soft.blurred) << "sigma " << sigma << ": " << describe(soft);
    }
  }
}

TEST(ComputeSharpEdgeRatio, OneQuadrantAlone) {
  const Frame f = testing::columnStepFrame(256, 256, 65, 0);
  const auto ws = std::make_unique<HaarWorkspace>();
  // Analyses the bottom right quadrant, at (128, 128) in rows of 256 pixels. The call leaves its
  // decomposition in the workspace, and the edgeStrength and countSharpEdgesPlain checks below
  // read it, so it must come first.
  EXPECT_EQ(computeSharpEdgeRatio(*ws, f.pixels.data(), 256, 128, 128, 128, 128), 1.0f);
  // Levels 1 to 3 of the step at quadrant column 65, found at level 1.
  EXPECT_EQ(edgeStrength(*ws, 1, 0, 32, 128, 128), 127);
  EXPECT_EQ(edgeStrength(*ws, 2, 0, 16, 128, 128), 64);
  EXPECT_EQ(edgeStrength(*ws, 3, 0, 8, 128, 128), 32);
  EXPECT_EQ(edgeStrength(*ws, 1, 0, 31, 128, 128), 0);
  const EdgeCounts counts = countSharpEdgesPlain(*ws, 128, 128);
  EXPECT_EQ(counts.edgeCount, 21);
  EXPECT_EQ(counts.sharpEdgeCount, 21);
}

// Overlapping analyses in the pool on more threads than it has workspaces
// (so some wait for one) give exactly the one-at-a-time results.
TEST(MeasureBlur, ThreadsGetTheSequentialResults) {
  FOLVEX_REQUIRE_THREADS();
  std::vector<Frame> frames;
  for (int32_t i = 0; i < kBlurWorkspaceCount + 4; ++i) {
    const int32_t size = i % 8;
    const Frame page = testing::documentPage(320 + 64 * size, 240 + 48 * size, static_cast<uint32_t>(i));
    frames.push_back(i % 3 == 2 ? testing::gaussianBlur(page, 1.0 + 0.3 * size) : page);
  }
  std::vector<BlurMeasures> sequential;
  for (const Frame& f : frames) sequential.push_back(measuresOf(f));

  constexpr int kRounds = 30;
  std::vector<std::vector<BlurMeasures>> seen(frames.size(), std::vector<BlurMeasures>(kRounds));
  std::vector<std::thread> threads;
  for (size_t t = 0; t < frames.size(); ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < kRounds; ++round) {
        measurePooledBlur(frames[t].pixels.data(), frames[t].width, frames[t].height, &seen[t][round]);
      }
    });
  }
  for (std::thread& t : threads) t.join();
  for (size_t t = 0; t < frames.size(); ++t) {
    for (int round = 0; round < kRounds; ++round) {
      SCOPED_TRACE("frame " + std::to_string(t) + " round " + std::to_string(round));
      expectSameMeasures(seen[t][round], sequential[t]);
    }
  }
}

}  // namespace
}  // namespace folvex
