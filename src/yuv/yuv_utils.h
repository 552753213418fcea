// Geometry of NV21 frames: left-to-right mirroring in place, and rotation by
// 0, 90 or 180 degrees clockwise into a second frame. Chroma moves in whole
// V, U pairs, so every pair keeps V first and U second.
//
// Frames are two planes with their own strides (nv21_frame.h); the caller
// passes valid strides (at least the row's bytes) and planes that hold every
// row. Only the first W bytes of each row are read or written: the padding
// between rows is left as it is.
#pragma once

#include <cstdint>

#include "yuv/nv21_frame.h"

namespace folvex {

// Mirrors a width x height NV21 frame left to right in place; the middle
// chroma pair of a row with an odd number of pairs stays. Sizes that are not
// even and positive change nothing.
void mirrorNv21Frame(int32_t width, int32_t height, MutableNv21Planes frame);

// Rotates a width x height NV21 frame clockwise into `destination` (the
// result is height wide and width tall for 90: its luma rows hold height
// bytes, its chroma rows height / 2 pairs). Rotation 0 copies the rows
// unchanged. Any other rotation writes nothing and logs "Unsupported
// rotation of <n> degrees!". Sizes that are not even and positive write
// nothing. Source and destination planes must not overlap.
void rotateNv21Frame(int32_t rotation, int32_t width, int32_t height, Nv21Planes source,
                     MutableNv21Planes destination);

// The dense planes of the frame that rotateNv21Frame writes from a dense
// width x height source: height wide and width tall for 90.
inline MutableNv21Planes denseTurnedNv21(uint8_t* frame, int32_t rotation, int32_t width, int32_t height) {
  return rotation == 90 ? denseNv21(frame, height, width) : denseNv21(frame, width, height);
}

// Whether rotateNv21Frame turns by `rotation` (0, 90 or 180).
bool isSupportedRotation(int32_t rotation);

// For a rotation rotateNv21Frame does not support, logs the record the
// routine logs (from this file) and returns false; true otherwise.
bool checkRotation(int32_t rotation);

}  // namespace folvex
