// Every colour kernel table gives exactly the plain table's bytes, writes
// nothing around its outputs and reads nothing past its inputs (each input
// the tested table gets ends right before an inaccessible page).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "cpu/vector_paths.h"
#include "support/guarded_bytes.h"
#include "support/kernel_sets.h"
#include "support/padded_nv21.h"
#include "support/padded_plane.h"
#include "yuv/nv21_convert.h"
#include "yuv/nv21_convert_kernels.h"

namespace folvex {
namespace {

// AVX2 and NEON; the colour conversions have no SSE2 kernels.
const auto kSets = testing::vectorKernelSets<ColourKernels>(FOLVEX_NEON_SET(neonColourKernels), nullptr,
                                                            FOLVEX_X86_SET(avx2ColourKernels));

// Bytes that hit every clamp: random values, with runs of 0 and 255 and a
// smooth ramp mixed in.
std::vector<uint8_t> testBytes(size_t count, uint32_t seed) {
  std::vector<uint8_t> bytes(count);
  uint32_t state = seed;
  for (size_t i = 0; i < count; ++i) {
    state = state * 1664525u + 1013904223u;
    const uint32_t r = state >> 24;
    const uint32_t kind = (i / 37) % 4;
    bytes[i] = static_cast<uint8_t>(kind == 0 ? 0 : kind == 1 ? 255 : kind == 2 ? (i * 3) & 0xFF : r);
    if (kind < 2 && (r & 3) == 0) bytes[i] = static_cast<uint8_t>(r);
  }
  return bytes;
}

// One case of the size table: even sizes, and the padding of each row
// beyond its data (0 for dense planes). Each plane gets its own, so that no
// routine can take one plane's stride for another's: luma `pad` bytes,
// chroma `pad + 3`, packed pixels `pad + 1` pixels (ARGB) or bytes (RGB565,
// so its rows start at odd addresses).
struct Case {
  int32_t width, height, pad;
  int32_t lumaStride() const { return width + pad; }
  int32_t chromaStride() const { return width + (pad == 0 ? 0 : pad + 3); }
  int32_t pixelPad() const { return pad == 0 ? 0 : pad + 1; }
};

// Every size is even, as the routines require: the smallest, around the
// vector blocks (8 pixels at half size, 16 and 32), with tails of 2 to 30
// columns, wider rows, and a camera frame; then some of them again with
// padded rows.
std::vector<Case> caseTable() {
  std::vector<Case> cases;
  for (int32_t w : {2, 4, 6, 14, 16, 18, 30, 32, 34, 36, 62, 64, 66, 94, 96, 98, 126, 130, 640}) {
    for (int32_t h : {2, 4, 6}) cases.push_back({w, h, 0});
  }
  cases.push_back({1920, 1080, 0});
  for (int32_t w : {2, 14, 16, 18, 34, 66, 130}) {
    for (int32_t pad : {1, 6, 32}) cases.push_back({w, 4, pad});
  }
  cases.push_back({640, 480, 64});
  return cases;
}

// The NV21 input of a case at its strides, `sentinel` in the padding.
testing::PaddedNv21Input nv21Input(const Case& c, uint32_t seed, uint8_t sentinel) {
  const std::vector<uint8_t> frame = testBytes(static_cast<size_t>(c.width) * c.height * 3 / 2, seed);
  return {frame.data(), c.width, c.height, c.lumaStride(), c.chromaStride(), sentinel};
}

testing::PaddedNv21Output nv21Output(const Case& c, uint8_t sentinel) {
  return {c.width, c.height, c.lumaStride(), c.chromaStride(), sentinel};
}

// The reference is the plain table on the case's sizes with dense planes;
// the table under test runs on the case's strides, with other sentinels in
// its inputs' padding and its outputs (testing::expectSameRows).
Case dense(const Case& c) { return {c.width, c.height, 0}; }

// An NV21 reader's output rows of `perRow(width)` elements of Out, for
// `rows(height)` rows: full size or half size, ARGB ints or RGB565 bytes.
template <typename Out>
using Nv21Reader = void (*)(const ColourKernels&, Nv21Planes, Out*, int32_t, int32_t, int32_t);

template <typename Out, Nv21Reader<Out> kRoutine, int32_t kPerPixel, bool kHalf>
void checkNv21Reader(const ColourKernels& set, const Case& c, uint32_t seed) {
  const testing::PaddedNv21Input denseIn = nv21Input(dense(c), seed, 0), in = nv21Input(c, seed, 0xEE);
  const int32_t w = kPerPixel * (kHalf ? c.width / 2 : c.width), h = kHalf ? c.height / 2 : c.height;
  testing::PaddedOutput<Out> plain(w, h, w, 0xA5), tested(w, h, w + c.pixelPad(), 0x5A);
  kRoutine(plainColourKernels(), denseIn.planes(), plain.data(), plain.strideBytes(), c.width, c.height);
  kRoutine(set, in.planes(), tested.data(), tested.strideBytes(), c.width, c.height);
  testing::expectSameRows(plain, tested);
}

constexpr auto checkNv21ToArgb8888 = checkNv21Reader<int32_t, nv21ToArgb8888With, 1, false>;
constexpr auto checkNv21ToRgb565 = checkNv21Reader<uint8_t, nv21ToRgb565With, 2, false>;
constexpr auto checkNv21ToArgb8888HalfSize = checkNv21Reader<int32_t, nv21ToArgb8888HalfSizeWith, 1, true>;

void checkArgb8888ToNv21(const ColourKernels& set, const Case& c, uint32_t seed) {
  const size_t n = static_cast<size_t>(c.width) * c.height;
  const std::vector<uint8_t> bytes = testBytes(4 * n, seed);
  std::vector<int32_t> argb(n);
  std::memcpy(argb.data(), bytes.data(), bytes.size());
  const int32_t stride = c.width + c.pixelPad();
  const testing::Guarded padded(testing::paddedRows(argb, c.width, c.height, stride, 0xEE));
  testing::PaddedNv21Output plain = nv21Output(dense(c), 0xA5), tested = nv21Output(c, 0x5A);
  argb8888ToNv21With(plainColourKernels(), argb.data(), 4 * c.width, plain.planes(), c.width, c.height);
  argb8888ToNv21With(set, padded.data(), 4 * stride, tested.planes(), c.width, c.height);
  testing::expectSameRows(plain, tested);
}

void checkRgb565ToNv21(const ColourKernels& set, const Case& c, uint32_t seed) {
  const std::vector<uint8_t> pixels = testBytes(2 * static_cast<size_t>(c.width) * c.height, seed);
  const int32_t stride = 2 * c.width + c.pixelPad();
  const testing::Guarded padded(testing::paddedRows(pixels, 2 * c.width, c.height, stride, 0xEE));
  testing::PaddedNv21Output plain = nv21Output(dense(c), 0xA5), tested = nv21Output(c, 0x5A);
  rgb565ToNv21With(plainColourKernels(), pixels.data(), 2 * c.width, plain.planes(), c.width, c.height);
  rgb565ToNv21With(set, padded.data(), stride, tested.planes(), c.width, c.height);
  testing::expectSameRows(plain, tested);
}

// RGBA bytes give the plain ARGB conversion's bytes for the same colours;
// rows padded by `pad + 1` bytes start at every address.
void checkRgbaToNv21(const ColourKernels& set, const Case& c, uint32_t seed) {
  const size_t n = static_cast<size_t>(c.width) * c.height;
  const std::vector<uint8_t> rgba = testBytes(4 * n, seed);
  std::vector<int32_t> argb(n);
  for (size_t i = 0; i < n; ++i) {
    const uint8_t* p = &rgba[4 * i];
    argb[i] = static_cast<int32_t>(uint32_t{p[3]} << 24 | uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2]);
  }
  const int32_t stride = 4 * c.width + c.pixelPad();
  const testing::Guarded padded(testing::paddedRows(rgba, 4 * c.width, c.height, stride, 0xEE));
  testing::PaddedNv21Output plain = nv21Output(dense(c), 0xA5), tested = nv21Output(c, 0x5A);
  argb8888ToNv21With(plainColourKernels(), argb.data(), 4 * c.width, plain.planes(), c.width, c.height);
  rgbaToNv21With(set, padded.data(), stride, tested.planes(), c.width, c.height);
  testing::expectSameRows(plain, tested);
}

using Check = void (*)(const ColourKernels&, const Case&, uint32_t);

// check(set, case, seed) on every case of the table.
void forEachCase(const ColourKernels& set, Check check) {
  for (const Case& c : caseTable()) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + ", padding " + std::to_string(c.pad));
    check(set, c, static_cast<uint32_t>(c.width * 131 + c.height));
  }
}

