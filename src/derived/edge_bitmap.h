// The normalised edge bitmap of a grey image.
#pragma once

#include <cstdint>

namespace folvex {

// For a width x height grey image (rows inputStride bytes apart), writes to
// each interior pixel of the output (columns 1 to width - 2 of rows 1 to
// height - 2, rows outputStride bytes apart) the edge strength
// max(|Gx|, |Gy|) >> 2 of its 3 x 3 Sobel responses, then, when the largest
// strength m is above 0, stretches every interior pixel v to
// min(255, v * 1020 / m). Reads the first width bytes of each input row; the
// border of the output and the padding after each row keep their bytes;
// with a width or height below 3 nothing is written. Strides are at least
// the width. Input and output are either disjoint or the same pixels with
// the same stride; in place the result is the plain loops' in-place result
// on every processor.
void computeEdgeBitmap(const uint8_t* input, int32_t inputStride, uint8_t* output, int32_t outputStride,
                       int32_t width, int32_t height);

// The plain loops, with one division per pixel in the stretch: the
// definition the faster paths must match byte for byte.
void computeEdgeBitmapPlain(const uint8_t* input, int32_t inputStride, uint8_t* output, int32_t outputStride,
                            int32_t width, int32_t height);

}  // namespace folvex
