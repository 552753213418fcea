#include "yuv/nv21_convert.h"

#include <cstddef>

#include "cpu/vector_paths.h"
#include "yuv/nv21_frame.h"
#include "yuv/nv21_kernels.h"

namespace folvex {
namespace {

// ---- NV21 to RGB ------------------------------------------------------------

// 18-bit channels of one pixel after the clamp.
struct Rgb18 {
  int32_t r, g, b;
};

int32_t clamp18(int32_t value) { return value < 0 ? 0 : (value > 262143 ? 262143 : value); }

// Limited-range luma and centred chroma to 18-bit channels, coefficients in
// units of 1/1024. No sum exceeds 239 * 1192 + 128 * 2066 in magnitude, far
// from overflow.
Rgb18 colourStep(int32_t luma, int32_t v, int32_t u) {
  const int32_t y = (luma < 16 ? 0 : luma - 16) * 1192;
  v -= 128;
  u -= 128;
  return {clamp18(y + 1634 * v), clamp18(y - 833 * v - 400 * u), clamp18(y + 2066 * u)};
}

int32_t toArgb(Rgb18 c) {
  const uint32_t argb = 0xFF000000u | static_cast<uint32_t>(c.r >> 10) << 16 |
                        static_cast<uint32_t>(c.g >> 10) << 8 | static_cast<uint32_t>(c.b >> 10);
  return static_cast<int32_t>(argb);
}

uint32_t toRgb565(Rgb18 c) {
  return static_cast<uint32_t>(c.r >> 13) << 11 | static_cast<uint32_t>(c.g >> 12) << 5 |
         static_cast<uint32_t>(c.b >> 13);
}

// Columns [from, width) of one row; `chroma` is the row's chroma row.
void argbRow(const uint8_t* luma, const uint8_t* chroma, int32_t* out, int32_t from, int32_t width) {
  for (int32_t x = from; x < width; ++x) {
    const int32_t c = x & ~1;
    out[x] = toArgb(colourStep(luma[x], chroma[c], chroma[c + 1]));
  }
}

void rgb565Row(const uint8_t* luma, const uint8_t* chroma, uint8_t* out, int32_t from, int32_t width) {
  for (int32_t x = from; x < width; ++x) {
    const int32_t c = x & ~1;
    const uint32_t value = toRgb565(colourStep(luma[x], chroma[c], chroma[c + 1]));
    out[2 * x] = static_cast<uint8_t>(value);
    out[2 * x + 1] = static_cast<uint8_t>(value >> 8);
  }
}

// Output columns [from, outWidth) of one half-size row from luma rows 2i and
// 2i + 1 and chroma row i.
void halfSizeRow(const uint8_t* luma0, const uint8_t* luma1, const uint8_t* chroma, int32_t* out,
                 int32_t from, int32_t outWidth) {
  for (int32_t k = from; k < outWidth; ++k) {
    const int32_t sum = luma0[2 * k] + luma0[2 * k + 1] + luma1[2 * k] + luma1[2 * k + 1];
    out[k] = toArgb(colourStep(sum >> 2, chroma[2 * k], chroma[2 * k + 1]));
  }
}

// ---- RGB to NV21 ------------------------------------------------------------

// Columns [from, width) of rows y and y + 1 (y even), pixel by pixel in the
// frame walk's order: all of row y first, then row y + 1.
template <typename Unpack>
void nv21RowPair(Unpack unpack, int32_t y, int32_t from, int32_t width, uint8_t* lumaRow,
                 uint8_t* chroma) {
  for (int32_t row = y; row < y + 2; ++row) {
    uint8_t* luma = lumaRow + static_cast<ptrdiff_t>(row - y) * width;
    for (int32_t x = from; x < width; ++x) {
      int32_t r, g, b;
      unpack(row - y, x, r, g, b);
      rgbPixelToNv21(x, row, width, r, g, b, luma + x, chroma);
    }
  }
}

// Widens a 5- or 6-bit field to 8 bits by repeating its top bits.
int32_t widen5(uint32_t f) { return static_cast<int32_t>(f << 3 | f >> 2); }
int32_t widen6(uint32_t f) { return static_cast<int32_t>(f << 2 | f >> 4); }

}  // namespace

void nv21ToArgb8888With(const Nv21Kernels& kernels, const uint8_t* luma, const uint8_t* chroma,
                        int32_t* output, int32_t width, int32_t height) {
  if (!nv21SizesUsable(width, height)) return;
  for (int32_t y = 0; y < height; y += 2) {
    const ptrdiff_t row = static_cast<ptrdiff_t>(y) * width;
    const uint8_t* chromaRow = chroma + static_cast<ptrdiff_t>(y >> 1) * width;
    int32_t done = 0;
    if (kernels.argbRows != nullptr) done = kernels.argbRows(luma + row, chromaRow, output + row, width);
    argbRow(luma + row, chromaRow, output + row, done, width);
    argbRow(luma + row + width, chromaRow, output + row + width, done, width);
  }
}

void nv21ToRgb565With(const Nv21Kernels& kernels, const uint8_t* frame, uint8_t* output, int32_t width,
                      int32_t height) {
  if (!nv21SizesUsable(width, height)) return;
  const uint8_t* chroma = frame + static_cast<ptrdiff_t>(width) * height;
  for (int32_t y = 0; y < height; y += 2) {
    const ptrdiff_t row = static_cast<ptrdiff_t>(y) * width;
    const uint8_t* chromaRow = chroma + static_cast<ptrdiff_t>(y >> 1) * width;
    int32_t done = 0;
    if (kernels.rgb565Rows != nullptr) done = kernels.rgb565Rows(frame + row, chromaRow, output + 2 * row, width);
    rgb565Row(frame + row, chromaRow, output + 2 * row, done, width);
    rgb565Row(frame + row + width, chromaRow, output + 2 * (row + width), done, width);
  }
}

void nv21ToArgb8888HalfSizeWith(const Nv21Kernels& kernels, const uint8_t* frame, int32_t* output,
                                int32_t width, int32_t height) {
  if (!nv21SizesUsable(width, height)) return;
  const int32_t outWidth = width / 2;
  const uint8_t* chroma = frame + static_cast<ptrdiff_t>(width) * height;
  for (int32_t i = 0; i < height / 2; ++i) {
    const uint8_t* luma0 = frame + static_cast<ptrdiff_t>(2 * i) * width;
    const uint8_t* luma1 = luma0 + width;
    const uint8_t* chromaRow = chroma + static_cast<ptrdiff_t>(i) * width;
    int32_t* out = output + static_cast<ptrdiff_t>(i) * outWidth;
    int32_t done = 0;
    if (kernels.halfSizeRow != nullptr) done = kernels.halfSizeRow(luma0, luma1, chromaRow, out, outWidth);
    halfSizeRow(luma0, luma1, chromaRow, out, done, outWidth);
  }
}

void rgbPixelToNv21(int32_t x, int32_t y, int32_t width, int32_t red, int32_t green, int32_t blue,
                    uint8_t* luma, uint8_t* chroma) {
  *luma = static_cast<uint8_t>(((66 * red + 129 * green + 25 * blue + 128) >> 8) + 16);
  // Pairs per chroma row are (W + 1) / 2; for an even W the pair sits at
  // chroma byte (y / 2) * W + (x & ~1), where the NV21 readers look for it.
  const ptrdiff_t pair = static_cast<ptrdiff_t>(y / 2) * ((width + 1) / 2) + x / 2;
  uint8_t* vu = chroma + 2 * pair;
  if ((x & 1) == 0 && (y & 1) == 0) {
    vu[0] = 0;
    vu[1] = 0;
  }
  // Arithmetic shifts: a negative sum rounds toward minus infinity. Each
  // share is 4 to 60, so a block's four never pass 240.
  vu[0] = static_cast<uint8_t>(vu[0] + ((112 * red - 94 * green - 18 * blue + 128) >> 10) + 32);
  vu[1] = static_cast<uint8_t>(vu[1] + ((-38 * red - 74 * green + 112 * blue + 128) >> 10) + 32);
}

void argb8888ToNv21With(const Nv21Kernels& kernels, const int32_t* pixels, uint8_t* output, int32_t width,
                        int32_t height) {
  if (!nv21SizesUsable(width, height)) return;
  uint8_t* chroma = output + static_cast<ptrdiff_t>(width) * height;
  for (int32_t y = 0; y < height; y += 2) {
    const ptrdiff_t row = static_cast<ptrdiff_t>(y) * width;
    const int32_t* in = pixels + row;
    int32_t done = 0;
    if (kernels.argbToNv21Rows != nullptr) {
      done = kernels.argbToNv21Rows(in, output + row, chroma + static_cast<ptrdiff_t>(y / 2) * width, width);
    }
    const auto unpack = [in, width](int32_t r, int32_t x, int32_t& red, int32_t& green, int32_t& blue) {
      const uint32_t p = static_cast<uint32_t>(in[static_cast<ptrdiff_t>(r) * width + x]);
      red = static_cast<int32_t>(p >> 16 & 0xFF);
      green = static_cast<int32_t>(p >> 8 & 0xFF);
      blue = static_cast<int32_t>(p & 0xFF);
    };
    nv21RowPair(unpack, y, done, width, output + row, chroma);
  }
}

void rgb565ToNv21With(const Nv21Kernels& kernels, const uint8_t* pixels, uint8_t* output, int32_t width,
                      int32_t height) {
  if (!nv21SizesUsable(width, height)) return;
  uint8_t* chroma = output + static_cast<ptrdiff_t>(width) * height;
  for (int32_t y = 0; y < height; y += 2) {
    const ptrdiff_t row = static_cast<ptrdiff_t>(y) * width;
    const uint8_t* in = pixels + 2 * row;
    int32_t done = 0;
    if (kernels.rgb565ToNv21Rows != nullptr) {
      done = kernels.rgb565ToNv21Rows(in, output + row, chroma + static_cast<ptrdiff_t>(y / 2) * width, width);
    }
    const auto unpack = [in, width](int32_t r, int32_t x, int32_t& red, int32_t& green, int32_t& blue) {
      const uint8_t* p = in + 2 * (static_cast<ptrdiff_t>(r) * width + x);
      const uint32_t v = p[0] | static_cast<uint32_t>(p[1]) << 8;
      red = widen5(v >> 11);
      green = widen6(v >> 5 & 0x3F);
      blue = widen5(v & 0x1F);
    };
    nv21RowPair(unpack, y, done, width, output + row, chroma);
  }
}

const Nv21Kernels& nv21Kernels() {
#if FOLVEX_NEON_KERNELS
  if (neonRuns()) return nv21NeonKernels();
#endif
#if FOLVEX_X86_KERNELS
  if (avx2Runs()) return nv21Avx2Kernels();
#endif
  return kNv21PlainKernels;
}

void nv21ToArgb8888(const uint8_t* luma, const uint8_t* chroma, int32_t* output, int32_t width,
                    int32_t height) {
  nv21ToArgb8888With(nv21Kernels(), luma, chroma, output, width, height);
}
void nv21ToArgb8888HalfSize(const uint8_t* frame, int32_t* output, int32_t width, int32_t height) {
  nv21ToArgb8888HalfSizeWith(nv21Kernels(), frame, output, width, height);
}
void nv21ToRgb565(const uint8_t* frame, uint8_t* output, int32_t width, int32_t height) {
  nv21ToRgb565With(nv21Kernels(), frame, output, width, height);
}
void argb8888ToNv21(const int32_t* pixels, uint8_t* output, int32_t width, int32_t height) {
  argb8888ToNv21With(nv21Kernels(), pixels, output, width, height);
}
void rgb565ToNv21(const uint8_t* pixels, uint8_t* output, int32_t width, int32_t height) {
  rgb565ToNv21With(nv21Kernels(), pixels, output, width, height);
}

}  // namespace folvex
