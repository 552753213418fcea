// Frame geometry: mirroring and rotation of NV21 frames, and the check of
// the rotation.
//
// The file's base name is part of every log record it writes
// ("[yuv_utils.cc:<line>]: ..."), and callers may match on it: renaming the file
// changes what they see.

#include "yuv/yuv_utils.h"

#include <cstring>

#include "cpu/vector_paths.h"
#include "log/log.h"
#include "yuv/nv21_frame.h"
#include "yuv/yuv_utils_kernels.h"
#include "yuv/yuv_utils_steps.h"

namespace folvex {

// ---- Plain kernels: the definition of every result -------------------------

void copyBytesPlain(const uint8_t* source, uint8_t* destination, size_t count) {
  std::memcpy(destination, source, count);
}

namespace {

// A row at a time, out of line: inlined into the loop over rows, clang
// addresses the bytes by index and the plain mirror takes a third more
// instructions.
template <int E>
__attribute__((noinline)) void mirrorRowPlain(uint8_t* row, int32_t count) {
  geometry::mirrorElements<E>(row, count);
}
void mirrorBytesPlain(uint8_t* rows, int32_t stride, int32_t count, int32_t rowCount) {
  geometry::forEachRow(rows, stride, rowCount, [=](uint8_t* row) { mirrorRowPlain<1>(row, count); });
}
void mirrorPairsPlain(uint8_t* rows, int32_t stride, int32_t count, int32_t rowCount) {
  geometry::forEachRow(rows, stride, rowCount, [=](uint8_t* row) { mirrorRowPlain<2>(row, count); });
}
void reverseBytesPlain(const uint8_t* s, uint8_t* d, size_t count) { geometry::reverseElements<1>(s, d, count); }
void reversePairsPlain(const uint8_t* s, uint8_t* d, size_t count) { geometry::reverseElements<2>(s, d, count); }
void rotateBytes90Plain(const uint8_t* s, int32_t ss, int32_t w, int32_t h, uint8_t* d, int32_t ds) {
  geometry::rotateElements90<1>(s, ss, w, h, d, ds);
}
void rotatePairs90Plain(const uint8_t* s, int32_t ss, int32_t w, int32_t h, uint8_t* d, int32_t ds) {
  geometry::rotateElements90<2>(s, ss, w, h, d, ds);
}

constexpr GeometryKernels kPlain = {copyBytesPlain,     mirrorBytesPlain,   mirrorPairsPlain,  reverseBytesPlain,
                                    reversePairsPlain, rotateBytes90Plain, rotatePairs90Plain};

// Sizes are even and positive below.
void mirrorFrame(const GeometryKernels& kernels, int32_t width, int32_t height, MutableNv21Planes frame) {
  kernels.mirrorBytes(frame.luma, frame.lumaStride, width, height);
  // A chroma row is W bytes: W / 2 pairs.
  kernels.mirrorPairs(frame.chroma, frame.chromaStride, width / 2, height / 2);
}

void rotateFrame90(const GeometryKernels& kernels, int32_t width, int32_t height, Nv21Planes source,
                   MutableNv21Planes destination) {
  kernels.rotateBytes90(source.luma, source.lumaStride, width, height, destination.luma, destination.lumaStride);
  kernels.rotatePairs90(source.chroma, source.chromaStride, width / 2, height / 2, destination.chroma,
                        destination.chromaStride);
}

// `rows` rows of `rowBytes` bytes: one call over the plane when both are
// dense (no per-row set-up), else row by row. `move(s, d, bytes)` moves
// bytes, `reversed` says whether row y goes to row rows - 1 - y.
template <class Move>
void overRows(const uint8_t* source, int32_t sourceStride, uint8_t* destination, int32_t destinationStride,
              int32_t rowBytes, int32_t rows, bool reversed, Move move) {
  if (sourceStride == rowBytes && destinationStride == rowBytes) {
    move(source, destination, static_cast<size_t>(rowBytes) * static_cast<size_t>(rows));
    return;
  }
  for (int32_t y = 0; y < rows; ++y) {
    const int32_t to = reversed ? rows - 1 - y : y;
    move(source + static_cast<ptrdiff_t>(y) * sourceStride, destination + static_cast<ptrdiff_t>(to) * destinationStride,
         static_cast<size_t>(rowBytes));
  }
}

void rotateFrame180(const GeometryKernels& kernels, int32_t width, int32_t height, Nv21Planes source,
                    MutableNv21Planes destination) {
  overRows(source.luma, source.lumaStride, destination.luma, destination.lumaStride, width, height, true,
           [&](const uint8_t* s, uint8_t* d, size_t bytes) { kernels.reverseBytes(s, d, bytes); });
  overRows(source.chroma, source.chromaStride, destination.chroma, destination.chromaStride, width, height / 2, true,
           [&](const uint8_t* s, uint8_t* d, size_t bytes) { kernels.reversePairs(s, d, bytes / 2); });
}

void copyFrame(const GeometryKernels& kernels, int32_t width, int32_t height, Nv21Planes source,
               MutableNv21Planes destination) {
  // A dense frame whose chroma follows its luma, in and out, is one run.
  const auto dense = [=](Nv21Planes f) {
    return f.lumaStride == width && f.chromaStride == width &&
           f.chroma == f.luma + static_cast<ptrdiff_t>(width) * height;
  };
  if (dense(source) && dense(destination)) {
    kernels.copyBytes(source.luma, destination.luma, static_cast<size_t>(nv21FrameBytes(width, height)));
    return;
  }
  const auto copy = [&](const uint8_t* s, uint8_t* d, size_t bytes) { kernels.copyBytes(s, d, bytes); };
  overRows(source.luma, source.lumaStride, destination.luma, destination.lumaStride, width, height, false, copy);
  overRows(source.chroma, source.chromaStride, destination.chroma, destination.chromaStride, width, height / 2, false,
           copy);
}

}  // namespace

const GeometryKernels& plainGeometryKernels() { return kPlain; }

const GeometryKernels& activeGeometryKernels() {
#if FOLVEX_NEON_KERNELS
  if (neonRuns()) return neonGeometryKernels();
#endif
#if FOLVEX_X86_KERNELS
  if (avx2Runs()) return avx2GeometryKernels();
  if (sse2Runs()) return sse2GeometryKernels();
#endif
  return plainGeometryKernels();
}

void mirrorNv21FrameWith(const GeometryKernels& kernels, int32_t width, int32_t height, MutableNv21Planes frame) {
  if (nv21SizesUsable(width, height)) mirrorFrame(kernels, width, height, frame);
}

void rotateNv21FrameWith(const GeometryKernels& kernels, int32_t rotation, int32_t width, int32_t height,
                         Nv21Planes source, MutableNv21Planes destination) {
  if (!checkRotation(rotation) || !nv21SizesUsable(width, height)) return;
  switch (rotation) {
    case 0:
      copyFrame(kernels, width, height, source, destination);
      return;
    case 90:
      rotateFrame90(kernels, width, height, source, destination);
      return;
    default:
      rotateFrame180(kernels, width, height, source, destination);
      return;
  }
}

void mirrorNv21Frame(int32_t width, int32_t height, MutableNv21Planes frame) {
  mirrorNv21FrameWith(activeGeometryKernels(), width, height, frame);
}

void rotateNv21Frame(int32_t rotation, int32_t width, int32_t height, Nv21Planes source,
                     MutableNv21Planes destination) {
  rotateNv21FrameWith(activeGeometryKernels(), rotation, width, height, source, destination);
}

bool isSupportedRotation(int32_t rotation) { return rotation == 0 || rotation == 90 || rotation == 180; }

bool checkRotation(int32_t rotation) {
  if (isSupportedRotation(rotation)) return true;
  logLine(kLogError, "Unsupported rotation of %d degrees!", static_cast<int>(rotation));
  return false;
}

}  // namespace folvex
