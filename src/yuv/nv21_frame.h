// The size rules of an NV21 frame, shared by the colour and geometry
// routines and by the native methods' checks.
#pragma once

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

}  // namespace folvex