class ColourKernelParity : public testing::KernelSetTest<ColourKernels> {};

TEST_P(ColourKernelParity, Nv21ToArgb8888) { forEachCase(table(), checkNv21ToArgb8888); }
TEST_P(ColourKernelParity, Nv21ToRgb565) { forEachCase(table(), checkNv21ToRgb565); }
TEST_P(ColourKernelParity, Nv21ToArgb8888HalfSize) { forEachCase(table(), checkNv21ToArgb8888HalfSize); }
TEST_P(ColourKernelParity, Argb8888ToNv21) { forEachCase(table(), checkArgb8888ToNv21); }
TEST_P(ColourKernelParity, Rgb565ToNv21) { forEachCase(table(), checkRgb565ToNv21); }
TEST_P(ColourKernelParity, RgbaToNv21) { forEachCase(table(), checkRgbaToNv21); }

// The frame walks are the plain table's too: on padded planes it must give
// its own dense rows and leave the padding alone, on every processor.
TEST(ColourStrides, PlainTableOnPaddedPlanesGivesItsDenseRows) {
  for (Check check : {checkNv21ToArgb8888, checkNv21ToRgb565, checkNv21ToArgb8888HalfSize, checkArgb8888ToNv21,
                      checkRgb565ToNv21, checkRgbaToNv21}) {
    forEachCase(plainColourKernels(), check);
  }
}

