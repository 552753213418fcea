#include "yuv/nv21_convert.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace folvex {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// A W x H NV21 frame of one luma value and one chroma pair everywhere.
std::vector<uint8_t> uniformFrame(int32_t width, int32_t height, uint8_t luma, uint8_t v, uint8_t u) {
  std::vector<uint8_t> frame(static_cast<size_t>(width) * height * 3 / 2, luma);
  for (size_t i = static_cast<size_t>(width) * height; i < frame.size(); i += 2) {
    frame[i] = v;
    frame[i + 1] = u;
  }
  return frame;
}

uint32_t argbAt(const std::vector<int32_t>& out, size_t i) { return static_cast<uint32_t>(out[i]); }

// Hand-computed colour steps: y = (L - 16) * 1192, v = V - 128, u = U - 128,
// r = y + 1634 v, g = y - 833 v - 400 u, b = y + 2066 u, clamped to 18 bits.
struct ColourCase {
  const char* name;
  uint8_t luma, v, u;
  uint32_t argb;
  uint16_t rgb565;
};

const ColourCase kColourCases[] = {
    {"black at 16", 16, 128, 128, 0xFF000000, 0x0000},
    {"luma below 16 counts as 16", 10, 128, 128, 0xFF000000, 0x0000},
    {"235 truncates to 254", 235, 128, 128, 0xFFFEFEFE, 0xFFFF},
    {"255 clamps at 18 bits", 255, 128, 128, 0xFFFFFFFF, 0xFFFF},
    {"mid grey", 128, 128, 128, 0xFF828282, 0x8410},  // fields 16, 32, 16
    {"red, green and blue clamped at 0", 81, 240, 90, 0xFFFE0000, 0xF800},
    {"red clamped at 0, others mixed", 100, 60, 200, 0xFF007CF3, 0x03FE},
    {"blue clamped at the top", 128, 128, 200, 0xFF8266FF, 0x833F},
    {"V feeds red and green", 128, 200, 128, 0xFFF54782, 0xF230},
    {"low V and U", 128, 50, 50, 0xFF05E000, 0x0700},
};

TEST(Nv21ToRgb, ColourStepOnUniformFrames) {
  for (const ColourCase& c : kColourCases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> frame = uniformFrame(4, 2, c.luma, c.v, c.u);
    std::vector<int32_t> argb(8, 0x12345678);
    nv21ToArgb8888(denseNv21(frame.data(), 4, 2), argb.data(), 16, 4, 2);
    for (size_t i = 0; i < argb.size(); ++i) EXPECT_EQ(argbAt(argb, i), c.argb) << "pixel " << i;

    std::vector<uint8_t> rgb565(16, 0x5A);
    nv21ToRgb565(denseNv21(frame.data(), 4, 2), rgb565.data(), 8, 4, 2);
    for (size_t i = 0; i < 8; ++i) {
      // Low byte first.
      EXPECT_EQ(rgb565[2 * i], c.rgb565 & 0xFF) << "pixel " << i;
      EXPECT_EQ(rgb565[2 * i + 1], c.rgb565 >> 8) << "pixel " << i;
    }

    std::vector<int32_t> half(2, 0x12345678);
    nv21ToArgb8888HalfSize(denseNv21(frame.data(), 4, 2), half.data(), 8, 4, 2);
    EXPECT_EQ(argbAt(half, 0), c.argb);
    EXPECT_EQ(argbAt(half, 1), c.argb);
  }
}

