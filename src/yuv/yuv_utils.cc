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
void mirrorBytesPlain(uint8_t* rows, int32_t count, int32_t rowCount) {
  geometry::forEachRow<1>(rows, count, rowCount, [=](uint8_t* row) { mirrorRowPlain<1>(row, count); });
}
void mirrorPairsPlain(uint8_t* rows, int32_t count, int32_t rowCount) {
  geometry::forEachRow<2>(rows, count, rowCount, [=](uint8_t* row) { mirrorRowPlain<2>(row, count); });
}
void reverseBytesPlain(const uint8_t* s, uint8_t* d, size_t count) { geometry::reverseElements<1>(s, d, count); }
void reversePairsPlain(const uint8_t* s, uint8_t* d, size_t count) { geometry::reverseElements<2>(s, d, count); }
void rotateBytes90Plain(const uint8_t* s, int32_t w, int32_t h, uint8_t* d) {
  geometry::rotateElements90<1>(s, w, h, d);
}
void rotatePairs90Plain(const uint8_t* s, int32_t w, int32_t h, uint8_t* d) {
  geometry::rotateElements90<2>(s, w, h, d);
}

constexpr GeometryKernels kPlain = {copyBytesPlain,     mirrorBytesPlain,   mirrorPairsPlain,  reverseBytesPlain,
                                    reversePairsPlain, rotateBytes90Plain, rotatePairs90Plain};

// Sizes are even and positive.
void mirrorFrame(const GeometryKernels& kernels, int32_t width, int32_t height, uint8_t* frame) {
  kernels.mirrorBytes(frame, width, height);
  // A chroma row is W bytes: W / 2 pairs.
  kernels.mirrorPairs(frame + static_cast<size_t>(width) * static_cast<size_t>(height), width / 2, height / 2);
}

void rotateFrame90(const GeometryKernels& kernels, int32_t width, int32_t height, const uint8_t* source,
                   uint8_t* destination) {
  const size_t lumaSize = static_cast<size_t>(width) * static_cast<size_t>(height);
  kernels.rotateBytes90(source, width, height, destination);
  kernels.rotatePairs90(source + lumaSize, width / 2, height / 2, destination + lumaSize);
}

void rotateFrame180(const GeometryKernels& kernels, int32_t width, int32_t height, const uint8_t* source,
                    uint8_t* destination) {
  const size_t lumaSize = static_cast<size_t>(width) * static_cast<size_t>(height);
  kernels.reverseBytes(source, destination, lumaSize);
  kernels.reversePairs(source + lumaSize, destination + lumaSize, lumaSize / 4);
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

void mirrorNv21FrameWith(const GeometryKernels& kernels, int32_t width, int32_t height, uint8_t* frame) {
  if (nv21SizesUsable(width, height)) mirrorFrame(kernels, width, height, frame);
}

void rotateNv21FrameWith(const GeometryKernels& kernels, int32_t rotation, int32_t width, int32_t height,
                         const uint8_t* source, uint8_t* destination) {
  if (!checkRotation(rotation) || !nv21SizesUsable(width, height)) return;
  switch (rotation) {
    case 0:
      kernels.copyBytes(source, destination, static_cast<size_t>(nv21FrameBytes(width, height)));
      return;
    case 90:
      rotateFrame90(kernels, width, height, source, destination);
      return;
    default:
      rotateFrame180(kernels, width, height, source, destination);
      return;
  }
}

void mirrorNv21Frame(int32_t width, int32_t height, uint8_t* frame) {
  mirrorNv21FrameWith(activeGeometryKernels(), width, height, frame);
}

void rotateNv21Frame(int32_t rotation, int32_t width, int32_t height, const uint8_t* source,
                     uint8_t* destination) {
  rotateNv21FrameWith(activeGeometryKernels(), rotation, width, height, source, destination);
}

bool isSupportedRotation(int32_t rotation) { return rotation == 0 || rotation == 90 || rotation == 180; }

bool checkRotation(int32_t rotation) {
  if (isSupportedRotation(rotation)) return true;
  logLine(kLogError, "Unsupported rotation of %d degrees!", static_cast<int>(rotation));
  return false;
}

}  // namespace folvex
