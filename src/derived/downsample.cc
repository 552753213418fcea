#include "derived/downsample.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "cpu/vector_paths.h"
#include "derived/host_simd.h"

namespace folvex {
namespace {

// Output pixels ox in [x0, x1) of rows oy in [y0, y1), each the truncated
// mean of the input pixels of its block that lie inside the image. Positions
// and sums are 64-bit: a block of a large factor can hold more pixels than a
// 32-bit sum of bytes allows.
void downsampleRegion(const ByteImage& output, const uint8_t* input, int32_t inputWidth, int32_t inputHeight,
                      int32_t factor, int32_t x0, int32_t x1, int32_t y0, int32_t y1) {
  const ptrdiff_t step = inputWidth;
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

}  // namespace

ByteImage denseByteImageView(uint8_t* pixels, int32_t width, int32_t height) {
  ByteImage view{};
  view.lastColumn = width - 1;
  view.lastRow = height - 1;
  view.pixelCount = static_cast<int32_t>(static_cast<uint32_t>(width) * static_cast<uint32_t>(height));
  view.pixels = pixels;
  view.ownsPixels = false;
  view.width = width;
  view.height = height;
  view.stride = width;
  return view;
}

void discardByteImage(ByteImage& image) {
  if (image.ownsPixels && image.pixels != nullptr) delete[] image.pixels;
  image.pixels = nullptr;
}

int32_t downsampledSize(int32_t size, int32_t factor) {
  return static_cast<int32_t>((int64_t{size} - 1 + factor) / factor);
}

void downsampleImagePlain(const ByteImage& output, const uint8_t* input, int32_t inputWidth, int32_t inputHeight,
                          int32_t factor) {
  downsampleRegion(output, input, inputWidth, inputHeight, factor, 0, output.width, 0, output.height);
}

void downsampleImage(const ByteImage& output, const uint8_t* input, int32_t inputWidth, int32_t inputHeight,
                     int32_t factor) {
  const ptrdiff_t step = inputWidth;
  if (output.pixels == input) {
    // One array as both (a VM that pins in place): every block is read before
    // its mean is written over pixels no later block reads, so the plain loop
    // gives the right image, and factor 1 has nothing to move. The vector
    // rows load ahead of their stores and would not.
    if (factor != 1) downsampleImagePlain(output, input, inputWidth, inputHeight, factor);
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
  // The vector paths sum whole blocks only; a partial last column or row of
  // blocks is mended by the plain loop.
  const int32_t fullColumns = inputWidth / factor;
  const int32_t fullRows = inputHeight / factor;
  const auto mendPartialBlocks = [&] {
    downsampleRegion(output, input, inputWidth, inputHeight, factor, fullColumns, output.width, 0, fullRows);
    downsampleRegion(output, input, inputWidth, inputHeight, factor, 0, output.width, fullRows, output.height);
  };
#if FOLVEX_NEON_KERNELS
  if (neonRuns()) {
    if (factor == 4 && fullColumns >= 8) {
      ByteImage full = output;
      full.width = fullColumns;
      full.height = fullRows;
      downsampleBy4Neon(full, input, inputWidth);
      mendPartialBlocks();
      return;
    }
    if (factor == 2) {
      for (int32_t oy = 0; oy < fullRows; ++oy) {
        downsampleRowBy2Neon(input + static_cast<ptrdiff_t>(oy) * 2 * step, step,
                             output.pixels + static_cast<ptrdiff_t>(oy) * output.stride, fullColumns);
      }
      mendPartialBlocks();
      return;
    }
  }
#endif
#if FOLVEX_HOST_SIMD
  if (factor == 2 || factor == 4) {
    using RowKernel = void (*)(const uint8_t*, ptrdiff_t, uint8_t*, int32_t, ptrdiff_t);
    const bool avx2 = avx2Runs();
    const RowKernel row = factor == 2 ? (avx2 ? host::downsampleRowBy2Avx2 : host::downsampleRowBy2Sse2)
                                      : (avx2 ? host::downsampleRowBy4Avx2 : host::downsampleRowBy4Sse2);
    for (int32_t oy = 0; oy < fullRows; ++oy) {
      // Prefetching the next block row while this one is summed keeps the
      // loads ahead of the kernel (measured: 15 to 20% faster at 1920 x 1080).
      const ptrdiff_t ahead = oy + 1 < fullRows ? factor * step : 0;
      row(input + static_cast<ptrdiff_t>(oy) * factor * step, step,
          output.pixels + static_cast<ptrdiff_t>(oy) * output.stride, fullColumns, ahead);
    }
    mendPartialBlocks();
    return;
  }
#endif
  downsampleImagePlain(output, input, inputWidth, inputHeight, factor);
}

}  // namespace folvex