TEST(Nv21ToRgb, EachBlockSharesItsOwnChromaPair) {
  // 4 x 4: four blocks with pairs (128,128), (200,128), (128,200), (50,50);
  // the first block's four pixels have four different lumas.
  std::vector<uint8_t> frame(24, 128);
  frame[0] = 16, frame[1] = 235, frame[4] = 255, frame[5] = 10;
  const uint8_t chroma[8] = {128, 128, 200, 128, 128, 200, 50, 50};
  for (int i = 0; i < 8; ++i) frame[16 + i] = chroma[i];
  std::vector<int32_t> argb(16, 0);
  nv21ToArgb8888(denseNv21(frame.data(), 4, 4), argb.data(), 16, 4, 4);
  const uint32_t vBlock = 0xFFF54782, uBlock = 0xFF8266FF, low = 0xFF05E000;
  std::vector<uint32_t> got(argb.begin(), argb.end());
  EXPECT_THAT(got, ElementsAre(0xFF000000, 0xFFFEFEFE, vBlock, vBlock,   //
                               0xFFFFFFFF, 0xFF000000, vBlock, vBlock,   //
                               uBlock, uBlock, low, low,                 //
                               uBlock, uBlock, low, low));

  std::vector<uint8_t> rgb565(32, 0);
  nv21ToRgb565(denseNv21(frame.data(), 4, 4), rgb565.data(), 8, 4, 4);
  std::vector<uint16_t> values;
  for (int i = 0; i < 16; ++i) values.push_back(static_cast<uint16_t>(rgb565[2 * i] | rgb565[2 * i + 1] << 8));
  EXPECT_THAT(values, ElementsAre(0x0000, 0xFFFF, 0xF230, 0xF230, 0xFFFF, 0x0000, 0xF230, 0xF230,  //
                                  0x833F, 0x833F, 0x0700, 0x0700, 0x833F, 0x833F, 0x0700, 0x0700));
}

TEST(Nv21ToRgb, HalfSizeAveragesLumaBeforeTheOffset) {
  // 4 x 2: block 0 has luma 100, 101, 101, 101 (403 >> 2 = 100) and a grey
  // pair; block 1 lumas 80, 82, 81, 83 (326 >> 2 = 81) with the red pair.
  const std::vector<uint8_t> frame = {100, 101, 80, 82, 101, 101, 81, 83, 128, 128, 240, 90};
  std::vector<int32_t> half(2, 0);
  nv21ToArgb8888HalfSize(denseNv21(frame.data(), 4, 2), half.data(), 8, 4, 2);
  EXPECT_EQ(argbAt(half, 0), 0xFF616161u);
  EXPECT_EQ(argbAt(half, 1), 0xFFFE0000u);

  // 4 x 4: output row 1 takes luma rows 2 and 3 and chroma row 1. Lumas
  // 10, 10, 30, 30 average to 20, giving 4 * 1192 >> 10 = 4; clamping each
  // pixel at 16 before averaging would give 8.
  std::vector<uint8_t> tall(24, 128);
  tall[8] = 10, tall[9] = 10, tall[12] = 30, tall[13] = 30;
  const uint8_t chroma[8] = {128, 128, 240, 90, 128, 128, 50, 50};
  for (int i = 0; i < 8; ++i) tall[16 + i] = chroma[i];
  std::vector<int32_t> out(4, 0);
  nv21ToArgb8888HalfSize(denseNv21(tall.data(), 4, 4), out.data(), 8, 4, 4);
  EXPECT_EQ(argbAt(out, 0), 0xFF828282u);
  EXPECT_EQ(argbAt(out, 1), 0xFFFF3635u);
  EXPECT_EQ(argbAt(out, 2), 0xFF040404u);
  EXPECT_EQ(argbAt(out, 3), 0xFF05E000u);
}

// Reverse direction: hand-computed lumas and block chroma of uniform blocks.
struct BlockCase {
  const char* name;
  uint8_t r, g, b;
  uint8_t luma, v, u;
};

