// The normalised edge bitmap of a grey image.
#pragma once

#include <cstdint>

namespace folvex {

// For a dense width x height grey image, writes to each interior pixel of the
// output (columns 1 to width - 2 of rows 1 to height - 2) the edge strength
// max(|Gx|, |Gy|) >> 2 of its 3 x 3 Sobel responses, then, when the largest
// strength m is above 0, stretches every interior pixel v to
// min(255, v * 1020 / m). The border of the output keeps its bytes; with a
// width or height below 3 nothing is written. Input and output are either
// disjoint or the same buffer; for the same buffer the result is the plain
// loops' in-place result on every processor.
void computeEdgeBitmap(const uint8_t* input, uint8_t* output, int32_t width, int32_t height);

// The plain loops, with one division per pixel in the stretch: the
// definition the faster paths must match byte for byte.
void computeEdgeBitmapPlain(const uint8_t* input, uint8_t* output, int32_t width, int32_t height);

}  // namespace folvex
