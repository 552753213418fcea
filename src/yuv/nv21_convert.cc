/*
 * Converts whole frames between NV21 and ARGB, RGB565 or RGBA pixels, leaving the pixel arithmetic
 * to a table of row kernels. The functions ending in With take that table from the caller; the
 * others pass in the one activeColourKernels picks and do nothing else. Full-size conversions go
 * through one of two walks, one for each direction, which pair two luma rows with the chroma row
 * they share. The half-size conversion has its own loop, as it makes one output row from each such
 * pair. No state is kept between calls.
 */
#include "yuv/nv21_convert.h"

#include <cstddef>
#include <type_traits>

#include "cpu/vector_paths.h"
#include "yuv/nv21_convert_kernels.h"
#include "yuv/nv21_convert_steps.h"
#include "yuv/nv21_frame.h"

namespace folvex {
namespace {

// ---- Plain kernels: the definition of every result -------------------------

// Made of the scalar steps of nv21_convert_steps.h.
constexpr ColourKernels kPlain = {colour::argbRowsPlain,
                                  colour::rgb565RowsPlain,
                                  colour::halfSizeRowPlain,
                                  colour::argbToNv21RowsPlain,
                                  colour::rgb565ToNv21RowsPlain,
                                  colour::rgbaToNv21RowsPlain};

}  // namespace

const ColourKernels& plainColourKernels() { return kPlain; }

// Asked again on each call. The plain set is the fallback when the CPU check fails, and the only
// one left in a build with neither kernel macro set.
const ColourKernels& activeColourKernels() {
#if FOLVEX_NEON_KERNELS
  if (neonRuns()) return neonColourKernels();
#endif
#if FOLVEX_X86_KERNELS
  if (avx2Runs()) return avx2ColourKernels();
#endif
  return plainColourKernels();
}

// ---- The frame walks ---------------------------------------------------------

namespace {

// Row y of a plane `stride` bytes a row; offsets in ptrdiff_t, so no product
// of a stride and a row number overflows.
template <typename T>
T* rowAt(T* plane, int32_t stride, int32_t y) {
  using Byte = std::conditional_t<std::is_const_v<T>, const uint8_t, uint8_t>;
  // Strides count bytes even where T is int32_t, so the step is taken on a byte pointer: with a
  // stride of 5120, row 3 starts 15360 bytes on, which is 3840 ints. Indexing the typed pointer by
  // the stride would go four times too far.
  return reinterpret_cast<T*>(reinterpret_cast<Byte*>(plane) + static_cast<ptrdiff_t>(y) * stride);
}

// One walk over a frame's row pairs from NV21: each pair of luma rows with
// their chroma row into two output rows.
template <typename Out, typename Rows>
void fromNv21Pairs(Rows rows, Nv21Planes frame, Out* output, int32_t outputStride, int32_t width, int32_t height) {
  // Refused sizes return before any kernel runs, so the output keeps its old contents and the
  // caller gets no sign of it.
  if (!nv21SizesUsable(width, height)) return;
  // Each pass takes rows y and y + 1 with no further check, so height must be even here. With
  // height 4, y = 0 uses luma rows 0 and 1 with chroma row 0, and y = 2 uses rows 2 and 3 with
  // chroma row 1.
  for (int32_t y = 0; y < height; y += 2) {
    rows(rowAt(frame.luma, frame.lumaStride, y), rowAt(frame.luma, frame.lumaStride, y + 1),
         rowAt(frame.chroma, frame.chromaStride, y / 2), rowAt(output, outputStride, y),
         rowAt(output, outputStride, y + 1), width);
  }
}

// The same walk to NV21: two input rows into two luma rows and a chroma row.
template <typename In, typename Rows>
void toNv21Pairs(Rows rows, const In* pixels, int32_t pixelStride, MutableNv21Planes output, int32_t width,
                 int32_t height) {
  if (!nv21SizesUsable(width, height)) return;
  // Both input rows go into a single call because their chroma row is shared: it has to be made
  // from the pair.
  for (int32_t y = 0; y < height; y += 2) {
    rows(rowAt(pixels, pixelStride, y), rowAt(pixels, pixelStride, y + 1), rowAt(output.luma, output.lumaStride, y),
         rowAt(output.luma, output.lumaStride, y + 1), rowAt(output.chroma, output.chromaStride, y / 2), width);
  }
}

}  // namespace

void nv21ToArgb8888With(const ColourKernels& kernels, Nv21Planes frame, int32_t* output, int32_t outputStride,
                        int32_t width, int32_t height) {
  fromNv21Pairs(kernels.argbRows, frame, output, outputStride, width, height);
}

void nv21ToRgb565With(const ColourKernels& kernels, Nv21Planes frame, uint8_t* output, int32_t outputStride,
                      int32_t width, int32_t height) {
  fromNv21Pairs(kernels.rgb565Rows, frame, output, outputStride, width, height);
}

void nv21ToArgb8888HalfSizeWith(const ColourKernels& kernels, Nv21Planes frame, int32_t* output,
                                int32_t outputStride, int32_t width, int32_t height) {
  if (!nv21SizesUsable(width, height)) return;
  // Here i counts output rows, and the kernel is given the output width, not the frame's. For 640
  // x 480 that is 240 calls of 320 pixels, the last reading luma rows 478 and 479 with chroma row
  // 239.
  for (int32_t i = 0; i < height / 2; ++i) {
    kernels.halfSizeRow(rowAt(frame.luma, frame.lumaStride, 2 * i), rowAt(frame.luma, frame.lumaStride, 2 * i + 1),
                        rowAt(frame.chroma, frame.chromaStride, i), rowAt(output, outputStride, i), width / 2);
  }
}

void argb8888ToNv21With(const ColourKernels& kernels, const int32_t* pixels, int32_t pixelStride,
                        MutableNv21Planes output, int32_t width, int32_t height) {
  toNv21Pairs(kernels.argbToNv21Rows, pixels, pixelStride, output, width, height);
}

void rgb565ToNv21With(const ColourKernels& kernels, const uint8_t* pixels, int32_t pixelStride,
                      MutableNv21Planes output, int32_t width, int32_t height) {
  toNv21Pairs(kernels.rgb565ToNv21Rows, pixels, pixelStride, output, width, height);
}

void rgbaToNv21With(const ColourKernels& kernels, const uint8_t* pixels, int32_t pixelStride,
                    MutableNv21Planes output, int32_t width, int32_t height) {
  toNv21Pairs(kernels.rgbaToNv21Rows, pixels, pixelStride, output, width, height);
}

// The kernel set is chosen once per frame, before the walk, so all rows of a frame go through the
// same set.
void nv21ToArgb8888(Nv21Planes frame, int32_t* output, int32_t outputStride, int32_t width, int32_t height) {
  nv21ToArgb8888With(activeColourKernels(), frame, output, outputStride, width, height);
}
void nv21ToArgb8888HalfSize(Nv21Planes frame, int32_t* output, int32_t outputStride, int32_t width,
                            int32_t height) {
  nv21ToArgb8888HalfSizeWith(activeColourKernels(), frame, output, outputStride, width, height);
}
void nv21ToRgb565(Nv21Planes frame, uint8_t* output, int32_t outputStride, int32_t width, int32_t height) {
  nv21ToRgb565With(activeColourKernels(), frame, output, outputStride, width, height);
}
void argb8888ToNv21(const int32_t* pixels, int32_t pixelStride, MutableNv21Planes output, int32_t width,
                    int32_t height) {
  argb8888ToNv21With(activeColourKernels(), pixels, pixelStride, output, width, height);
}
void rgb565ToNv21(const uint8_t* pixels, int32_t pixelStride, MutableNv21Planes output, int32_t width,
                  int32_t height) {
  rgb565ToNv21With(activeColourKernels(), pixels, pixelStride, output, width, height);
}
void rgbaToNv21(const uint8_t* pixels, int32_t pixelStride, MutableNv21Planes output, int32_t width, int32_t height) {
  rgbaToNv21With(activeColourKernels(), pixels, pixelStride, output, width, height);
}

}  // namespace folvex