// Every colour the NV21 readers can meet: all 256 lumas against a grid of
// chroma pairs that includes both ends, in one frame wide enough for the
// kernels' blocks.
TEST_P(ColourKernelParity, EveryLumaAgainstChromaExtremes) {
  constexpr int32_t w = 256, h = 34;
  std::vector<uint8_t> frame(w * h * 3 / 2);
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) frame[y * w + x] = static_cast<uint8_t>(x + y);
  }
  for (int32_t m = 0; m < h / 2; ++m) {
    for (int32_t k = 0; k < w / 2; ++k) {
      frame[w * h + m * w + 2 * k] = static_cast<uint8_t>(m * 15 + (k & 1) * 255 % 256);
      frame[w * h + m * w + 2 * k + 1] = static_cast<uint8_t>(k * 2 + (m & 1) * 1);
    }
  }
  std::vector<int32_t> plain(w * h), vector(w * h, 1);
  nv21ToArgb8888With(plainColourKernels(), denseNv21(frame.data(), w, h), plain.data(), 4 * w, w, h);
  nv21ToArgb8888With(table(), denseNv21(testing::GuardedBytes(frame).data(), w, h), vector.data(), 4 * w, w, h);
  EXPECT_EQ(plain, vector);
  std::vector<uint8_t> plain565(2 * w * h), vector565(2 * w * h, 1);
  nv21ToRgb565With(plainColourKernels(), denseNv21(frame.data(), w, h), plain565.data(), 2 * w, w, h);
  nv21ToRgb565With(table(), denseNv21(testing::GuardedBytes(frame).data(), w, h), vector565.data(), 2 * w, w, h);
  EXPECT_EQ(plain565, vector565);
}

