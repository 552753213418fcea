// Block downsampling of a grey image by an integer factor.
#pragma once

#include <cstdint>

namespace folvex {

// A view of an 8-bit single-channel image over memory it does not own:
// pixel (x, y) is at pixels + y * stride + x.
struct ByteImage {
  uint8_t* pixels;
  int32_t width;
  int32_t height;
  int32_t stride;
};

// A dense view (stride = width).
ByteImage denseByteImageView(uint8_t* pixels, int32_t width, int32_t height);

// Output columns (or rows) for `size` input columns (or rows): size / factor
// rounded up, so a partial last block still gives a pixel. Needs size >= 0
// and factor >= 1; the result never overflows.
int32_t downsampledSize(int32_t size, int32_t factor);

// Averages each factor x factor block of the input image (inputWidth x
// inputHeight, rows inputStride >= inputWidth bytes apart) into one output
// pixel, truncating. A partial block at the right or bottom edge averages
// only the input pixels inside it, divided by their count; only the first
// inputWidth bytes of each input row are read. The output view must be
// downsampledSize() of the input in both directions, its stride at least its
// width; only its width pixels of each row are written. Output and input
// are disjoint, or the same pixels with an output stride no larger than the
// input's (one dense array as both); in place the result is the same image.
// The factor is at least 1; the caller passes valid sizes and strides.
//
// Factors 2 and 4 go through the row kernels of downsample_kernels.h over
// their whole blocks; factor 1 copies rows.
void downsampleImage(const ByteImage& output, const uint8_t* input, int32_t inputStride, int32_t inputWidth,
                     int32_t inputHeight, int32_t factor);

// The plain loop: the definition every faster path must match byte for byte.
void downsampleImagePlain(const ByteImage& output, const uint8_t* input, int32_t inputStride, int32_t inputWidth,
                          int32_t inputHeight, int32_t factor);

}  // namespace folvex
