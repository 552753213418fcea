// Every vector kernel set against the plain one: same bytes on many sizes,
// odd tails included, nothing written outside the destination, and nothing
// read past the source (buffers end exactly at the data, for ASan).
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "support/kernel_sets.h"
#include "yuv/yuv_utils_kernels.h"

namespace folvex {
namespace {

const auto kSets = testing::vectorKernelSets<GeometryKernels>(
    FOLVEX_NEON_SET(neonGeometryKernels), FOLVEX_X86_SET(sse2GeometryKernels), FOLVEX_X86_SET(avx2GeometryKernels));

// Exactly `size` bytes on the heap, so ASan sees any access past the end.
struct Buffer {
  explicit Buffer(size_t length, uint8_t fill) : size(length), data(new uint8_t[length == 0 ? 1 : length]) {
    for (size_t n = 0; n < length; ++n) data[n] = fill;
  }
  std::vector<uint8_t> bytes() const { return std::vector<uint8_t>(data.get(), data.get() + size); }
  size_t size;
  std::unique_ptr<uint8_t[]> data;
};

Buffer noise(size_t size, uint32_t seed) {
  Buffer b(size, 0);
  uint32_t x = seed * 2654435761u + 1;
  for (size_t n = 0; n < size; ++n) {
    x = x * 1103515245u + 12345u;
    b.data[n] = static_cast<uint8_t>(x >> 23);
  }
  return b;
}

// Runs one operation with the plain set and with `set` into destinations
// filled with different sentinels; destination bytes the operation should
// not touch (past `written`) must keep their sentinel in both.
template <class Op>
void expectSame(const GeometryKernels& set, size_t destinationSize, size_t written, Op op) {
  Buffer expected(destinationSize, 0x5A);
  Buffer actual(destinationSize, 0xA5);
  op(plainGeometryKernels(), expected.data.get());
  op(set, actual.data.get());
  for (size_t n = 0; n < destinationSize; ++n) {
    if (n < written) {
      ASSERT_EQ(actual.data[n], expected.data[n]) << "byte " << n;
    } else {
      ASSERT_EQ(expected.data[n], 0x5A) << "plain wrote byte " << n;
      ASSERT_EQ(actual.data[n], 0xA5) << "vector wrote byte " << n;
    }
  }
}

class GeometryParity : public testing::KernelSetTest<GeometryKernels> {};

TEST_P(GeometryParity, RowMirrorsAndReversals) {
  // Offsets move the rows against the vector alignment the kernels seek.
  for (size_t offset : {0, 1, 2, 3, 8, 17}) {
    for (int32_t count = 0; count <= 200; ++count) {
      SCOPED_TRACE("offset " + std::to_string(offset) + ", count " + std::to_string(count));
      for (int element = 1; element <= 2; ++element) {
        const size_t bytes = static_cast<size_t>(count) * element;
        const Buffer source = noise(offset + bytes, static_cast<uint32_t>(count));
        const uint8_t* from = source.data.get() + offset;
        expectSame(table(), offset + bytes, offset + bytes, [&](const GeometryKernels& k, uint8_t* d) {
          for (size_t n = 0; n < offset + bytes; ++n) d[n] = source.data[n];
          (element == 1 ? k.mirrorBytes : k.mirrorPairs)(d + offset, count, 1);
        });
        expectSame(table(), offset + bytes, offset + bytes, [&](const GeometryKernels& k, uint8_t* d) {
          for (size_t n = 0; n < offset; ++n) d[n] = 0;
          (element == 1 ? k.reverseBytes : k.reversePairs)(from, d + offset, static_cast<size_t>(count));
        });
      }
    }
  }
}

// Lengths past two of the copy's longest steps, so every mix of whole
// steps, shorter steps and an overlapping last one occurs, and around the
// length where a kernel changes its method.
TEST_P(GeometryParity, Copies) {
  std::vector<size_t> lengths = {4095, 4096, 4097, 70001};
  for (size_t bytes = 0; bytes <= 1100; ++bytes) lengths.push_back(bytes);
  for (size_t offset : {0, 1, 3}) {
    for (size_t bytes : lengths) {
      SCOPED_TRACE("offset " + std::to_string(offset) + ", " + std::to_string(bytes) + " bytes");
      const Buffer source = noise(offset + bytes, static_cast<uint32_t>(bytes));
      expectSame(table(), bytes, bytes,
                 [&](const GeometryKernels& k, uint8_t* d) { k.copyBytes(source.data.get() + offset, d, bytes); });
    }
  }
}

TEST_P(GeometryParity, QuarterTurnsOfPlanes) {
  // All widths and heights up to 2 tiles and a tail, plus wide and tall ones.
  std::vector<std::pair<int32_t, int32_t>> sizes;
  for (int32_t w = 1; w <= 40; ++w)
    for (int32_t h : {1, 2, 7, 8, 9, 15, 16, 17, 31, 33, 40}) sizes.push_back({w, h});
  for (int32_t w : {64, 65, 95, 96, 97, 250}) sizes.push_back({w, 37});
  sizes.push_back({13, 300});
  // Named copies, not a structured binding: clang 14's lambdas cannot capture one.
  for (const auto& size : sizes) {
    const int32_t w = size.first, h = size.second;
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    const size_t elements = static_cast<size_t>(w) * h;
    // An odd source offset and an even one, against the loads' alignment.
    const size_t offset = static_cast<size_t>(w + h) % 2 == 0 ? 6 : 5;
    const Buffer bytes = noise(offset + elements, static_cast<uint32_t>(w * 131 + h));
    expectSame(table(), elements, elements,
               [&](const GeometryKernels& k, uint8_t* d) { k.rotateBytes90(bytes.data.get() + offset, w, h, d); });
    const Buffer pairs = noise(offset + 2 * elements, static_cast<uint32_t>(w * 17 + h));
    expectSame(table(), 2 * elements, 2 * elements,
               [&](const GeometryKernels& k, uint8_t* d) { k.rotatePairs90(pairs.data.get() + offset, w, h, d); });
  }
}

TEST_P(GeometryParity, WholeFrames) {
  const std::pair<int32_t, int32_t> sizes[] = {{2, 2},   {4, 2},   {2, 18},  {18, 2},  {30, 30},
                                               {34, 66}, {66, 34}, {96, 48}, {98, 50}, {640, 480},
                                               {1280, 720}, {1920, 1080}};
  for (const auto& size : sizes) {
    const int32_t w = size.first, h = size.second;
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    const size_t frame = static_cast<size_t>(w) * h * 3 / 2;
    const Buffer source = noise(frame, static_cast<uint32_t>(w + h));
    // A longer destination: the frame routines must stop at the frame.
    expectSame(table(), frame + 3, frame, [&](const GeometryKernels& k, uint8_t* d) {
      for (size_t n = 0; n < frame; ++n) d[n] = source.data[n];
      mirrorNv21FrameWith(k, w, h, d);
    });
    expectSame(table(), frame + 3, frame,
               [&](const GeometryKernels& k, uint8_t* d) { rotateNv21FrameWith(k, 0, w, h, source.data.get(), d); });
    expectSame(table(), frame + 3, frame,
               [&](const GeometryKernels& k, uint8_t* d) { rotateNv21FrameWith(k, 90, w, h, source.data.get(), d); });
    expectSame(table(), frame + 3, frame,
               [&](const GeometryKernels& k, uint8_t* d) { rotateNv21FrameWith(k, 180, w, h, source.data.get(), d); });
  }
}

INSTANTIATE_TEST_SUITE_P(Sets, GeometryParity, ::testing::ValuesIn(kSets), testing::KernelSetName());

}  // namespace
}  // namespace folvex
