#include "yuv/yuv_utils.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/log_capture.h"

namespace folvex {
namespace {

using ::testing::ElementsAreArray;
using ::testing::MatchesRegex;

using Bytes = std::vector<uint8_t>;

size_t frameBytes(int32_t width, int32_t height) { return static_cast<size_t>(width) * height * 3 / 2; }

// A frame whose bytes differ from their neighbours' and, for frames of up to
// 256 bytes, from every other byte.
Bytes numberedFrame(int32_t width, int32_t height) {
  Bytes frame(frameBytes(width, height));
  for (size_t n = 0; n < frame.size(); ++n) frame[n] = static_cast<uint8_t>(n * 167 + n / 256 * 13 + 5);
  return frame;
}

// The expected results, written from the destination's side: for each output
// position, where in the source it comes from.
struct Nv21View {
  const Bytes& bytes;
  int32_t width;
  int32_t height;
  uint8_t luma(int32_t row, int32_t col) const { return bytes[static_cast<size_t>(row) * width + col]; }
  // part 0 is V, part 1 is U of chroma pair (row, col).
  uint8_t chroma(int32_t row, int32_t col, int part) const {
    return bytes[static_cast<size_t>(width) * height + static_cast<size_t>(row) * width + 2 * col + part];
  }
};

template <class Luma, class Chroma>
Bytes buildFrame(int32_t width, int32_t height, Luma luma, Chroma chroma) {
  Bytes out(frameBytes(width, height));
  for (int32_t r = 0; r < height; ++r)
    for (int32_t c = 0; c < width; ++c) out[static_cast<size_t>(r) * width + c] = luma(r, c);
  for (int32_t r = 0; r < height / 2; ++r)
    for (int32_t c = 0; c < width / 2; ++c)
      for (int part = 0; part < 2; ++part)
        out[static_cast<size_t>(width) * height + static_cast<size_t>(r) * width + 2 * c + part] = chroma(r, c, part);
  return out;
}

Bytes expectedMirror(const Bytes& source, int32_t w, int32_t h) {
  const Nv21View s{source, w, h};
  return buildFrame(
      w, h, [&](int32_t r, int32_t c) { return s.luma(r, w - 1 - c); },
      [&](int32_t r, int32_t c, int part) { return s.chroma(r, w / 2 - 1 - c, part); });
}

// Output is h wide and w tall.
Bytes expectedRotate90(const Bytes& source, int32_t w, int32_t h) {
  const Nv21View s{source, w, h};
  return buildFrame(
      h, w, [&](int32_t r, int32_t c) { return s.luma(h - 1 - c, r); },
      [&](int32_t r, int32_t c, int part) { return s.chroma(h / 2 - 1 - c, r, part); });
}

Bytes expectedRotate180(const Bytes& source, int32_t w, int32_t h) {
  const Nv21View s{source, w, h};
  return buildFrame(
      w, h, [&](int32_t r, int32_t c) { return s.luma(h - 1 - r, w - 1 - c); },
      [&](int32_t r, int32_t c, int part) { return s.chroma(h / 2 - 1 - r, w / 2 - 1 - c, part); });
}

Bytes mirrored(Bytes frame, int32_t w, int32_t h) {
  mirrorNv21Frame(w, h, denseNv21(frame.data(), w, h));
  return frame;
}

Bytes rotated(int32_t rotation, const Bytes& frame, int32_t w, int32_t h) {
  Bytes out(frame.size(), 0xEE);
  rotateNv21Frame(rotation, w, h, denseNv21(frame.data(), w, h), denseTurnedNv21(out.data(), rotation, w, h));
  return out;
}

// Thin frames, tails around every tile size the vector paths use (8, 16, 32
// bytes; 8 and 16 pairs), and a full camera frame.
const std::pair<int32_t, int32_t> kSizes[] = {
    {2, 2},   {2, 4},   {4, 2},   {2, 34},   {34, 2},  {4, 4},   {6, 2},   {6, 6},     {8, 8},
    {10, 14}, {16, 16}, {18, 16}, {16, 18},  {30, 34}, {32, 32}, {34, 30}, {48, 20},   {62, 66},
    {64, 64}, {66, 18}, {98, 36}, {130, 40}, {40, 130}, {258, 6}, {6, 258}, {1920, 1080},
};

TEST(MirrorNv21Frame, SmallFramesKeepPairOrder) {
  // 4 x 2: luma rows a b c d -> d c b a; chroma V0 U0 V1 U1 -> V1 U1 V0 U0.
  EXPECT_THAT(mirrored({1, 2, 3, 4, 5, 6, 7, 8, 90, 91, 92, 93}, 4, 2),
              ElementsAreArray({4, 3, 2, 1, 8, 7, 6, 5, 92, 93, 90, 91}));
  // 6 x 2: three pairs, the middle one stays.
  EXPECT_THAT(mirrored({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 90, 91, 92, 93, 94, 95}, 6, 2),
              ElementsAreArray({6, 5, 4, 3, 2, 1, 12, 11, 10, 9, 8, 7, 94, 95, 92, 93, 90, 91}));
}

TEST(MirrorNv21Frame, MatchesIndexFormulaAndTwiceRestores) {
  for (const auto& [w, h] : kSizes) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    const Bytes source = numberedFrame(w, h);
    const Bytes once = mirrored(source, w, h);
    EXPECT_EQ(once, expectedMirror(source, w, h));
    EXPECT_EQ(mirrored(once, w, h), source);
  }
}

TEST(RotateNv21Frame, QuarterTurnOfFourByFour) {
  Bytes source(24);
  for (size_t n = 0; n < source.size(); ++n) source[n] = static_cast<uint8_t>(n);
  const Bytes out = rotated(90, source, 4, 4);
  // Luma rows of the destination, as source indices.
  EXPECT_THAT(Bytes(out.begin(), out.begin() + 16),
              ElementsAreArray({12, 8, 4, 0, 13, 9, 5, 1, 14, 10, 6, 2, 15, 11, 7, 3}));
  // Source pairs (0,0) (0,1) (1,0) (1,1) at bytes 16, 18, 20, 22 land at
  // destination pairs (0,1) (1,1) (0,0) (1,0).
  EXPECT_THAT(Bytes(out.begin() + 16, out.end()), ElementsAreArray({20, 21, 16, 17, 22, 23, 18, 19}));
}

TEST(RotateNv21Frame, HalfTurnKeepsVBeforeU) {
  const Bytes source = {1, 2, 3, 4, 5, 6, 7, 8, 90, 91, 92, 93};
  EXPECT_THAT(rotated(180, source, 4, 2), ElementsAreArray({8, 7, 6, 5, 4, 3, 2, 1, 92, 93, 90, 91}));
}

TEST(RotateNv21Frame, MatchesIndexFormulasAndComposes) {
  for (const auto& [w, h] : kSizes) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    const Bytes source = numberedFrame(w, h);
    const Bytes quarter = rotated(90, source, w, h);
    EXPECT_EQ(quarter, expectedRotate90(source, w, h));
    const Bytes half = rotated(180, source, w, h);
    EXPECT_EQ(half, expectedRotate180(source, w, h));
    // The turned frame is h wide and w tall.
    const Bytes twice = rotated(90, quarter, h, w);
    EXPECT_EQ(twice, half);
    EXPECT_EQ(rotated(90, rotated(90, twice, w, h), h, w), source);
    EXPECT_EQ(rotated(180, half, w, h), source);
  }
}

