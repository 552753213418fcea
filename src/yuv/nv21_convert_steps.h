// The scalar steps of the colour conversions, written once: the plain row
// kernels are made of them, and each vector kernel converts rows narrower
// than its block with them, so every path computes a pixel the same way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace folvex::colour {
// Internal linkage: each kernel file compiles these for its own instruction
// set, and no copy may stand in for another file's (a shared copy built with
// NEON or AVX2 enabled could end up in the plain path).
namespace {

// ---- NV21 to RGB ------------------------------------------------------------

// 18-bit channels of one pixel after the clamp.
struct Rgb18 {
  int32_t r, g, b;
};

inline int32_t clamp18(int32_t value) { return value < 0 ? 0 : (value > 262143 ? 262143 : value); }

// Limited-range luma and centred chroma to 18-bit channels, coefficients in
// units of 1/1024. No sum exceeds 239 * 1192 + 128 * 2066 in magnitude, far
// from overflow.
inline Rgb18 colourStep(int32_t luma, int32_t v, int32_t u) {
  const int32_t y = (luma < 16 ? 0 : luma - 16) * 1192;
  v -= 128;
  u -= 128;
  return {clamp18(y + 1634 * v), clamp18(y - 833 * v - 400 * u), clamp18(y + 2066 * u)};
}

inline int32_t toArgb(Rgb18 c) {
  const uint32_t argb = 0xFF000000u | static_cast<uint32_t>(c.r >> 10) << 16 |
                        static_cast<uint32_t>(c.g >> 10) << 8 | static_cast<uint32_t>(c.b >> 10);
  return static_cast<int32_t>(argb);
}

inline uint32_t toRgb565(Rgb18 c) {
  return static_cast<uint32_t>(c.r >> 13) << 11 | static_cast<uint32_t>(c.g >> 12) << 5 |
         static_cast<uint32_t>(c.b >> 13);
}

// One full-size row; `chroma` is the row's chroma row, whose pair at column
// x serves pixels x and x + 1.
inline void argbColumns(const uint8_t* luma, const uint8_t* chroma, int32_t* out, int32_t width) {
  for (int32_t x = 0; x < width; x += 2) {
    const int32_t v = chroma[x], u = chroma[x + 1];
    out[x] = toArgb(colourStep(luma[x], v, u));
    out[x + 1] = toArgb(colourStep(luma[x + 1], v, u));
  }
}

// The same as RGB565, two bytes per pixel, low byte first.
inline void putRgb565(uint8_t* out, uint32_t value) {
  out[0] = static_cast<uint8_t>(value);
  out[1] = static_cast<uint8_t>(value >> 8);
}
inline void rgb565Columns(const uint8_t* luma, const uint8_t* chroma, uint8_t* out, int32_t width) {
  for (int32_t x = 0; x < width; x += 2) {
    const int32_t v = chroma[x], u = chroma[x + 1];
    putRgb565(out + 2 * x, toRgb565(colourStep(luma[x], v, u)));
    putRgb565(out + 2 * x + 2, toRgb565(colourStep(luma[x + 1], v, u)));
  }
}

// One half-size row from luma rows 2i and 2i + 1 and chroma row i: each
// 2 x 2 block's truncated mean luma with its pair.
inline void halfSizeColumns(const uint8_t* luma0, const uint8_t* luma1, const uint8_t* chroma, int32_t* out,
                            int32_t outWidth) {
  for (int32_t k = 0; k < outWidth; ++k) {
    const int32_t sum = luma0[2 * k] + luma0[2 * k + 1] + luma1[2 * k] + luma1[2 * k + 1];
    out[k] = toArgb(colourStep(sum >> 2, chroma[2 * k], chroma[2 * k + 1]));
  }
}

// ---- RGB to NV21 ------------------------------------------------------------

// One pixel's luma byte.
inline uint8_t lumaOf(int32_t red, int32_t green, int32_t blue) {
  return static_cast<uint8_t>(((66 * red + 129 * green + 25 * blue + 128) >> 8) + 16);
}

// One pixel's shares of its block's V and U, each floored on its own, plus
// 32. Arithmetic shifts: a negative sum rounds toward minus infinity. Each is
// 4 to 60, so a block's four never pass 240.
inline int32_t vShareOf(int32_t red, int32_t green, int32_t blue) {
  return ((112 * red - 94 * green - 18 * blue + 128) >> 10) + 32;
}
inline int32_t uShareOf(int32_t red, int32_t green, int32_t blue) {
  return ((-38 * red - 74 * green + 112 * blue + 128) >> 10) + 32;
}

struct Channels {
  int32_t r, g, b;
};

// Pixel readers: channel values 0-255 of pixel x.
struct ArgbPixels {
  const int32_t* row;
  Channels operator()(int32_t x) const {
    const uint32_t p = static_cast<uint32_t>(row[x]);
    return {static_cast<int32_t>(p >> 16 & 0xFF), static_cast<int32_t>(p >> 8 & 0xFF), static_cast<int32_t>(p & 0xFF)};
  }
};

// RGBA bytes in memory order (any address; alpha ignored).
struct RgbaPixels {
  const uint8_t* row;
  Channels operator()(int32_t x) const {
    const uint8_t* p = row + 4 * static_cast<ptrdiff_t>(x);
    return {p[0], p[1], p[2]};
  }
};

// RGB565 bytes (low byte first, any address); a 5- or 6-bit field widens to
// 8 bits by repeating its top bits.
struct Rgb565Pixels {
  const uint8_t* row;
  Channels operator()(int32_t x) const {
    const uint32_t v = row[2 * x] | static_cast<uint32_t>(row[2 * x + 1]) << 8;
    const uint32_t r = v >> 11, g = v >> 5 & 0x3F, b = v & 0x1F;
    return {static_cast<int32_t>(r << 3 | r >> 2), static_cast<int32_t>(g << 2 | g >> 4),
            static_cast<int32_t>(b << 3 | b >> 2)};
  }
};

// Rows y and y + 1 (y even): luma bytes into both luma rows, each 2 x 2
// block's pair (the sums of its four pixels' shares) into the chroma row.
template <class Pixels>
inline void nv21Columns(Pixels top, Pixels bottom, uint8_t* lumaTop, uint8_t* lumaBottom, uint8_t* chroma,
                        int32_t width) {
  for (int32_t x = 0; x < width; x += 2) {
    const Channels p[4] = {top(x), top(x + 1), bottom(x), bottom(x + 1)};
    int32_t v = 0, u = 0;
    for (const Channels& c : p) {
      v += vShareOf(c.r, c.g, c.b);
      u += uShareOf(c.r, c.g, c.b);
    }
    lumaTop[x] = lumaOf(p[0].r, p[0].g, p[0].b);
    lumaTop[x + 1] = lumaOf(p[1].r, p[1].g, p[1].b);
    lumaBottom[x] = lumaOf(p[2].r, p[2].g, p[2].b);
    lumaBottom[x + 1] = lumaOf(p[3].r, p[3].g, p[3].b);
    chroma[x] = static_cast<uint8_t>(v);
    chroma[x + 1] = static_cast<uint8_t>(u);
  }
}

// ---- The plain row kernels ---------------------------------------------------

// The entries of the plain table (nv21_convert_kernels.h), and what each
// vector kernel does with a row narrower than its block.
inline void argbRowsPlain(const uint8_t* luma0, const uint8_t* luma1, const uint8_t* chroma, int32_t* out0,
                          int32_t* out1, int32_t width) {
  argbColumns(luma0, chroma, out0, width);
  argbColumns(luma1, chroma, out1, width);
}

inline void rgb565RowsPlain(const uint8_t* luma0, const uint8_t* luma1, const uint8_t* chroma, uint8_t* out0,
                            uint8_t* out1, int32_t width) {
  rgb565Columns(luma0, chroma, out0, width);
  rgb565Columns(luma1, chroma, out1, width);
}

inline void halfSizeRowPlain(const uint8_t* luma0, const uint8_t* luma1, const uint8_t* chroma, int32_t* out,
                             int32_t outWidth) {
  halfSizeColumns(luma0, luma1, chroma, out, outWidth);
}

inline void argbToNv21RowsPlain(const int32_t* pixels0, const int32_t* pixels1, uint8_t* luma0, uint8_t* luma1,
                                uint8_t* chroma, int32_t width) {
  nv21Columns(ArgbPixels{pixels0}, ArgbPixels{pixels1}, luma0, luma1, chroma, width);
}

inline void rgb565ToNv21RowsPlain(const uint8_t* pixels0, const uint8_t* pixels1, uint8_t* luma0, uint8_t* luma1,
                                  uint8_t* chroma, int32_t width) {
  nv21Columns(Rgb565Pixels{pixels0}, Rgb565Pixels{pixels1}, luma0, luma1, chroma, width);
}

inline void rgbaToNv21RowsPlain(const uint8_t* pixels0, const uint8_t* pixels1, uint8_t* luma0, uint8_t* luma1,
                                uint8_t* chroma, int32_t width) {
  nv21Columns(RgbaPixels{pixels0}, RgbaPixels{pixels1}, luma0, luma1, chroma, width);
}

// ---- RGBA through a set's ARGB8888 rows --------------------------------------

// For a set without RGBA rows of its own: the rows become ARGB8888 words a
// chunk of columns at a time in a small stack buffer, then take the set's
// ARGB rows. Even, so a chunk holds whole 2 x 2 blocks.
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
inline void rgbaWords(const uint8_t* __restrict rgba, int32_t* __restrict words, int32_t count) {
  if (count == kRgbaChunk) {
    for (int32_t x = 0; x < kRgbaChunk; ++x) words[x] = argbWordOf(rgba + 4 * x);
    return;
  }
  for (int32_t x = 0; x < count; ++x) words[x] = argbWordOf(rgba + 4 * static_cast<ptrdiff_t>(x));
}

using ArgbToNv21Rows = void (*)(const int32_t*, const int32_t*, uint8_t*, uint8_t*, uint8_t*, int32_t);

template <ArgbToNv21Rows kArgbRows>
void rgbaToNv21RowsByWords(const uint8_t* pixels0, const uint8_t* pixels1, uint8_t* luma0, uint8_t* luma1,
                           uint8_t* chroma, int32_t width) {
  alignas(16) int32_t words0[kRgbaChunk];
  alignas(16) int32_t words1[kRgbaChunk];
  for (int32_t x = 0; x < width; x += kRgbaChunk) {
    const int32_t count = width - x < kRgbaChunk ? width - x : kRgbaChunk;
    rgbaWords(pixels0 + 4 * static_cast<ptrdiff_t>(x), words0, count);
    rgbaWords(pixels1 + 4 * static_cast<ptrdiff_t>(x), words1, count);
    // A chunk's chroma starts at its first column: one (V, U) pair per two.
    kArgbRows(words0, words1, luma0 + x, luma1 + x, chroma + x, count);
  }
}

}  // namespace
}  // namespace folvex::colour
