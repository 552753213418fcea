// Colour conversion between NV21 frames and ARGB8888 / RGB565 pixels.
//
// NV21: W*H luma bytes, then H/2 chroma rows of W bytes holding W/2 (V, U)
// pairs, one pair per 2 x 2 pixel block. ARGB8888: one int per pixel, alpha
// in bits 31-24, red 23-16, green 15-8, blue 7-0. RGB565: two bytes per
// pixel, low byte first, red in bits 15-11, green 10-5, blue 4-0.
//
// Every routine needs an even width and height: with a zero, negative or odd
// size it writes nothing. Buffers are dense (row step = width) and must hold
// what the sizes imply: an NV21 frame W*H*3/2 bytes, ARGB8888 W*H ints (half
// size (W/2)*(H/2)), RGB565 2*W*H bytes.
#pragma once

#include <cstdint>

namespace folvex {

// Full-size ARGB8888 from a luma plane and its chroma plane, given apart.
void nv21ToArgb8888(const uint8_t* luma, const uint8_t* chroma, int32_t* output, int32_t width,
                    int32_t height);

// ARGB8888 at half size in each dimension: each 2 x 2 block's mean luma with
// its chroma pair. The chroma plane follows the luma plane in `frame`.
void nv21ToArgb8888HalfSize(const uint8_t* frame, int32_t* output, int32_t width, int32_t height);

// Full-size RGB565, two bytes per pixel, low byte first. The output is bytes
// rather than 16-bit values so that it may sit at any address of a Java byte
// array and its byte order does not depend on the processor's.
void nv21ToRgb565(const uint8_t* frame, uint8_t* output, int32_t width, int32_t height);

// NV21 from ARGB8888 (alpha ignored) and from RGB565 (bytes, low byte first,
// any address). Every byte of the output frame is written.
void argb8888ToNv21(const int32_t* pixels, uint8_t* output, int32_t width, int32_t height);
void rgb565ToNv21(const uint8_t* pixels, uint8_t* output, int32_t width, int32_t height);

}  // namespace folvex
