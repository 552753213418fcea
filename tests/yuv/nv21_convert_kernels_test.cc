// Every vector kernel set gives exactly the plain routines' bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "derived/host_simd.h"
#include "support/neon_paths.h"
#include "yuv/nv21_convert.h"
#include "yuv/nv21_kernels.h"

namespace folvex {
namespace {

// The kernel sets that can run here.
std::vector<const Nv21Kernels*> vectorKernels() {
  std::vector<const Nv21Kernels*> sets;
#if defined(__x86_64__)
  if (avx2Runs()) sets.push_back(&nv21Avx2Kernels());
#endif
#if FOLVEX_TEST_NEON_KERNELS
  if (testing::neonKernelsRunnable()) sets.push_back(&nv21NeonKernels());
#endif
  return sets;
}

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

// Widths: below, at and around the vector blocks (16 and 32 pixels), plus
// a frame-sized one; every width is even, as the routines require.
const int32_t kWidths[] = {2, 4, 6, 14, 16, 18, 30, 32, 34, 36, 62, 64, 66, 94, 96, 98, 126, 130, 640};
const int32_t kHeights[] = {2, 4, 6};

// Fills an output with a sentinel so a skipped byte cannot match by chance.
template <typename T>
std::vector<T> filled(size_t count, uint8_t sentinel) {
  std::vector<T> v(count);
  std::memset(v.data(), sentinel, count * sizeof(T));
  return v;
}

class KernelParity : public ::testing::Test {
 protected:
  void SetUp() override {
    sets_ = vectorKernels();
    if (sets_.empty()) GTEST_SKIP() << "no vector kernels on this processor";
  }
  template <typename Check>
  void forEachCase(Check check) {
    for (const Nv21Kernels* set : sets_) {
      for (int32_t h : kHeights) {
        for (int32_t w : kWidths) {
          SCOPED_TRACE(std::string(set->name) + " " + std::to_string(w) + " x " + std::to_string(h));
          check(*set, w, h, static_cast<uint32_t>(w * 131 + h));
        }
      }
    }
  }
  std::vector<const Nv21Kernels*> sets_;
};

TEST_F(KernelParity, Nv21ToArgb8888) {
  forEachCase([](const Nv21Kernels& set, int32_t w, int32_t h, uint32_t seed) {
    const size_t n = static_cast<size_t>(w) * h;
    const std::vector<uint8_t> frame = testBytes(n * 3 / 2, seed);
    std::vector<int32_t> plain = filled<int32_t>(n, 0xA5), vector = filled<int32_t>(n, 0x5A);
    nv21ToArgb8888With(kNv21PlainKernels, frame.data(), frame.data() + n, plain.data(), w, h);
    nv21ToArgb8888With(set, frame.data(), frame.data() + n, vector.data(), w, h);
    ASSERT_EQ(plain, vector);
  });
}

TEST_F(KernelParity, Nv21ToRgb565) {
  forEachCase([](const Nv21Kernels& set, int32_t w, int32_t h, uint32_t seed) {
    const size_t n = static_cast<size_t>(w) * h;
    const std::vector<uint8_t> frame = testBytes(n * 3 / 2, seed);
    std::vector<uint8_t> plain = filled<uint8_t>(2 * n, 0xA5), vector = filled<uint8_t>(2 * n, 0x5A);
    nv21ToRgb565With(kNv21PlainKernels, frame.data(), plain.data(), w, h);
    nv21ToRgb565With(set, frame.data(), vector.data(), w, h);
    ASSERT_EQ(plain, vector);
  });
}

TEST_F(KernelParity, Nv21ToArgb8888HalfSize) {
  forEachCase([](const Nv21Kernels& set, int32_t w, int32_t h, uint32_t seed) {
    const size_t n = static_cast<size_t>(w) * h;
    const std::vector<uint8_t> frame = testBytes(n * 3 / 2, seed);
    std::vector<int32_t> plain = filled<int32_t>(n / 4, 0xA5), vector = filled<int32_t>(n / 4, 0x5A);
    nv21ToArgb8888HalfSizeWith(kNv21PlainKernels, frame.data(), plain.data(), w, h);
    nv21ToArgb8888HalfSizeWith(set, frame.data(), vector.data(), w, h);
    ASSERT_EQ(plain, vector);
  });
}

TEST_F(KernelParity, Argb8888ToNv21) {
  forEachCase([](const Nv21Kernels& set, int32_t w, int32_t h, uint32_t seed) {
    const size_t n = static_cast<size_t>(w) * h;
    const std::vector<uint8_t> bytes = testBytes(4 * n, seed);
    std::vector<int32_t> argb(n);
    std::memcpy(argb.data(), bytes.data(), bytes.size());
    std::vector<uint8_t> plain = filled<uint8_t>(n * 3 / 2, 0xA5), vector = filled<uint8_t>(n * 3 / 2, 0x5A);
    argb8888ToNv21With(kNv21PlainKernels, argb.data(), plain.data(), w, h);
    argb8888ToNv21With(set, argb.data(), vector.data(), w, h);
    ASSERT_EQ(plain, vector);
  });
}

TEST_F(KernelParity, Rgb565ToNv21) {
  forEachCase([](const Nv21Kernels& set, int32_t w, int32_t h, uint32_t seed) {
    const size_t n = static_cast<size_t>(w) * h;
    const std::vector<uint8_t> pixels = testBytes(2 * n, seed);
    std::vector<uint8_t> plain = filled<uint8_t>(n * 3 / 2, 0xA5), vector = filled<uint8_t>(n * 3 / 2, 0x5A);
    rgb565ToNv21With(kNv21PlainKernels, pixels.data(), plain.data(), w, h);
    rgb565ToNv21With(set, pixels.data(), vector.data(), w, h);
    ASSERT_EQ(plain, vector);
  });
}

// Every colour the NV21 readers can meet: all 256 lumas against a grid of
// chroma pairs that includes both ends, in one frame wide enough for the
// kernels' blocks.
TEST_F(KernelParity, EveryLumaAgainstChromaExtremes) {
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
  for (const Nv21Kernels* set : sets_) {
    SCOPED_TRACE(set->name);
    std::vector<int32_t> plain(w * h), vector(w * h, 1);
    nv21ToArgb8888With(kNv21PlainKernels, frame.data(), frame.data() + w * h, plain.data(), w, h);
    nv21ToArgb8888With(*set, frame.data(), frame.data() + w * h, vector.data(), w, h);
    EXPECT_EQ(plain, vector);
    std::vector<uint8_t> plain565(2 * w * h), vector565(2 * w * h, 1);
    nv21ToRgb565With(kNv21PlainKernels, frame.data(), plain565.data(), w, h);
    nv21ToRgb565With(*set, frame.data(), vector565.data(), w, h);
    EXPECT_EQ(plain565, vector565);
  }
}

// Every (Y, V, U): one frame per V with every luma across and one chroma
// row per U, through the full-size routines; the half-size one meets every
// chroma pair with the means of the same rows.
TEST_F(KernelParity, EveryNv21Colour) {
  constexpr int32_t w = 256, h = 512;
  std::vector<uint8_t> frame(w * h * 3 / 2);
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) frame[y * w + x] = static_cast<uint8_t>(x + (y & 1) * 3 * (x & 1));
  }
  std::vector<int32_t> plain(w * h), vector(w * h);
  std::vector<uint8_t> plain565(2 * w * h), vector565(2 * w * h);
  for (const Nv21Kernels* set : sets_) {
    SCOPED_TRACE(set->name);
    for (int32_t v = 0; v < 256; ++v) {
      for (int32_t u = 0; u < h / 2; ++u) {
        for (int32_t k = 0; k < w / 2; ++k) {
          frame[w * h + u * w + 2 * k] = static_cast<uint8_t>(v);
          frame[w * h + u * w + 2 * k + 1] = static_cast<uint8_t>(u);
        }
      }
      nv21ToArgb8888With(kNv21PlainKernels, frame.data(), frame.data() + w * h, plain.data(), w, h);
      std::fill(vector.begin(), vector.end(), 1);
      nv21ToArgb8888With(*set, frame.data(), frame.data() + w * h, vector.data(), w, h);
      ASSERT_EQ(plain, vector) << "V " << v;
      nv21ToRgb565With(kNv21PlainKernels, frame.data(), plain565.data(), w, h);
      std::fill(vector565.begin(), vector565.end(), uint8_t{1});
      nv21ToRgb565With(*set, frame.data(), vector565.data(), w, h);
      ASSERT_EQ(plain565, vector565) << "V " << v;
      nv21ToArgb8888HalfSizeWith(kNv21PlainKernels, frame.data(), plain.data(), w, h);
      std::fill(vector.begin(), vector.begin() + w * h / 4, 1);
      nv21ToArgb8888HalfSizeWith(*set, frame.data(), vector.data(), w, h);
      ASSERT_TRUE(std::equal(plain.begin(), plain.begin() + w * h / 4, vector.begin())) << "V " << v;
    }
  }
}

