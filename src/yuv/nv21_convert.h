// Colour conversion between NV21 frames and ARGB8888 / RGB565 pixels.
//
// NV21 (nv21_frame.h): a luma plane of H rows of W bytes and a chroma plane
// of H / 2 rows of W bytes holding W / 2 (V, U) pairs, one pair per 2 x 2
// pixel block, each plane with its own row stride. ARGB8888: one int per
// pixel, alpha in bits 31-24, red 23-16, green 15-8, blue 7-0. RGB565: two
// bytes per pixel, low byte first, red in bits 15-11, green 10-5, blue 4-0.
//
// Every routine needs an even width and height: with a zero, negative or odd
// size it writes nothing. Strides are in bytes; the caller passes valid ones
// (at least a row's bytes; an ARGB8888 stride a multiple of 4), and buffers
// that hold every row the sizes and strides imply. Each routine reads the
// first W (or 2 W, 4 W) bytes of each input row and writes the first bytes
// of each output row, nothing between a row's end and the next row: padding
// is neither read nor changed. Inputs and outputs do not overlap.
#pragma once

#include <cstdint>

#include "yuv/nv21_frame.h"

namespace folvex {

// Full-size ARGB8888: W ints in each of the H output rows, `outputStride`
// bytes apart.
void nv21ToArgb8888(Nv21Planes frame, int32_t* output, int32_t outputStride, int32_t width, int32_t height);

// ARGB8888 at half size in each dimension: each 2 x 2 block's mean luma with
// its chroma pair, W / 2 ints in each of the H / 2 output rows.
void nv21ToArgb8888HalfSize(Nv21Planes frame, int32_t* output, int32_t outputStride, int32_t width,
                            int32_t height);

// Full-size RGB565, 2 W bytes in each of the H output rows, low byte first.
// The output is bytes rather than 16-bit values so that it may sit at any
// address of a Java byte array and its byte order does not depend on the
// processor's.
void nv21ToRgb565(Nv21Planes frame, uint8_t* output, int32_t outputStride, int32_t width, int32_t height);

// NV21 from ARGB8888 (W ints a row, alpha ignored) and from RGB565 (2 W
// bytes a row, low byte first, any address). Every byte of the output
// planes' rows is written.
void argb8888ToNv21(const int32_t* pixels, int32_t pixelStride, MutableNv21Planes output, int32_t width,
                    int32_t height);
void rgb565ToNv21(const uint8_t* pixels, int32_t pixelStride, MutableNv21Planes output, int32_t width,
                  int32_t height);

// NV21 from RGBA bytes in memory order (4 W bytes a row, R first, alpha
// ignored, any address): a canvas's pixels. Exactly the ARGB8888
// conversion's bytes for the same colours.
void rgbaToNv21(const uint8_t* pixels, int32_t pixelStride, MutableNv21Planes output, int32_t width, int32_t height);

}  // namespace folvex
