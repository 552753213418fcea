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

// The first pass over interior columns 1 to width - 2 of one row, with t, m
// and b the rows above, at and below: out[x] = max(|Gx|, |Gy|) >> 2 (0 to
// 255; the centre pixel takes no part). Returns the largest value written.
int32_t edgeStrengthRow(const uint8_t* t, const uint8_t* m, const uint8_t* b, uint8_t* out, int32_t width);

// NEON kernels, where the build has them. edgeStrengthRowNeon is
// edgeStrengthRow for width - 2 >= 16. stretchRowNeon maps `count` bytes v
// in place to table[v] for v < 64 and to 255 above (v * 1020 / m >= 255
// there for every m); table holds min(255, v * 1020 / m).
int32_t edgeStrengthRowNeon(const uint8_t* t, const uint8_t* m, const uint8_t* b, uint8_t* out, int32_t width);
void stretchRowNeon(uint8_t* row, int32_t count, const uint8_t* table);

}  // namespace folvex
