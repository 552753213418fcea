// Geometry of NV21 frames: left-to-right mirroring in place, and rotation by
// 0, 90 or 180 degrees clockwise into a second buffer. Chroma moves in whole
// V, U pairs, so every pair keeps V first and U second.
#pragma once

#include <cstdint>

namespace folvex {

// Mirrors a width x height NV21 frame (width * height * 3 / 2 bytes) left to
// right in place; the middle chroma pair of a row with an odd number of
// pairs stays. Sizes that are not even and positive change nothing.
void mirrorNv21Frame(int32_t width, int32_t height, uint8_t* frame);

// Rotates a width x height NV21 frame clockwise into `destination` (the
// result is height wide and width tall for 90). Rotation 0 copies the
// (3 * width * height) / 2 bytes unchanged. Any other rotation writes nothing
// and logs "Unsupported rotation of <n> degrees!". Sizes that are not even
// and positive write nothing. Source and destination must not overlap.
void rotateNv21Frame(int32_t rotation, int32_t width, int32_t height, const uint8_t* source,
                     uint8_t* destination);

// Whether rotateNv21Frame turns by `rotation` (0, 90 or 180).
bool isSupportedRotation(int32_t rotation);

// For a rotation rotateNv21Frame does not support, logs the record the
// routine logs (from this file) and returns false; true otherwise.
bool checkRotation(int32_t rotation);

}  // namespace folvex
