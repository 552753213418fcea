// Block downsampling of a grey image by an integer factor.
#pragma once

#include <cstddef>
#include <cstdint>

namespace folvex {

// A view of an 8-bit single-channel image: pixel (x, y) is at
// pixels + y * stride + x.
struct ByteImage {
  int32_t lastColumn;  // width - 1
  int32_t lastRow;     // height - 1
  int32_t pixelCount;  // width * height
  uint8_t* pixels;
  bool ownsPixels;  // whether discarding the view frees pixels
  int32_t width;
  int32_t height;
  int32_t stride;
};

// A dense view (stride = width) over memory it does not own.
ByteImage denseByteImageView(uint8_t* pixels, int32_t width, int32_t height);

// Frees pixels (array delete) when the view owns them, then forgets them.
void discardByteImage(ByteImage& image);

// Output columns (or rows) for `size` input columns (or rows): size / factor
// rounded up, so a partial last block still gives a pixel. Needs size >= 0
// and factor >= 1; the result never overflows.
int32_t downsampledSize(int32_t size, int32_t factor);

// Averages each factor x factor block of the dense input image
// (inputWidth x inputHeight, row step inputWidth) into one output pixel,
// truncating. A partial block at the right or bottom edge averages only the
// input pixels inside it, divided by their count; nothing outside the
// inputWidth * inputHeight bytes is read. The output view must be
// downsampledSize() of the input in both directions; only its width * height
// pixels (at its stride) are written. Output and input are disjoint or the
// same buffer; in place the result is the same image.
//
// Factors 2 and 4 take vector paths over their whole blocks: NEON when the
// CPU feature word has it (factor 4 needs 8 whole block columns), SSE2 or
// AVX2 on x86-64. Factor 1 copies rows.
void downsampleImage(const ByteImage& output, const uint8_t* input, int32_t inputWidth, int32_t inputHeight,
                     int32_t factor);

// The plain loop: the definition every faster path must match byte for byte.
void downsampleImagePlain(const ByteImage& output, const uint8_t* input, int32_t inputWidth, int32_t inputHeight,
                          int32_t factor);

// NEON kernels over whole blocks only (the caller leaves partial blocks to
// the plain loop). Available where the build has NEON kernels.
//
// downsampleBy4Neon: the output view's width must be at least 8; its height
// any. Reads input rows 0 to 4 * height - 1, columns 0 to 4 * width - 1.
void downsampleBy4Neon(const ByteImage& output, const uint8_t* input, int32_t inputStride);

// One strip: input columns s to s + 31 of every block row, written to output
// columns s / 4 to s / 4 + 7 (s a multiple of 4, s / 4 + 8 <= width).
void downsampleBy4NeonStrip(const ByteImage& output, const uint8_t* input, int32_t inputStride, int32_t s);

// One block row of a downsampling by 2 over whole blocks: out[i] (i <
// count) is the truncated mean of the 2 x 2 block at input column 2i of the
// two rows starting at `in` (row step `step`).
void downsampleRowBy2Neon(const uint8_t* in, ptrdiff_t step, uint8_t* out, int32_t count);

}  // namespace folvex
