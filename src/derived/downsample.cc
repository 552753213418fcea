#include "derived/downsample.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "cpu/vector_paths.h"
#include "derived/downsample_kernels.h"
#include "derived/downsample_steps.h"

namespace folvex {
namespace {

// Output pixels ox in [x0, x1) of rows oy in [y0, y1), each the truncated
// mean of the input pixels of its block that lie inside the image. Positions
// and sums are 64-bit: a block of a large factor can hold more pixels than a
// 32-bit sum of bytes allows.
void downsampleRegion(const ByteImage& output, const uint8_t* input, int32_t inputStride, int32_t inputWidth,
                      int32_t inputHeight, int32_t factor, int32_t x0, int32_t x1, int32_t y0, int32_t y1) {
  if (x0 >= x1) return;
  const ptrdiff_t step = inputStride;
  for (int32_t oy = y0; oy < y1; ++oy) {
    const int64_t top = int64_t{oy} * factor;
    const int64_t rows = std::min<int64_t>(factor, inputHeight - top);
    uint8_t* out = output.pixels + static_cast<ptrdiff_t>(oy) * output.stride;
    for (int32_t ox = x0; ox < x1; ++ox) {
      const int64_t left = int64_t{ox} * factor;
      const int64_t columns = std::min<int64_t>(factor, inputWidth - left);
      int64_t sum = 0;
      for (int64_t j = 0; j < rows; ++j) {
        const uint8_t* row = input + static_cast<ptrdiff_t>(top + j) * step + left;
        for (int64_t i = 0; i < columns; ++i) sum += row[i];
      }
      out[ox] = static_cast<uint8_t>(sum / (rows * columns));
    }
  }
}

// ---- Plain kernels ------------------------------------------------------------

void rowBy2Plain(const uint8_t* in, ptrdiff_t step, uint8_t* out, int32_t count, ptrdiff_t) {
  derived::blockMeans<2>(in, step, out, count);
}

void rowBy4Plain(const uint8_t* in, ptrdiff_t step, uint8_t* out, int32_t count, ptrdiff_t) {
  derived::blockMeans<4>(in, step, out, count);
}

constexpr DownsampleKernels kPlain = {rowBy2Plain, rowBy4Plain};

}  // namespace

ByteImage denseByteImageView(uint8_t* pixels, int32_t width, int32_t height) {
  return ByteImage{pixels, width, height, width};
}

int32_t downsampledSize(int32_t size, int32_t factor) {
  return static_cast<int32_t>((int64_t{size} - 1 + factor) / factor);
}

void downsampleImagePlain(const ByteImage& output, const uint8_t* input, int32_t inputStride, int32_t inputWidth,
                          int32_t inputHeight, int32_t factor) {
  downsampleRegion(output, input, inputStride, inputWidth, inputHeight, factor, 0, output.width, 0, output.height);
}

const DownsampleKernels& plainDownsampleKernels() { return kPlain; }

const DownsampleKernels& activeDownsampleKernels() {
#if FOLVEX_NEON_KERNELS
  if (neonRuns()) return neonDownsampleKernels();
#endif
#if FOLVEX_X86_KERNELS
  if (avx2Runs()) return avx2DownsampleKernels();
  if (sse2Runs()) return sse2DownsampleKernels();
#endif
  return plainDownsampleKernels();
}

void downsampleImageWith(const DownsampleKernels& kernels, const ByteImage& output, const uint8_t* input,
                         int32_t inputStride, int32_t inputWidth, int32_t inputHeight, int32_t factor) {
  const ptrdiff_t step = inputStride;
  if (output.pixels == input) {
    // One array as both (a VM that pins in place): every block is read before
    // its mean is written over pixels no later block reads, so the plain loop
    // gives the right image, and factor 1 has nothing to move. The vector
    // rows load ahead of their stores and would not.
    if (factor != 1) downsampleImagePlain(output, input, inputStride, inputWidth, inputHeight, factor);
    return;
  }
  if (factor == 1) {
    if (output.width == 0) return;
    for (int32_t y = 0; y < output.height; ++y) {
      std::memcpy(output.pixels + static_cast<ptrdiff_t>(y) * output.stride, input + y * step,
                  static_cast<size_t>(output.width));
    }
    return;
  }
  if (factor != 2 && factor != 4) {
    downsampleImagePlain(output, input, inputStride, inputWidth, inputHeight, factor);
    return;
  }
  // The row kernels take whole blocks; a partial last column or row of
  // blocks goes through the plain loop.
  const auto row = factor == 2 ? kernels.rowBy2 : kernels.rowBy4;
  const int32_t fullColumns = inputWidth / factor;
  const int32_t fullRows = inputHeight / factor;
  const ptrdiff_t blockRow = factor * step;
  for (int32_t oy = 0; oy < fullRows; ++oy) {
    const ptrdiff_t ahead = oy + 1 < fullRows ? blockRow : 0;
    row(input + oy * blockRow, step, output.pixels + static_cast<ptrdiff_t>(oy) * output.stride, fullColumns, ahead);
  }
  downsampleRegion(output, input, inputStride, inputWidth, inputHeight, factor, fullColumns, output.width, 0,
                   fullRows);
  downsampleRegion(output, input, inputStride, inputWidth, inputHeight, factor, 0, output.width, fullRows,
                   output.height);
}

void downsampleImage(const ByteImage& output, const uint8_t* input, int32_t inputStride, int32_t inputWidth,
                     int32_t inputHeight, int32_t factor) {
  downsampleImageWith(activeDownsampleKernels(), output, input, inputStride, inputWidth, inputHeight, factor);
}

}  // namespace folvex
