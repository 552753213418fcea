// Intensity and gradient statistics of a grey frame.
#pragma once

#include <cstdint>

namespace folvex {

// Minimum, mean, maximum and population standard deviation of the W*H pixel
// values of a dense grey image (row step = width). With no pixel the minimum
// is 255, the maximum 0 and the mean and deviation NaN.
void computeIntensityStatistics(const uint8_t* pixels, int32_t width, int32_t height, float* minimum,
                                float* mean, float* maximum, float* deviation);

// The same four numbers for the gradient |left - p| + |up - p| of every pixel
// outside row 0 and column 0 ((W-1)*(H-1) values from 0 to 510). With no
// gradient pixel the minimum is 510, the maximum 0 and the rest NaN.
void computeGradientStatistics(const uint8_t* pixels, int32_t width, int32_t height, float* minimum,
                               float* mean, float* maximum, float* deviation);

}  // namespace folvex
