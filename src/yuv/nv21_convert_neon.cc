// NEON kernels of the colour conversions (armv7 with NEON, arm64).
//
// Memory contract (nv21_convert_kernels.h): each kernel converts whole
// blocks of 16 pixels (8 at half size) with vectors, reading and writing
// only those columns, and the columns after the last whole block with the
// scalar steps. Bytes are loaded and stored through uint8_t pointers only,
// so no access assumes an alignment.
//
// Exactness, as in the AVX2 kernels: with L' = max(L - 16, 0) and a
// channel's chroma term c, the channel is clamp((149 L' + (c >> 3)) >> 7)
// (1192 = 8 * 149). 149 L' - 4096 and (c >> 3) + 4096 fit 16-bit lanes,
// and their saturating sum is exact wherever the channel is below 255;
// blue's c >> 3 needs more than 16 bits and comes as two halves of the same
// sign, (c >> 4) + 2048 and ((c + 8) >> 4) + 2048. The saturating narrowing
// shift does the clamp. RGB to NV21 runs the plain code's sums in 16-bit
// lanes, where all of them fit.
#include <cstddef>

#include "simd/neon.h"
#include "yuv/nv21_convert_kernels.h"
#include "yuv/nv21_convert_steps.h"

namespace folvex {
namespace {

#define FOLVEX_INLINE inline __attribute__((always_inline))

// Per-pixel (or per-pair) 16-bit chroma terms: red's and green's
// (c >> 3) + 4096, blue's two halves.
struct ChromaTerms {
  int16x8_t r, g, b1, b2;
};

// The accumulators start at 32768 (+ 8 for blue's second half), so that the
// narrowing shifts by 3 and 4 add 4096 and 2048.
FOLVEX_INLINE int16x8_t narrowed(int32x4_t low, int32x4_t high, int shift) {
  return shift == 3 ? vcombine_s16(vshrn_n_s32(low, 3), vshrn_n_s32(high, 3))
                    : vcombine_s16(vshrn_n_s32(low, 4), vshrn_n_s32(high, 4));
}

// Terms of 8 (V, U) pairs.
FOLVEX_INLINE ChromaTerms chromaTerms(uint8x8_t v8, uint8x8_t u8) {
  const int16x8_t v = vreinterpretq_s16_u16(vsubl_u8(v8, vdup_n_u8(128)));
  const int16x8_t u = vreinterpretq_s16_u16(vsubl_u8(u8, vdup_n_u8(128)));
  const int16x4_t vl = vget_low_s16(v), vh = vget_high_s16(v), ul = vget_low_s16(u), uh = vget_high_s16(u);
  const int32x4_t k = vdupq_n_s32(32768), k8 = vdupq_n_s32(32768 + 8);
  return {narrowed(vmlal_n_s16(k, vl, 1634), vmlal_n_s16(k, vh, 1634), 3),
          narrowed(vmlal_n_s16(vmlal_n_s16(k, vl, -833), ul, -400), vmlal_n_s16(vmlal_n_s16(k, vh, -833), uh, -400), 3),
          narrowed(vmlal_n_s16(k, ul, 2066), vmlal_n_s16(k, uh, 2066), 4),
          narrowed(vmlal_n_s16(k8, ul, 2066), vmlal_n_s16(k8, uh, 2066), 4)};
}

struct Rgb8 {
  uint8x8_t r, g, b;
};

// The colour step for 8 pixels, from 149 L' - 4096 in 16-bit lanes.
FOLVEX_INLINE Rgb8 colourStep(int16x8_t luma, const ChromaTerms& t) {
  return {vqshrun_n_s16(vqaddq_s16(luma, t.r), 7), vqshrun_n_s16(vqaddq_s16(luma, t.g), 7),
          vqshrun_n_s16(vqaddq_s16(vqaddq_s16(luma, t.b1), t.b2), 7)};
}

// 149 L' - 4096 from 8 L' bytes.
FOLVEX_INLINE int16x8_t lumaTerm(uint8x8_t l) {
  return vreinterpretq_s16_u16(vsubq_u16(vmull_u8(l, vdup_n_u8(149)), vdupq_n_u16(4096)));
}

// The chroma terms of 16 pixels, each pair's for both of its pixels:
// pixels 0-7 and 8-15.
struct BlockTerms {
  ChromaTerms low, high;
};

FOLVEX_INLINE BlockTerms blockTerms(const uint8_t* chroma) {
  const uint8x8x2_t vu = vld2_u8(chroma);
  const ChromaTerms t = chromaTerms(vu.val[0], vu.val[1]);
  const int16x8x2_t r = vzipq_s16(t.r, t.r), g = vzipq_s16(t.g, t.g);
  const int16x8x2_t b1 = vzipq_s16(t.b1, t.b1), b2 = vzipq_s16(t.b2, t.b2);
  return {{r.val[0], g.val[0], b1.val[0], b2.val[0]}, {r.val[1], g.val[1], b1.val[1], b2.val[1]}};
}

// 16 pixels of a full-size row: pixels 0-7 and 8-15.
struct RowBlock {
  Rgb8 low, high;
};

FOLVEX_INLINE RowBlock rowBlock(const uint8_t* luma, const BlockTerms& t) {
  const uint8x16_t l = vqsubq_u8(vld1q_u8(luma), vdupq_n_u8(16));
  return {colourStep(lumaTerm(vget_low_u8(l)), t.low), colourStep(lumaTerm(vget_high_u8(l)), t.high)};
}

FOLVEX_INLINE void storeArgb(uint8_t* out, const RowBlock& p) {
  uint8x16x4_t bgra;
  bgra.val[0] = vcombine_u8(p.low.b, p.high.b);
  bgra.val[1] = vcombine_u8(p.low.g, p.high.g);
  bgra.val[2] = vcombine_u8(p.low.r, p.high.r);
  bgra.val[3] = vdupq_n_u8(0xFF);
  vst4q_u8(out, bgra);
}

void argbRows(const uint8_t* luma, const uint8_t* chroma, int32_t* out, int32_t width) {
  const int32_t n = width & ~15;
  uint8_t* bytes = reinterpret_cast<uint8_t*>(out);
  for (int32_t x = 0; x < n; x += 16) {
    const BlockTerms t = blockTerms(chroma + x);
    storeArgb(bytes + 4 * x, rowBlock(luma + x, t));
    storeArgb(bytes + 4 * (static_cast<ptrdiff_t>(width) + x), rowBlock(luma + width + x, t));
  }
  colour::argbColumns(luma, chroma, out, n, width);
  colour::argbColumns(luma + width, chroma, out + width, n, width);
}

// RGB565 values of 8 pixels, low byte first in memory.
FOLVEX_INLINE uint8x16_t rgb565(const Rgb8& c) {
  uint16x8_t v = vshlq_n_u16(vmovl_u8(c.r), 8);
  v = vsriq_n_u16(v, vshlq_n_u16(vmovl_u8(c.g), 8), 5);
  v = vsriq_n_u16(v, vshlq_n_u16(vmovl_u8(c.b), 8), 11);
  return vreinterpretq_u8_u16(v);
}

FOLVEX_INLINE void storeRgb565(uint8_t* out, const RowBlock& p) {
  vst1q_u8(out, rgb565(p.low));
  vst1q_u8(out + 16, rgb565(p.high));
}

void rgb565Rows(const uint8_t* luma, const uint8_t* chroma, uint8_t* out, int32_t width) {
  const int32_t n = width & ~15;
  for (int32_t x = 0; x < n; x += 16) {
    const BlockTerms t = blockTerms(chroma + x);
    storeRgb565(out + 2 * x, rowBlock(luma + x, t));
    storeRgb565(out + 2 * (static_cast<ptrdiff_t>(width) + x), rowBlock(luma + width + x, t));
  }
  colour::rgb565Columns(luma, chroma, out, n, width);
  colour::rgb565Columns(luma + width, chroma, out + 2 * static_cast<ptrdiff_t>(width), n, width);
}

void halfSizeRow(const uint8_t* luma0, const uint8_t* luma1, const uint8_t* chroma, int32_t* out,
                 int32_t outWidth) {
  const int32_t n = outWidth & ~7;
  uint8_t* bytes = reinterpret_cast<uint8_t*>(out);
  for (int32_t k = 0; k < n; k += 8) {
    const uint16x8_t sum = vaddq_u16(vpaddlq_u8(vld1q_u8(luma0 + 2 * k)), vpaddlq_u8(vld1q_u8(luma1 + 2 * k)));
    const uint16x8_t l = vqsubq_u16(vshrq_n_u16(sum, 2), vdupq_n_u16(16));
    const uint8x8x2_t vu = vld2_u8(chroma + 2 * k);
    const Rgb8 p =
        colourStep(vreinterpretq_s16_u16(vsubq_u16(vmulq_n_u16(l, 149), vdupq_n_u16(4096))), chromaTerms(vu.val[0], vu.val[1]));
    uint8x8x4_t bgra;
    bgra.val[0] = p.b;
    bgra.val[1] = p.g;
    bgra.val[2] = p.r;
    bgra.val[3] = vdup_n_u8(0xFF);
    vst4_u8(bytes + 4 * k, bgra);
  }
  colour::halfSizeColumns(luma0, luma1, chroma, out, n, outWidth);
}

// ---- RGB to NV21 ------------------------------------------------------------

struct Planes {
  uint8x16_t r, g, b;
};

// Luma of 8 pixels: ((66 R + 129 G + 25 B + 128) >> 8) + 16, the rounding
// and the offset (as 16 * 256) in the accumulator's start: at most
// 56100 + 4224, within 16 bits.
FOLVEX_INLINE uint8x8_t luma8(uint8x8_t r, uint8x8_t g, uint8x8_t b) {
  uint16x8_t s = vmlal_u8(vdupq_n_u16(128 + 16 * 256), r, vdup_n_u8(66));
  s = vmlal_u8(s, g, vdup_n_u8(129));
  s = vmlal_u8(s, b, vdup_n_u8(25));
  return vshrn_n_u16(s, 8);
}

// Floored shares plus 32 of 8 pixels: (p R - q G - s B + 128) >> 10 for V
// (112, 94, 18) and U (-38 R - 74 G + 112 B, as 112 B - 74 G - 38 R). The
// accumulators start at 128 + 32 * 1024 and wrap in unsigned lanes; the
// result, 4336..61456, is exact, so the logical shift gives share + 32.
FOLVEX_INLINE uint16x8_t vShare(uint8x8_t r, uint8x8_t g, uint8x8_t b) {
  uint16x8_t s = vmlal_u8(vdupq_n_u16(128 + 32 * 1024), r, vdup_n_u8(112));
  s = vmlsl_u8(s, g, vdup_n_u8(94));
  s = vmlsl_u8(s, b, vdup_n_u8(18));
  return vshrq_n_u16(s, 10);
}
FOLVEX_INLINE uint16x8_t uShare(uint8x8_t r, uint8x8_t g, uint8x8_t b) {
  uint16x8_t s = vmlal_u8(vdupq_n_u16(128 + 32 * 1024), b, vdup_n_u8(112));
  s = vmlsl_u8(s, g, vdup_n_u8(74));
  s = vmlsl_u8(s, r, vdup_n_u8(38));
  return vshrq_n_u16(s, 10);
}

// Writes the 16 luma bytes of one row's block.
FOLVEX_INLINE void storeLuma(uint8_t* luma, const Planes& p) {
  vst1q_u8(luma, vcombine_u8(luma8(vget_low_u8(p.r), vget_low_u8(p.g), vget_low_u8(p.b)),
                             luma8(vget_high_u8(p.r), vget_high_u8(p.g), vget_high_u8(p.b))));
}

// Sums of adjacent pixels' values: 8 blocks from 16 pixels.
FOLVEX_INLINE uint16x8_t blockSums(uint16x8_t low, uint16x8_t high) {
  return vcombine_u16(vpadd_u16(vget_low_u16(low), vget_high_u16(low)),
                      vpadd_u16(vget_low_u16(high), vget_high_u16(high)));
}

// The 8 chroma pairs of two rows of 16 pixels; each block's four shares
// plus 32 add up to the pair's byte (16..240).
FOLVEX_INLINE void storeChroma(uint8_t* chroma, const Planes& top, const Planes& bottom) {
  const auto lo = [](const uint8x16_t& x) { return vget_low_u8(x); };
  const auto hi = [](const uint8x16_t& x) { return vget_high_u8(x); };
  const uint16x8_t vLow = vaddq_u16(vShare(lo(top.r), lo(top.g), lo(top.b)), vShare(lo(bottom.r), lo(bottom.g), lo(bottom.b)));
  const uint16x8_t vHigh = vaddq_u16(vShare(hi(top.r), hi(top.g), hi(top.b)), vShare(hi(bottom.r), hi(bottom.g), hi(bottom.b)));
  const uint16x8_t uLow = vaddq_u16(uShare(lo(top.r), lo(top.g), lo(top.b)), uShare(lo(bottom.r), lo(bottom.g), lo(bottom.b)));
  const uint16x8_t uHigh = vaddq_u16(uShare(hi(top.r), hi(top.g), hi(top.b)), uShare(hi(bottom.r), hi(bottom.g), hi(bottom.b)));
  uint8x8x2_t vu;
  vu.val[0] = vmovn_u16(blockSums(vLow, vHigh));
  vu.val[1] = vmovn_u16(blockSums(uLow, uHigh));
  vst2_u8(chroma, vu);
}

FOLVEX_INLINE Planes argbPlanes(const int32_t* pixels) {
  const uint8x16x4_t bgra = vld4q_u8(reinterpret_cast<const uint8_t*>(pixels));
  return {bgra.val[2], bgra.val[1], bgra.val[0]};
}

void argbToNv21Rows(const int32_t* pixels, uint8_t* luma, uint8_t* chroma, int32_t width) {
  const int32_t n = width & ~15;
  for (int32_t x = 0; x < n; x += 16) {
    const Planes top = argbPlanes(pixels + x), bottom = argbPlanes(pixels + width + x);
    storeLuma(luma + x, top);
    storeLuma(luma + width + x, bottom);
    storeChroma(chroma + x, top, bottom);
  }
  colour::nv21Columns(colour::ArgbPixels{pixels}, colour::ArgbPixels{pixels + width}, luma, luma + width, chroma, n,
                      width);
}

// 16 RGB565 pixels widened to 8-bit channels by repeating top bits.
FOLVEX_INLINE Planes rgb565Planes(const uint8_t* in) {
  const uint8x16x2_t bytes = vld2q_u8(in);  // low bytes, high bytes
  const uint8x16_t low = bytes.val[0], high = bytes.val[1];
  const uint8x16_t r = vorrq_u8(vandq_u8(high, vdupq_n_u8(0xF8)), vshrq_n_u8(high, 5));
  const uint8x16_t g6 = vorrq_u8(vshlq_n_u8(vandq_u8(high, vdupq_n_u8(7)), 3), vshrq_n_u8(low, 5));
  const uint8x16_t g = vorrq_u8(vshlq_n_u8(g6, 2), vshrq_n_u8(g6, 4));
  const uint8x16_t b = vorrq_u8(vshlq_n_u8(low, 3), vshrq_n_u8(vandq_u8(low, vdupq_n_u8(31)), 2));
  return {r, g, b};
}

void rgb565ToNv21Rows(const uint8_t* pixels, uint8_t* luma, uint8_t* chroma, int32_t width) {
  const int32_t n = width & ~15;
  for (int32_t x = 0; x < n; x += 16) {
    const Planes top = rgb565Planes(pixels + 2 * x), bottom = rgb565Planes(pixels + 2 * (static_cast<ptrdiff_t>(width) + x));
    storeLuma(luma + x, top);
    storeLuma(luma + width + x, bottom);
    storeChroma(chroma + x, top, bottom);
  }
  colour::nv21Columns(colour::Rgb565Pixels{pixels}, colour::Rgb565Pixels{pixels + 2 * static_cast<ptrdiff_t>(width)},
                      luma, luma + width, chroma, n, width);
}

}  // namespace

const ColourKernels& neonColourKernels() {
  static constexpr ColourKernels kKernels = {"neon", argbRows, rgb565Rows, halfSizeRow, argbToNv21Rows,
                                             rgb565ToNv21Rows};
  return kKernels;
}

}  // namespace folvex