// Every (Y, V, U): one frame per V with every luma across and one chroma
// row per U, through the full-size routines. The half-size routine gets a
// frame of its own, twice as wide, whose 2 x 2 blocks across a row have
// every mean 0-255 and down the rows every remainder of the sum (0-3), so
// it meets every chroma pair with every block sum but the impossible ones.
TEST_P(ColourKernelParity, EveryNv21Colour) {
  constexpr int32_t w = 256, h = 512;
  std::vector<uint8_t> frame(w * h * 3 / 2);
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) frame[y * w + x] = static_cast<uint8_t>(x + (y & 1) * 3 * (x & 1));
  }
  constexpr int32_t hw = 2 * w, hh = h;
  std::vector<uint8_t> half(hw * hh * 3 / 2);
  for (int32_t i = 0; i < hh / 2; ++i) {
    for (int32_t k = 0; k < hw / 2; ++k) {
      // Sum 4k + r: r of the four pixels one above the mean.
      const int32_t r = k == 255 ? 0 : i % 4;
      half[(2 * i) * hw + 2 * k] = static_cast<uint8_t>(k + (r > 0));
      half[(2 * i) * hw + 2 * k + 1] = static_cast<uint8_t>(k + (r > 1));
      half[(2 * i + 1) * hw + 2 * k] = static_cast<uint8_t>(k + (r > 2));
      half[(2 * i + 1) * hw + 2 * k + 1] = static_cast<uint8_t>(k);
    }
  }
  std::vector<int32_t> plainHalf(hw * hh / 4), vectorHalf(hw * hh / 4);
  std::vector<int32_t> plain(w * h), vector(w * h);
  std::vector<uint8_t> plain565(2 * w * h), vector565(2 * w * h);
  for (int32_t v = 0; v < 256; ++v) {
    for (int32_t u = 0; u < h / 2; ++u) {
      for (int32_t k = 0; k < w / 2; ++k) {
        frame[w * h + u * w + 2 * k] = static_cast<uint8_t>(v);
        frame[w * h + u * w + 2 * k + 1] = static_cast<uint8_t>(u);
      }
    }
    nv21ToArgb8888With(plainColourKernels(), denseNv21(frame.data(), w, h), plain.data(), 4 * w, w, h);
    std::fill(vector.begin(), vector.end(), 1);
    nv21ToArgb8888With(table(), denseNv21(testing::GuardedBytes(frame).data(), w, h), vector.data(), 4 * w, w, h);
    ASSERT_EQ(plain, vector) << "V " << v;
    nv21ToRgb565With(plainColourKernels(), denseNv21(frame.data(), w, h), plain565.data(), 2 * w, w, h);
    std::fill(vector565.begin(), vector565.end(), uint8_t{1});
    nv21ToRgb565With(table(), denseNv21(testing::GuardedBytes(frame).data(), w, h), vector565.data(), 2 * w, w, h);
    ASSERT_EQ(plain565, vector565) << "V " << v;
    for (int32_t u = 0; u < hh / 2; ++u) {
      for (int32_t k = 0; k < hw / 2; ++k) {
        half[hw * hh + u * hw + 2 * k] = static_cast<uint8_t>(v);
        half[hw * hh + u * hw + 2 * k + 1] = static_cast<uint8_t>(u);
      }
    }
    nv21ToArgb8888HalfSizeWith(plainColourKernels(), denseNv21(half.data(), hw, hh), plainHalf.data(), 2 * hw, hw, hh);
    std::fill(vectorHalf.begin(), vectorHalf.end(), 1);
    nv21ToArgb8888HalfSizeWith(table(), denseNv21(testing::GuardedBytes(half).data(), hw, hh), vectorHalf.data(),
                               2 * hw, hw, hh);
    ASSERT_EQ(plainHalf, vectorHalf) << "V " << v;
  }
}