TEST(RgbToNv21, UniformBlocks) {
  const BlockCase cases[] = {
      {"white", 255, 255, 255, 235, 128, 128}, {"black", 0, 0, 0, 16, 128, 128},
      {"grey", 128, 128, 128, 126, 128, 128},  {"red", 255, 0, 0, 82, 240, 88},
      {"green", 0, 255, 0, 144, 32, 52},       {"blue", 0, 0, 255, 41, 108, 240},
  };
  for (const BlockCase& c : cases) {
    SCOPED_TRACE(c.name);
    const int32_t colour = c.r << 16 | c.g << 8 | c.b;
    // Two blocks side by side: alpha 0 on the left, alpha 255 on the right,
    // which must not matter.
    std::vector<int32_t> argb(8, colour);
    for (int i : {2, 3, 6, 7}) argb[i] = static_cast<int32_t>(0xFF000000u | static_cast<uint32_t>(colour));
    std::vector<uint8_t> frame(12, 0xAB);
    argb8888ToNv21(argb.data(), 16, denseNv21(frame.data(), 4, 2), 4, 2);
    EXPECT_THAT(frame, ElementsAre(c.luma, c.luma, c.luma, c.luma, c.luma, c.luma, c.luma, c.luma,  //
                                   c.v, c.u, c.v, c.u));
  }
}

TEST(RgbToNv21, FourSharesAddUpInTheirBlock) {
  // Red on one diagonal, black on the other: V = 60 + 60 + 32 + 32,
  // U = 22 + 22 + 32 + 32, each luma in its own place. The second block is
  // red above black. Old output bytes must not leak into the sums.
  const int32_t red = 0xFF0000, black = 0;
  const std::vector<int32_t> argb = {red, black, red, red, black, red, black, black};
  for (uint8_t old : {0x00, 0xFF}) {
    std::vector<uint8_t> frame(12, old);
    argb8888ToNv21(argb.data(), 16, denseNv21(frame.data(), 4, 2), 4, 2);
    EXPECT_THAT(frame, ElementsAre(82, 16, 82, 82, 16, 82, 16, 16, 184, 108, 184, 108));
  }
}

TEST(RgbToNv21, Rgb565WidensByRepeatingTopBits) {
  // All bits set widen to white; 0x8410 (bytes 0x10, 0x84) to (132, 130, 132),
  // luma 128; pure red 0xF800 to (255, 0, 0).
  const std::vector<uint8_t> pixels = {0xFF, 0xFF, 0x10, 0x84, 0x00, 0xF8, 0x00, 0xF8,
                                       0xFF, 0xFF, 0x10, 0x84, 0x00, 0xF8, 0x00, 0xF8};
  std::vector<uint8_t> frame(12, 0x77);
  rgb565ToNv21(pixels.data(), 8, denseNv21(frame.data(), 4, 2), 4, 2);
  // Block 0: two white and two (132, 130, 132) pixels, every share 32.
  EXPECT_THAT(frame, ElementsAre(235, 128, 82, 82, 235, 128, 82, 82, 128, 128, 240, 88));
}

// Each pixel's share of its block's V and U is floored on its own, toward
// minus infinity for a negative sum, before the four are added.
TEST(RgbToNv21, BlockSumsSharesFlooredPerPixel) {
  // Grey (128, 128, 128): V and U sums 128, shares 0 + 32 each, luma 126.
  // Red: V (112 * 255 + 128) >> 10 = 28, U (-38 * 255 + 128) >> 10 = -10,
  // luma 82. Blue: V (-18 * 255 + 128) >> 10 = -5, U 28, luma 41. Black:
  // shares 0, luma 16.
  const std::vector<int32_t> pixels = {0x00808080, 0x00FF0000, 0x000000FF, 0x00000000};
  std::vector<uint8_t> frame(6, 0x77);
  argb8888ToNv21(pixels.data(), 8, denseNv21(frame.data(), 2, 2), 2, 2);
  EXPECT_THAT(frame, ElementsAre(126, 82, 41, 16, 32 + 60 + 27 + 32, 32 + 22 + 60 + 32));
}