TEST(RotateNv21Frame, ZeroCopiesExactlyTheFrame) {
  const Bytes source = numberedFrame(6, 4);
  Bytes out(source.size() + 5, 0xEE);
  rotateNv21Frame(0, 6, 4, denseNv21(source.data(), 6, 4), denseTurnedNv21(out.data(), 0, 6, 4));
  EXPECT_EQ(Bytes(out.begin(), out.begin() + 36), source);
  EXPECT_THAT(Bytes(out.begin() + 36, out.end()), ElementsAreArray({0xEE, 0xEE, 0xEE, 0xEE, 0xEE}));
}

TEST(RotateNv21Frame, UnsupportedRotationLogsAndWritesNothing) {
  const Bytes source = numberedFrame(4, 4);
  for (int32_t rotation : {270, -90, 45, 1, 360, -2147483647 - 1}) {
    SCOPED_TRACE(rotation);
    testing::LogCapture log;
    EXPECT_EQ(rotated(rotation, source, 4, 4), Bytes(source.size(), 0xEE));
    ASSERT_EQ(log.records().size(), 1u);
    EXPECT_EQ(log.records()[0].priority, 6);
    EXPECT_EQ(log.records()[0].tag, "Folvex");
    EXPECT_THAT(log.records()[0].message,
                MatchesRegex(R"(\[yuv_utils\.cc:[0-9]+\]: Unsupported rotation of )" + std::to_string(rotation) +
                             " degrees!"));
  }
}

TEST(FrameGeometry, SizesNotEvenAndPositiveChangeNothing) {
  const std::pair<int32_t, int32_t> bad[] = {{0, 4}, {4, 0}, {0, 0}, {3, 4}, {4, 3}, {-4, 4}, {4, -2}, {-2, -2}};
  for (const auto& [w, h] : bad) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    testing::LogCapture log;
    const Bytes frame = numberedFrame(6, 6);  // larger than any of the sizes asks for
    EXPECT_EQ(mirrored(frame, w, h), frame);
    for (int32_t rotation : {0, 90, 180}) EXPECT_EQ(rotated(rotation, frame, w, h), Bytes(frame.size(), 0xEE));
    EXPECT_TRUE(log.records().empty());
  }
}

}  // namespace
}  // namespace folvex
