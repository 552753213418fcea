// The planes and size rules of an NV21 frame, shared by the colour and
// geometry routines and by the native methods' checks.
#pragma once

#include <cstddef>
#include <cstdint>

namespace folvex {

// Chroma pairs cover 2 x 2 pixel blocks, so both sides must be even.
inline constexpr bool nv21SizesEven(int32_t width, int32_t height) {
  return (width & 1) == 0 && (height & 1) == 0;
}

// Sizes a routine converts or turns: even and positive (anything else is
// left untouched).
inline constexpr bool nv21SizesUsable(int32_t width, int32_t height) {
  return width > 0 && height > 0 && nv21SizesEven(width, height);
}

// Bytes of a frame of even, non-negative sizes: W * H luma bytes and half
// as many chroma bytes. Halved before the multiplication by 3, in 64 bits,
// so no size overflows.
inline constexpr int64_t nv21FrameBytes(int32_t width, int32_t height) {
  return int64_t{width} * height / 2 * 3;
}

// A frame as its two planes, each with its own row stride in bytes: `luma`
// holds H rows of W bytes, `chroma` H / 2 rows of W bytes (W / 2 V, U
// pairs). A stride is at least W; the bytes between a row's end and the
// next row's start are never read or written, so a camera's padded planes
// and a sub-rectangle of a larger frame serve as they are.
struct Nv21Planes {
  const uint8_t* luma;
  int32_t lumaStride;
  const uint8_t* chroma;
  int32_t chromaStride;
};

// The same for a frame that a routine writes (or changes in place).
struct MutableNv21Planes {
  uint8_t* luma;
  int32_t lumaStride;
  uint8_t* chroma;
  int32_t chromaStride;

  operator Nv21Planes() const { return {luma, lumaStride, chroma, chromaStride}; }
};

// The planes of a dense frame of even sizes (both strides W, chroma right
// after the luma), as the native methods and the tool hold frames.
inline Nv21Planes denseNv21(const uint8_t* frame, int32_t width, int32_t height) {
  return {frame, width, frame + static_cast<ptrdiff_t>(width) * height, width};
}
inline MutableNv21Planes denseNv21(uint8_t* frame, int32_t width, int32_t height) {
  return {frame, width, frame + static_cast<ptrdiff_t>(width) * height, width};
}

}  // namespace folvex
