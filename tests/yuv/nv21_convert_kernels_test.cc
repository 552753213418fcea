// Every colour kernel table gives exactly the plain table's bytes, writes
// nothing around its outputs and reads nothing past its inputs (inputs end
// exactly at the data, for ASan).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "cpu/vector_paths.h"
#include "support/kernel_sets.h"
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

// An output of `count` elements between two guard zones, every byte set to
// a sentinel first, so a skipped byte cannot match by chance and a stray
// write shows in the guards.
template <typename T>
class Guarded {
 public:
  static constexpr size_t kGuard = 64;
  Guarded(size_t count, uint8_t sentinel) : count_(count), sentinel_(sentinel), all_(count + 2 * kGuard) {
    std::memset(all_.data(), sentinel, all_.size() * sizeof(T));
  }
  T* data() { return all_.data() + kGuard; }
  std::vector<T> values() const { return {all_.begin() + kGuard, all_.begin() + kGuard + count_}; }
  bool guardsIntact() const {
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(all_.data());
    const size_t guardBytes = kGuard * sizeof(T), end = all_.size() * sizeof(T);
    for (size_t n = 0; n < guardBytes; ++n) {
      if (bytes[n] != sentinel_ || bytes[end - 1 - n] != sentinel_) return false;
    }
    return true;
  }

 private:
  size_t count_;
  uint8_t sentinel_;
  std::vector<T> all_;
};

// Runs one routine with the plain table and with `table` into outputs of
// `count` elements holding different sentinels: the same values, guards
// untouched (the plain table's too).
template <typename T, typename Run>
void expectSameAsPlain(const ColourKernels& table, size_t count, Run run) {
  Guarded<T> plain(count, 0xA5), vector(count, 0x5A);
  run(plainColourKernels(), plain.data());
  run(table, vector.data());
  ASSERT_TRUE(plain.guardsIntact()) << "the plain table wrote outside its output";
  ASSERT_TRUE(vector.guardsIntact()) << "wrote outside its output";
  ASSERT_EQ(plain.values(), vector.values());
}

struct Size {
  int32_t width, height;
};

// Every size is even, as the routines require: the smallest, around the
// vector blocks (8 pixels at half size, 16 and 32), with tails of 2 to 30
// columns, wider rows, and a camera frame.
std::vector<Size> sizeTable() {
  std::vector<Size> sizes;
  for (int32_t w : {2, 4, 6, 14, 16, 18, 30, 32, 34, 36, 62, 64, 66, 94, 96, 98, 126, 130, 640}) {
    for (int32_t h : {2, 4, 6}) sizes.push_back({w, h});
  }
  sizes.push_back({1920, 1080});
  return sizes;
}

class ColourKernelParity : public testing::KernelSetTest<ColourKernels> {
 protected:
  // check(table, width, height, seed) on every size of the table.
  template <typename Check>
  void forEachSize(Check check) {
    for (const Size& s : sizeTable()) {
      SCOPED_TRACE(std::to_string(s.width) + " x " + std::to_string(s.height));
      check(table(), s.width, s.height, static_cast<uint32_t>(s.width * 131 + s.height));
    }
  }
};

TEST_P(ColourKernelParity, Nv21ToArgb8888) {
  forEachSize([](const ColourKernels& set, int32_t w, int32_t h, uint32_t seed) {
    const size_t n = static_cast<size_t>(w) * h;
    const std::vector<uint8_t> luma = testBytes(n, seed), chroma = testBytes(n / 2, seed + 1);
    expectSameAsPlain<int32_t>(set, n, [&](const ColourKernels& k, int32_t* out) {
      nv21ToArgb8888With(k, luma.data(), chroma.data(), out, w, h);
    });
  });
}

TEST_P(ColourKernelParity, Nv21ToRgb565) {
  forEachSize([](const ColourKernels& set, int32_t w, int32_t h, uint32_t seed) {
    const size_t n = static_cast<size_t>(w) * h;
    const std::vector<uint8_t> frame = testBytes(n * 3 / 2, seed);
    expectSameAsPlain<uint8_t>(set, 2 * n, [&](const ColourKernels& k, uint8_t* out) {
      nv21ToRgb565With(k, frame.data(), out, w, h);
    });
  });
}

TEST_P(ColourKernelParity, Nv21ToArgb8888HalfSize) {
  forEachSize([](const ColourKernels& set, int32_t w, int32_t h, uint32_t seed) {
    const size_t n = static_cast<size_t>(w) * h;
    const std::vector<uint8_t> frame = testBytes(n * 3 / 2, seed);
    expectSameAsPlain<int32_t>(set, n / 4, [&](const ColourKernels& k, int32_t* out) {
      nv21ToArgb8888HalfSizeWith(k, frame.data(), out, w, h);
    });
  });
}

TEST_P(ColourKernelParity, Argb8888ToNv21) {
  forEachSize([](const ColourKernels& set, int32_t w, int32_t h, uint32_t seed) {
    const size_t n = static_cast<size_t>(w) * h;
    const std::vector<uint8_t> bytes = testBytes(4 * n, seed);
    std::vector<int32_t> argb(n);
    std::memcpy(argb.data(), bytes.data(), bytes.size());
    expectSameAsPlain<uint8_t>(set, n * 3 / 2, [&](const ColourKernels& k, uint8_t* out) {
      argb8888ToNv21With(k, argb.data(), out, w, h);
    });
  });
}

