#include "yuv/nv21_convert.h"

#include <cstddef>
#include <cstring>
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
                                  colour::rgb565ToNv21RowsPlain};

}  // namespace

const ColourKernels& plainColourKernels() { return kPlain; }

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
  return reinterpret_cast<T*>(reinterpret_cast<Byte*>(plane) + static_cast<ptrdiff_t>(y) * stride);
}

}  // namespace

void nv21ToArgb8888With(const ColourKernels& kernels, Nv21Planes frame, int32_t* output, int32_t outputStride,
                        int32_t width, int32_t height) {
  if (!nv21SizesUsable(width, height)) return;
  for (int32_t y = 0; y < height; y += 2) {
    kernels.argbRows(rowAt(frame.luma, frame.lumaStride, y), rowAt(frame.luma, frame.lumaStride, y + 1),
                     rowAt(frame.chroma, frame.chromaStride, y / 2), rowAt(output, outputStride, y),
                     rowAt(output, outputStride, y + 1), width);
  }
}

void nv21ToRgb565With(const ColourKernels& kernels, Nv21Planes frame, uint8_t* output, int32_t outputStride,
                      int32_t width, int32_t height) {
  if (!nv21SizesUsable(width, height)) return;
  for (int32_t y = 0; y < height; y += 2) {
    kernels.rgb565Rows(rowAt(frame.luma, frame.lumaStride, y), rowAt(frame.luma, frame.lumaStride, y + 1),
                       rowAt(frame.chroma, frame.chromaStride, y / 2), rowAt(output, outputStride, y),
                       rowAt(output, outputStride, y + 1), width);
  }
}

void nv21ToArgb8888HalfSizeWith(const ColourKernels& kernels, Nv21Planes frame, int32_t* output,
                                int32_t outputStride, int32_t width, int32_t height) {
  if (!nv21SizesUsable(width, height)) return;
  for (int32_t i = 0; i < height / 2; ++i) {
    kernels.halfSizeRow(rowAt(frame.luma, frame.lumaStride, 2 * i), rowAt(frame.luma, frame.lumaStride, 2 * i + 1),
                        rowAt(frame.chroma, frame.chromaStride, i), rowAt(output, outputStride, i), width / 2);
  }
}

void argb8888ToNv21With(const ColourKernels& kernels, const int32_t* pixels, int32_t pixelStride,
                        MutableNv21Planes output, int32_t width, int32_t height) {
  if (!nv21SizesUsable(width, height)) return;
  for (int32_t y = 0; y < height; y += 2) {
    kernels.argbToNv21Rows(rowAt(pixels, pixelStride, y), rowAt(pixels, pixelStride, y + 1),
                           rowAt(output.luma, output.lumaStride, y), rowAt(output.luma, output.lumaStride, y + 1),
                           rowAt(output.chroma, output.chromaStride, y / 2), width);
  }
}

void rgb565ToNv21With(const ColourKernels& kernels, const uint8_t* pixels, int32_t pixelStride,
                      MutableNv21Planes output, int32_t width, int32_t height) {
  if (!nv21SizesUsable(width, height)) return;
  for (int32_t y = 0; y < height; y += 2) {
    kernels.rgb565ToNv21Rows(rowAt(pixels, pixelStride, y), rowAt(pixels, pixelStride, y + 1),
                             rowAt(output.luma, output.lumaStride, y), rowAt(output.luma, output.lumaStride, y + 1),
                             rowAt(output.chroma, output.chromaStride, y / 2), width);
  }
}

namespace {

// RGBA rows become ARGB8888 words a chunk of columns at a time, so the
// conversion runs the ARGB kernels with a small stack buffer instead of a
// frame-sized one. Even, so a chunk holds whole 2 x 2 blocks.
constexpr int32_t kRgbaChunk = 256;

// One RGBA pixel as an ARGB8888 word. On little-endian processors (all of
// ours) the pixel read as one word is 0xAABBGGRR, and swapping two bytes of
// it is a loop compilers vectorise; the byte-wise form is the definition.
inline int32_t argbWordOf(const uint8_t* p) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  uint32_t w;
  std::memcpy(&w, p, sizeof w);
  return static_cast<int32_t>(0xFF000000u | (w & 0xFFu) << 16 | (w & 0xFF00u) | (w >> 16 & 0xFFu));
#else
  return static_cast<int32_t>(0xFF000000u | uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | uint32_t{p[2]});
#endif
}

// The words are the caller's stack buffer, never the pixels: without the
// restrict gcc -O2 would not vectorise (its cheap cost model checks no
// overlap at run time), nor with a count it does not know (no remainder).
void rgbaWords(const uint8_t* __restrict rgba, int32_t* __restrict words, int32_t count) {
  if (count == kRgbaChunk) {
    for (int32_t x = 0; x < kRgbaChunk; ++x) words[x] = argbWordOf(rgba + 4 * x);
    return;
  }
  for (int32_t x = 0; x < count; ++x) words[x] = argbWordOf(rgba + 4 * static_cast<ptrdiff_t>(x));
}

}  // namespace

void rgbaToNv21With(const ColourKernels& kernels, const uint8_t* pixels, int32_t pixelStride,
                    MutableNv21Planes output, int32_t width, int32_t height) {
  if (!nv21SizesUsable(width, height)) return;
  alignas(16) int32_t words0[kRgbaChunk];
  alignas(16) int32_t words1[kRgbaChunk];
  for (int32_t y = 0; y < height; y += 2) {
    const uint8_t* rgba0 = rowAt(pixels, pixelStride, y);
    const uint8_t* rgba1 = rowAt(pixels, pixelStride, y + 1);
    uint8_t* luma0 = rowAt(output.luma, output.lumaStride, y);
    uint8_t* luma1 = rowAt(output.luma, output.lumaStride, y + 1);
    uint8_t* chroma = rowAt(output.chroma, output.chromaStride, y / 2);
    for (int32_t x = 0; x < width; x += kRgbaChunk) {
      const int32_t count = width - x < kRgbaChunk ? width - x : kRgbaChunk;
      rgbaWords(rgba0 + 4 * static_cast<ptrdiff_t>(x), words0, count);
      rgbaWords(rgba1 + 4 * static_cast<ptrdiff_t>(x), words1, count);
      // A chunk's chroma starts at its first column: one (V, U) pair per two.
      kernels.argbToNv21Rows(words0, words1, luma0 + x, luma1 + x, chroma + x, count);
    }
  }
}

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