// Every RGB colour, one frame per red level with blue across and green down
// (alpha varied, as it is ignored), so each colour's luma and its share of a
// block's chroma meet the kernels, as ARGB8888 words and as RGBA bytes; and
// every RGB565 value in one frame.
TEST_P(ColourKernelParity, EveryColourToNv21) {
  constexpr int32_t w = 256, h = 256;
  std::vector<int32_t> argb(w * h);
  std::vector<uint8_t> rgba(4 * w * h);
  std::vector<uint8_t> plain(w * h * 3 / 2), vector(w * h * 3 / 2);
  for (uint32_t red = 0; red < 256; ++red) {
    for (uint32_t y = 0; y < h; ++y) {
      for (uint32_t x = 0; x < w; ++x) argb[y * w + x] = static_cast<int32_t>((x ^ y) << 24 | red << 16 | y << 8 | x);
    }
    argb8888ToNv21With(plainColourKernels(), argb.data(), 4 * w, denseNv21(plain.data(), w, h), w, h);
    std::fill(vector.begin(), vector.end(), uint8_t{0x5A});
    argb8888ToNv21With(table(), testing::Guarded(argb).data(), 4 * w, denseNv21(vector.data(), w, h), w, h);
    ASSERT_EQ(plain, vector) << "red " << red;
    for (size_t i = 0; i < argb.size(); ++i) {
      const uint32_t p = static_cast<uint32_t>(argb[i]);
      const uint8_t bytes[4] = {static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8), static_cast<uint8_t>(p),
                                static_cast<uint8_t>(p >> 24)};
      std::memcpy(&rgba[4 * i], bytes, sizeof bytes);
    }
    std::fill(vector.begin(), vector.end(), uint8_t{0x5A});
    rgbaToNv21With(table(), testing::GuardedBytes(rgba).data(), 4 * w, denseNv21(vector.data(), w, h), w, h);
    ASSERT_EQ(plain, vector) << "RGBA, red " << red;
  }
  std::vector<uint8_t> rgb565(2 * w * h);
  for (uint32_t v = 0; v < w * h; ++v) {
    rgb565[2 * v] = static_cast<uint8_t>(v);
    rgb565[2 * v + 1] = static_cast<uint8_t>(v >> 8);
  }
  rgb565ToNv21With(plainColourKernels(), rgb565.data(), 2 * w, denseNv21(plain.data(), w, h), w, h);
  std::fill(vector.begin(), vector.end(), uint8_t{0x5A});
  rgb565ToNv21With(table(), testing::GuardedBytes(rgb565).data(), 2 * w, denseNv21(vector.data(), w, h), w, h);
  EXPECT_EQ(plain, vector);
}

INSTANTIATE_TEST_SUITE_P(Sets, ColourKernelParity, ::testing::ValuesIn(kSets), testing::KernelSetName());

// The routines take a vector table wherever one runs in the library, and
// the plain one when the vector paths are barred.
TEST(ColourKernelChoice, VectorTableWhereOneRunsPlainWhenBarred) {
  bool vectorRuns = false;
#if FOLVEX_NEON_KERNELS
  vectorRuns = vectorRuns || neonRuns();
#endif
#if FOLVEX_X86_KERNELS
  vectorRuns = vectorRuns || avx2Runs();
#endif
  EXPECT_EQ(&activeColourKernels() != &plainColourKernels(), vectorRuns);
  allowVectorKernels(false);
  EXPECT_EQ(&activeColourKernels(), &plainColourKernels());
  allowVectorKernels(true);
}

TEST(ColourKernelChoice, PublicRoutinesMatchThePlainOnes) {
  constexpr int32_t w = 96, h = 4;
  const std::vector<uint8_t> frame = testBytes(w * h * 3 / 2, 7);
  std::vector<int32_t> plain(w * h), chosen(w * h, 1);
  nv21ToArgb8888With(plainColourKernels(), denseNv21(frame.data(), w, h), plain.data(), 4 * w, w, h);
  nv21ToArgb8888(denseNv21(frame.data(), w, h), chosen.data(), 4 * w, w, h);
  EXPECT_EQ(plain, chosen);
  std::vector<uint8_t> plainNv21(w * h * 3 / 2), chosenNv21(w * h * 3 / 2, 1);
  argb8888ToNv21With(plainColourKernels(), plain.data(), 4 * w, denseNv21(plainNv21.data(), w, h), w, h);
  argb8888ToNv21(plain.data(), 4 * w, denseNv21(chosenNv21.data(), w, h), w, h);
  EXPECT_EQ(plainNv21, chosenNv21);
}

}  // namespace
}  // namespace folvex