TEST_P(ColourKernelParity, Rgb565ToNv21) {
  forEachSize([](const ColourKernels& set, int32_t w, int32_t h, uint32_t seed) {
    const size_t n = static_cast<size_t>(w) * h;
    const std::vector<uint8_t> pixels = testBytes(2 * n, seed);
    expectSameAsPlain<uint8_t>(set, n * 3 / 2, [&](const ColourKernels& k, uint8_t* out) {
      rgb565ToNv21With(k, pixels.data(), out, w, h);
    });
  });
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
  nv21ToArgb8888With(plainColourKernels(), frame.data(), frame.data() + w * h, plain.data(), w, h);
  nv21ToArgb8888With(table(), frame.data(), frame.data() + w * h, vector.data(), w, h);
  EXPECT_EQ(plain, vector);
  std::vector<uint8_t> plain565(2 * w * h), vector565(2 * w * h, 1);
  nv21ToRgb565With(plainColourKernels(), frame.data(), plain565.data(), w, h);
  nv21ToRgb565With(table(), frame.data(), vector565.data(), w, h);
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
    nv21ToArgb8888With(plainColourKernels(), frame.data(), frame.data() + w * h, plain.data(), w, h);
    std::fill(vector.begin(), vector.end(), 1);
    nv21ToArgb8888With(table(), frame.data(), frame.data() + w * h, vector.data(), w, h);
    ASSERT_EQ(plain, vector) << "V " << v;
    nv21ToRgb565With(plainColourKernels(), frame.data(), plain565.data(), w, h);
    std::fill(vector565.begin(), vector565.end(), uint8_t{1});
    nv21ToRgb565With(table(), frame.data(), vector565.data(), w, h);
    ASSERT_EQ(plain565, vector565) << "V " << v;
    for (int32_t u = 0; u < hh / 2; ++u) {
      for (int32_t k = 0; k < hw / 2; ++k) {
        half[hw * hh + u * hw + 2 * k] = static_cast<uint8_t>(v);
        half[hw * hh + u * hw + 2 * k + 1] = static_cast<uint8_t>(u);
      }
    }
    nv21ToArgb8888HalfSizeWith(plainColourKernels(), half.data(), plainHalf.data(), hw, hh);
    std::fill(vectorHalf.begin(), vectorHalf.end(), 1);
    nv21ToArgb8888HalfSizeWith(table(), half.data(), vectorHalf.data(), hw, hh);
    ASSERT_EQ(plainHalf, vectorHalf) << "V " << v;
  }
}

// Every RGB colour, one frame per red level with blue across and green down
// (alpha varied, as it is ignored), so each colour's luma and its share of a
// block's chroma meet the kernels; and every RGB565 value in one frame.
TEST_P(ColourKernelParity, EveryColourToNv21) {
  constexpr int32_t w = 256, h = 256;
  std::vector<int32_t> argb(w * h);
  std::vector<uint8_t> plain(w * h * 3 / 2), vector(w * h * 3 / 2);
  for (uint32_t red = 0; red < 256; ++red) {
    for (uint32_t y = 0; y < h; ++y) {
      for (uint32_t x = 0; x < w; ++x) argb[y * w + x] = static_cast<int32_t>((x ^ y) << 24 | red << 16 | y << 8 | x);
    }
    argb8888ToNv21With(plainColourKernels(), argb.data(), plain.data(), w, h);
    std::fill(vector.begin(), vector.end(), uint8_t{0x5A});
    argb8888ToNv21With(table(), argb.data(), vector.data(), w, h);
    ASSERT_EQ(plain, vector) << "red " << red;
  }
  std::vector<uint8_t> rgb565(2 * w * h);
  for (uint32_t v = 0; v < w * h; ++v) {
    rgb565[2 * v] = static_cast<uint8_t>(v);
    rgb565[2 * v + 1] = static_cast<uint8_t>(v >> 8);
  }
  rgb565ToNv21With(plainColourKernels(), rgb565.data(), plain.data(), w, h);
  std::fill(vector.begin(), vector.end(), uint8_t{0x5A});
  rgb565ToNv21With(table(), rgb565.data(), vector.data(), w, h);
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
  EXPECT_EQ(&activeColourKernels() != &plainColourKernels(), vectorRuns) << activeColourKernels().name;
  allowVectorKernels(false);
  EXPECT_EQ(&activeColourKernels(), &plainColourKernels());
  allowVectorKernels(true);
}

TEST(ColourKernelChoice, PublicRoutinesMatchThePlainOnes) {
  constexpr int32_t w = 96, h = 4;
  const std::vector<uint8_t> frame = testBytes(w * h * 3 / 2, 7);
  std::vector<int32_t> plain(w * h), chosen(w * h, 1);
  nv21ToArgb8888With(plainColourKernels(), frame.data(), frame.data() + w * h, plain.data(), w, h);
  nv21ToArgb8888(frame.data(), frame.data() + w * h, chosen.data(), w, h);
  EXPECT_EQ(plain, chosen);
  std::vector<uint8_t> plainNv21(w * h * 3 / 2), chosenNv21(w * h * 3 / 2, 1);
  argb8888ToNv21With(plainColourKernels(), plain.data(), plainNv21.data(), w, h);
  argb8888ToNv21(plain.data(), chosenNv21.data(), w, h);
  EXPECT_EQ(plainNv21, chosenNv21);
}

}  // namespace
}  // namespace folvex
