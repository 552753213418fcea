// Every vector kernel set against the plain one: same bytes on many sizes,
// odd tails included, nothing written outside the destination, and nothing
// read past the source (buffers end right before an inaccessible page).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "support/guarded_bytes.h"
#include "support/kernel_sets.h"
#include "support/padded_nv21.h"
#include "support/padded_plane.h"
#include "yuv/yuv_utils.h"
#include "yuv/yuv_utils_kernels.h"

namespace folvex {
namespace {

const auto kSets = testing::vectorKernelSets<GeometryKernels>(
    FOLVEX_NEON_SET(neonGeometryKernels), FOLVEX_X86_SET(sse2GeometryKernels), FOLVEX_X86_SET(avx2GeometryKernels));

// Exactly `length` bytes before an inaccessible page, so any access past the
// end faults on every target.
struct Buffer {
  explicit Buffer(size_t length, uint8_t fill) : memory(length) {
    if (length > 0) std::memset(memory.data(), fill, length);
  }
  uint8_t* data() { return memory.data(); }
  const uint8_t* data() const { return memory.data(); }
  std::vector<uint8_t> bytes() const { return std::vector<uint8_t>(data(), data() + memory.size()); }
  testing::GuardedBytes memory;
};

Buffer noise(size_t size, uint32_t seed) {
  Buffer b(size, 0);
  uint32_t x = seed * 2654435761u + 1;
  for (size_t n = 0; n < size; ++n) {
    x = x * 1103515245u + 12345u;
    b.data()[n] = static_cast<uint8_t>(x >> 23);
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
  op(plainGeometryKernels(), expected.data());
  op(set, actual.data());
  for (size_t n = 0; n < destinationSize; ++n) {
    if (n < written) {
      ASSERT_EQ(actual.data()[n], expected.data()[n]) << "byte " << n;
    } else {
      ASSERT_EQ(expected.data()[n], 0x5A) << "plain wrote byte " << n;
      ASSERT_EQ(actual.data()[n], 0xA5) << "vector wrote byte " << n;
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
        const uint8_t* from = source.data() + offset;
        expectSame(table(), offset + bytes, offset + bytes, [&](const GeometryKernels& k, uint8_t* d) {
          for (size_t n = 0; n < offset + bytes; ++n) d[n] = source.data()[n];
          (element == 1 ? k.mirrorBytes : k.mirrorPairs)(d + offset, static_cast<int32_t>(bytes), count, 1);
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
                 [&](const GeometryKernels& k, uint8_t* d) { k.copyBytes(source.data() + offset, d, bytes); });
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
               [&](const GeometryKernels& k, uint8_t* d) { k.rotateBytes90(bytes.data() + offset, w, w, h, d, h); });
    const Buffer pairs = noise(offset + 2 * elements, static_cast<uint32_t>(w * 17 + h));
    expectSame(table(), 2 * elements, 2 * elements, [&](const GeometryKernels& k, uint8_t* d) {
      k.rotatePairs90(pairs.data() + offset, 2 * w, w, h, d, 2 * h);
    });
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
      for (size_t n = 0; n < frame; ++n) d[n] = source.data()[n];
      mirrorNv21FrameWith(k, w, h, denseNv21(d, w, h));
    });
    for (int32_t rotation : {0, 90, 180}) {
      expectSame(table(), frame + 3, frame, [&](const GeometryKernels& k, uint8_t* d) {
        rotateNv21FrameWith(k, rotation, w, h, denseNv21(source.data(), w, h), denseTurnedNv21(d, rotation, w, h));
      });
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Sets, GeometryParity, ::testing::ValuesIn(kSets), testing::KernelSetName());

// Padded planes and frames: every set, the plain one too, on rows `pad`
// bytes longer than their data (each plane with its own padding, sentinels
// in it) gives the plain set's dense result and leaves the padding alone.
class GeometryStrides : public testing::KernelSetTest<GeometryKernels> {};

TEST_P(GeometryStrides, MirrorsAndQuarterTurnsOfPaddedPlanes) {
  for (int32_t w : {1, 7, 8, 9, 16, 17, 33, 40, 97}) {
    for (int32_t h : {1, 8, 9, 17}) {
      for (int32_t pad : {1, 6, 32}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h) + ", padding " + std::to_string(pad));
        for (int32_t e = 1; e <= 2; ++e) {
          const GeometryKernels& plain = plainGeometryKernels();
          const auto mirror = e == 1 ? &GeometryKernels::mirrorBytes : &GeometryKernels::mirrorPairs;
          const auto turn = e == 1 ? &GeometryKernels::rotateBytes90 : &GeometryKernels::rotatePairs90;
          const int32_t rowBytes = e * w, turnedBytes = e * h;
          const std::vector<uint8_t> dense = noise(static_cast<size_t>(rowBytes) * h, static_cast<uint32_t>(w * h)).bytes();

          testing::PaddedOutput<uint8_t> reference(rowBytes, h, rowBytes, 0x5A), mirrored(rowBytes, h, rowBytes + pad, 0xA5);
          reference.fill(dense.data());
          mirrored.fill(dense.data());
          (plain.*mirror)(reference.data(), rowBytes, w, h);
          (table().*mirror)(mirrored.data(), mirrored.strideBytes(), w, h);
          testing::expectSameRows(reference, mirrored);

          const testing::Guarded padded(testing::paddedRows(dense, rowBytes, h, rowBytes + pad, 0xEE));
          testing::PaddedOutput<uint8_t> turnedReference(turnedBytes, w, turnedBytes, 0x5A);
          testing::PaddedOutput<uint8_t> turned(turnedBytes, w, turnedBytes + pad + 3, 0xA5);
          (plain.*turn)(dense.data(), rowBytes, w, h, turnedReference.data(), turnedBytes);
          (table().*turn)(padded.data(), rowBytes + pad, w, h, turned.data(), turned.strideBytes());
          testing::expectSameRows(turnedReference, turned);
        }
      }
    }
  }
}

TEST_P(GeometryStrides, PaddedFrames) {
  const std::pair<int32_t, int32_t> sizes[] = {{2, 2}, {18, 2}, {34, 66}, {66, 34}, {98, 50}, {640, 480}};
  for (const auto& size : sizes) {
    const int32_t w = size.first, h = size.second;
    for (int32_t pad : {2, 7, 64}) {
      SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h) + ", padding " + std::to_string(pad));
      const std::vector<uint8_t> frame = noise(static_cast<size_t>(w) * h * 3 / 2, static_cast<uint32_t>(w + h)).bytes();
      testing::PaddedNv21Output reference(w, h, w, w, 0x5A), mirrored(w, h, w + pad, w + pad + 3, 0xA5);
      reference.fill(frame.data());
      mirrored.fill(frame.data());
      mirrorNv21FrameWith(plainGeometryKernels(), w, h, reference.planes());
      mirrorNv21FrameWith(table(), w, h, mirrored.planes());
      testing::expectSameRows(reference, mirrored);

      const testing::PaddedNv21Input source(frame.data(), w, h, w + pad, w + pad + 5, 0xEE);
      for (int32_t rotation : {0, 90, 180}) {
        SCOPED_TRACE(rotation);
        const int32_t tw = rotation == 90 ? h : w, th = rotation == 90 ? w : h;
        testing::PaddedNv21Output turnedReference(tw, th, tw, tw, 0x5A), turned(tw, th, tw + pad + 1, tw + pad, 0xA5);
        rotateNv21FrameWith(plainGeometryKernels(), rotation, w, h, denseNv21(frame.data(), w, h),
                            turnedReference.planes());
        rotateNv21FrameWith(table(), rotation, w, h, source.planes(), turned.planes());
        testing::expectSameRows(turnedReference, turned);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Sets, GeometryStrides,
                         ::testing::ValuesIn(testing::withPlainSet(plainGeometryKernels(), kSets)),
                         testing::KernelSetName());

}  // namespace
}  // namespace folvex