// Every RGB colour, one frame per red level with blue across and green down
// (alpha varied, as it is ignored), so each colour's luma and its share of a
// block's chroma meet the kernels; and every RGB565 value in one frame.
TEST_F(KernelParity, EveryColourToNv21) {
  constexpr int32_t w = 256, h = 256;
  std::vector<int32_t> argb(w * h);
  std::vector<uint8_t> plain(w * h * 3 / 2), vector(w * h * 3 / 2);
  for (const Nv21Kernels* set : sets_) {
    SCOPED_TRACE(set->name);
    for (uint32_t red = 0; red < 256; ++red) {
      for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < w; ++x) argb[y * w + x] = static_cast<int32_t>((x ^ y) << 24 | red << 16 | y << 8 | x);
      }
      argb8888ToNv21With(kNv21PlainKernels, argb.data(), plain.data(), w, h);
      std::fill(vector.begin(), vector.end(), uint8_t{0x5A});
      argb8888ToNv21With(*set, argb.data(), vector.data(), w, h);
      ASSERT_EQ(plain, vector) << "red " << red;
    }
    std::vector<uint8_t> rgb565(2 * w * h);
    for (uint32_t v = 0; v < w * h; ++v) {
      rgb565[2 * v] = static_cast<uint8_t>(v);
      rgb565[2 * v + 1] = static_cast<uint8_t>(v >> 8);
    }
    rgb565ToNv21With(kNv21PlainKernels, rgb565.data(), plain.data(), w, h);
    std::fill(vector.begin(), vector.end(), uint8_t{0x5A});
    rgb565ToNv21With(*set, rgb565.data(), vector.data(), w, h);
    EXPECT_EQ(plain, vector);
  }
}

// The routines a caller reaches choose a set that gives the same bytes.
TEST(KernelChoice, PublicRoutinesMatchThePlainOnes) {
  constexpr int32_t w = 96, h = 4;
  const std::vector<uint8_t> frame = testBytes(w * h * 3 / 2, 7);
  std::vector<int32_t> plain(w * h), chosen(w * h, 1);
  nv21ToArgb8888With(kNv21PlainKernels, frame.data(), frame.data() + w * h, plain.data(), w, h);
  nv21ToArgb8888(frame.data(), frame.data() + w * h, chosen.data(), w, h);
  EXPECT_EQ(plain, chosen);
  std::vector<uint8_t> plainNv21(w * h * 3 / 2), chosenNv21(w * h * 3 / 2, 1);
  argb8888ToNv21With(kNv21PlainKernels, plain.data(), plainNv21.data(), w, h);
  argb8888ToNv21(plain.data(), chosenNv21.data(), w, h);
  EXPECT_EQ(plainNv21, chosenNv21);
}

}  // namespace
}  // namespace folvex
