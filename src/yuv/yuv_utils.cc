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

namespace folvex {
namespace geometry {
namespace {

// ---- Plain kernels: the definition of every result -------------------------

void mirrorBytesPlain(uint8_t* row, int32_t count) {
  for (int32_t k = 0; k < count / 2; ++k) {
    const uint8_t t = row[k];
    row[k] = row[count - 1 - k];
    row[count - 1 - k] = t;
  }
}

void mirrorPairsPlain(uint8_t* row, int32_t count) {
  for (int32_t k = 0; k < count / 2; ++k) {
    uint8_t* a = row + 2 * static_cast<ptrdiff_t>(k);
    uint8_t* b = row + 2 * static_cast<ptrdiff_t>(count - 1 - k);
    const uint8_t v = a[0];
    const uint8_t u = a[1];
    a[0] = b[0];
    a[1] = b[1];
    b[0] = v;
    b[1] = u;
  }
}

void reverseBytesPlain(const uint8_t* source, uint8_t* destination, size_t count) {
  for (size_t n = 0; n < count; ++n) destination[count - 1 - n] = source[n];
}

void reversePairsPlain(const uint8_t* source, uint8_t* destination, size_t count) {
  for (size_t n = 0; n < count; ++n) {
    destination[2 * (count - 1 - n)] = source[2 * n];
    destination[2 * (count - 1 - n) + 1] = source[2 * n + 1];
  }
}

void rotateBytes90Plain(const uint8_t* source, int32_t width, int32_t height, uint8_t* destination) {
  const size_t w = static_cast<size_t>(width);
  const size_t h = static_cast<size_t>(height);
  for (size_t i = 0; i < h; ++i) {
    for (size_t j = 0; j < w; ++j) destination[j * h + (h - 1 - i)] = source[i * w + j];
  }
}

void rotatePairs90Plain(const uint8_t* source, int32_t width, int32_t height, uint8_t* destination) {
  const size_t w = static_cast<size_t>(width);
  const size_t h = static_cast<size_t>(height);
  for (size_t m = 0; m < h; ++m) {
    for (size_t k = 0; k < w; ++k) {
      const size_t to = 2 * (k * h + (h - 1 - m));
      const size_t from = 2 * (m * w + k);
      destination[to] = source[from];
      destination[to + 1] = source[from + 1];
    }
  }
}

constexpr Kernels kPlain = {mirrorBytesPlain,   mirrorPairsPlain,   reverseBytesPlain,
                            reversePairsPlain,  rotateBytes90Plain, rotatePairs90Plain};

}  // namespace

const Kernels& plainKernels() { return kPlain; }

const Kernels& activeKernels() {
#if FOLVEX_NEON_KERNELS
  if (neonRuns()) return neonKernels();
#endif
#if FOLVEX_X86_KERNELS
  if (avx2Runs()) return avx2Kernels();
  if (sse2Runs()) return sse2Kernels();
#endif
  return kPlain;
}

void mirrorNv21FrameWith(const Kernels& kernels, int32_t width, int32_t height, uint8_t* frame) {
  const size_t w = static_cast<size_t>(width);
  for (int32_t r = 0; r < height; ++r) kernels.mirrorBytes(frame + static_cast<size_t>(r) * w, width);
  uint8_t* chroma = frame + w * static_cast<size_t>(height);
  // A chroma row is W bytes: W / 2 pairs.
  for (int32_t m = 0; m < height / 2; ++m) kernels.mirrorPairs(chroma + static_cast<size_t>(m) * w, width / 2);
}

void rotateNv21Frame90With(const Kernels& kernels, int32_t width, int32_t height, const uint8_t* source,
                           uint8_t* destination) {
  const size_t lumaSize = static_cast<size_t>(width) * static_cast<size_t>(height);
  kernels.rotateBytes90(source, width, height, destination);
  kernels.rotatePairs90(source + lumaSize, width / 2, height / 2, destination + lumaSize);
}

void rotateNv21Frame180With(const Kernels& kernels, int32_t width, int32_t height, const uint8_t* source,
                            uint8_t* destination) {
  const size_t lumaSize = static_cast<size_t>(width) * static_cast<size_t>(height);
  kernels.reverseBytes(source, destination, lumaSize);
  kernels.reversePairs(source + lumaSize, destination + lumaSize, lumaSize / 4);
}

}  // namespace geometry

void mirrorNv21Frame(int32_t width, int32_t height, uint8_t* frame) {
  if (!nv21SizesUsable(width, height)) return;
  geometry::mirrorNv21FrameWith(geometry::activeKernels(), width, height, frame);
}

void rotateNv21Frame(int32_t rotation, int32_t width, int32_t height, const uint8_t* source,
                     uint8_t* destination) {
  switch (rotation) {
    case 0:
      if (nv21SizesUsable(width, height)) {
        std::memcpy(destination, source, static_cast<size_t>(nv21FrameBytes(width, height)));
      }
      return;
    case 90:
      if (nv21SizesUsable(width, height)) {
        geometry::rotateNv21Frame90With(geometry::activeKernels(), width, height, source, destination);
      }
      return;
    case 180:
      if (nv21SizesUsable(width, height)) {
        geometry::rotateNv21Frame180With(geometry::activeKernels(), width, height, source, destination);
      }
      return;
    default:
      checkRotation(rotation);
      return;
  }
}

bool isSupportedRotation(int32_t rotation) { return rotation == 0 || rotation == 90 || rotation == 180; }

bool checkRotation(int32_t rotation) {
  if (isSupportedRotation(rotation)) return true;
  logLine(kLogError, "Unsupported rotation of %d degrees!", static_cast<int>(rotation));
  return false;
}

}  // namespace folvex