// ARGB -> NV21 -> ARGB on smooth 128 x 128 images (channels change by at
// most 2 per pixel). The bound per channel: each of a block's four chroma
// shares truncates up to 7/8 below its exact quarter, so V and U come out up
// to 3.5 low; red reads V at 1.596 (5.6), green V and U at 0.813 and 0.391
// (4.2), blue U at 2.018 (7.1). Luma rounding (0.5 * 1.164), the truncating
// back step (1), the two rounded coefficient sets (1) and the spread of a
// gradient within one block (1) add 3.6, giving 9, 7 and 10.
TEST(Nv21Conversions, RoundTripStaysWithinTheTruncationBound) {
  constexpr int32_t kSize = 128;
  using Shade = int32_t (*)(int32_t x, int32_t y, int channel);
  const Shade shades[] = {
      [](int32_t x, int32_t y, int c) { return c == 0 ? 2 * x : c == 1 ? 2 * y : 255 - (x + y); },
      [](int32_t x, int32_t y, int c) { return c == 0 ? 255 - 2 * x : c == 1 ? x + y : 2 * y; },
      [](int32_t x, int32_t y, int c) { return c == 0 ? x + y : c == 1 ? 255 - 2 * y : 2 * x; },
  };
  const int bound[3] = {9, 7, 10};
  for (const Shade shade : shades) {
    std::vector<int32_t> argb(kSize * kSize);
    for (int32_t y = 0; y < kSize; ++y) {
      for (int32_t x = 0; x < kSize; ++x) {
        argb[y * kSize + x] = shade(x, y, 0) << 16 | shade(x, y, 1) << 8 | shade(x, y, 2);
      }
    }
    std::vector<uint8_t> frame(kSize * kSize * 3 / 2);
    argb8888ToNv21(argb.data(), kSize * 4, denseNv21(frame.data(), kSize, kSize), kSize, kSize);
    std::vector<int32_t> back(kSize * kSize);
    nv21ToArgb8888(denseNv21(frame.data(), kSize, kSize), back.data(), kSize * 4, kSize, kSize);
    int worst[3] = {0, 0, 0};
    for (size_t i = 0; i < argb.size(); ++i) {
      for (int c = 0; c < 3; ++c) {
        const int shift = 16 - 8 * c;
        const int diff = std::abs((argb[i] >> shift & 0xFF) - (back[i] >> shift & 0xFF));
        if (diff > worst[c]) worst[c] = diff;
      }
    }
    EXPECT_LE(worst[0], bound[0]);
    EXPECT_LE(worst[1], bound[1]);
    EXPECT_LE(worst[2], bound[2]);
  }
}

TEST(Nv21Conversions, BadSizesWriteNothing) {
  const std::vector<uint8_t> frame(64, 100);
  const std::vector<int32_t> argbIn(64, 0x00808080);
  const int32_t sizes[][2] = {{0, 2}, {2, 0}, {-2, 2}, {2, -2}, {3, 2}, {4, 3}, {1, 1}};
  for (const auto& s : sizes) {
    SCOPED_TRACE(::testing::Message() << s[0] << " x " << s[1]);
    std::vector<int32_t> argb(64, 7);
    std::vector<uint8_t> bytes(128, 7);
    // Strides that would fit 4 x 4 frames: only the sizes are wrong.
    const Nv21Planes in{frame.data(), 4, frame.data() + 16, 4};
    const MutableNv21Planes out{bytes.data(), 4, bytes.data() + 16, 4};
    nv21ToArgb8888(in, argb.data(), 16, s[0], s[1]);
    nv21ToArgb8888HalfSize(in, argb.data(), 8, s[0], s[1]);
    nv21ToRgb565(in, bytes.data(), 8, s[0], s[1]);
    argb8888ToNv21(argbIn.data(), 16, out, s[0], s[1]);
    rgb565ToNv21(frame.data(), 8, out, s[0], s[1]);
    EXPECT_THAT(argb, ::testing::Each(7));
    EXPECT_THAT(bytes, ::testing::Each(7));
  }
}

}  // namespace
}  // namespace folvex
