// Intensity and gradient statistics of a grey frame.
#pragma once

#include <cstdint>

namespace folvex {

// Eight numbers of a width x height grey frame (rows `stride` bytes apart,
// at least width; the caller passes valid sizes):
//   values[0..3]: minimum, mean, maximum and population standard deviation
//     of the width * height pixel values; with no pixel the minimum is 255,
//     the maximum 0 and the mean and deviation NaN;
//   values[4..7]: the same four numbers of the gradient |left - p| + |up - p|
//     of every pixel outside row 0 and column 0 ((width - 1) * (height - 1)
//     values from 0 to 510); with no such pixel the minimum is 510, the
//     maximum 0 and the rest NaN.
// Reads exactly the width bytes of each row; writes the eight values.
void computeImageStatistics(const uint8_t* pixels, int32_t stride, int32_t width, int32_t height, float* values);

}  // namespace folvex
