// NEON kernels of the colour conversions (armv7 with NEON, arm64).
//
// Memory contract (nv21_convert_kernels.h): each kernel converts a row in
// blocks (16 pixels; 8 from ARGB; 16 output pixels at half size) along
// colour::overRow, the last block overlapping the one before where the width
// is not a multiple of the block; rows narrower than one block take the
// scalar steps. No access leaves the row's columns; bytes are loaded and
// stored through uint8_t pointers only, so no access assumes an alignment.
//
// Exactness, as in the AVX2 kernels: with L' = max(L - 16, 0) and a
// channel's chroma term c, the channel is clamp((149 L' + (c >> 3)) >> 7)
// (1192 = 8 * 149). 149 L' - 4096 and (c >> 3) + 4096 fit 16-bit lanes,
// and their saturating sum is exact wherever the channel is below 255;
// blue's c >> 3 needs more than 16 bits and comes as two halves of the same
// sign, (c >> 4) + 2048 and ((c + 8) >> 4) + 2048. The saturating narrowing
// shift does the clamp.
//
// The chroma terms come from doubling high-half products of the centred
// chroma in the high byte, a = (V - 128) * 256 (or U's): vqdmulh(a, k) is
// floor(a * k / 32768) = floor(V' * k / 128), exactly floor(1634 V' / 8)
// for k = 26144, floor(-833 V' / 8) for -13328, -50 U' (= -400 U' / 8) for
// -6400 and floor(2066 U' / 16) for 16528, whose rounding form vqrdmulh
// gives floor((2066 U' + 8) / 16). No product is -32768 * -32768, the one
// that saturates. Green's term splits as floor(-833 V' / 8) - 50 U', as
// 400 U' is a multiple of 8.
//
// RGB to NV21: one accumulator per 8 pixels starts at C = 128 + 32 * 1024
// and takes the luma sum 66 R + 129 G + 25 B, whose byte is the high half of
// the accumulator plus 4224 - C (16-bit lanes wrap; the true sum plus 4224
// is below 65536). Three more multiply-accumulates turn it into C + V's sum
// (46 R - 223 G - 43 B more) and three more into C + U's sum (-150 R + 20 G
// + 130 B more): every sum plus C is 4336..61456, so a logical shift by 10
// gives floor((sum + 128) / 1024) + 32, the pixel's share of its block, as
// the plain step floors it.
#include <cstddef>

#include "simd/neon.h"
#include "yuv/nv21_convert_kernels.h"
#include "yuv/nv21_convert_steps.h"

namespace folvex {
namespace {

// The helpers must melt into their loops, and their constants stay in
// registers across the loop.
#define FOLVEX_INLINE inline __attribute__((always_inline))

// ---- NV21 to RGB ------------------------------------------------------------

// Constants of the colour step, made once per call before the loop.
struct YuvConstants {
  int16x4_t factors;  // lanes: 26144, -13328, -6400, 16528
  int16x8_t offset3;  // 4096, added to red's and green's c >> 3 and taken from 149 L'
  int16x8_t offset4;  // 2048, added to each of blue's halves
  uint8x16_t flip;    // 0x80, centres chroma bytes
  uint8x16_t sixteen;
  uint8x8_t luma;     // 149
};

FOLVEX_INLINE YuvConstants yuvConstants() {
  const uint64_t factors = static_cast<uint64_t>(static_cast<uint16_t>(16528)) << 48 |
                           static_cast<uint64_t>(static_cast<uint16_t>(-6400)) << 32 |
                           static_cast<uint64_t>(static_cast<uint16_t>(-13328)) << 16 |
                           static_cast<uint64_t>(static_cast<uint16_t>(26144));
  return {vcreate_s16(factors), vdupq_n_s16(4096), vdupq_n_s16(2048), vdupq_n_u8(0x80),
          vdupq_n_u8(16),       vdup_n_u8(149)};
}

// Per-pair 16-bit chroma terms: red's and green's (c >> 3) + 4096, blue's
// two halves plus 2048 each.
struct ChromaTerms {
  int16x8_t r, g, b1, b2;
};

// Terms of the 8 (V, U) pairs of 16 chroma bytes. A pair read as a 16-bit
// lane is V + 256 U (the library runs little-endian, as its ARGB ints do);
// with both bytes' top bits flipped (centred), V shifted into the high byte
// and U's low byte cleared give (V - 128) * 256 and (U - 128) * 256.
FOLVEX_INLINE ChromaTerms chromaTerms(const uint8_t* chroma, const YuvConstants& k) {
  const uint16x8_t pairs = vreinterpretq_u16_u8(veorq_u8(vld1q_u8(chroma), k.flip));
  const int16x8_t v = vreinterpretq_s16_u16(vshlq_n_u16(pairs, 8));
  const int16x8_t u = vreinterpretq_s16_u16(vbicq_u16(pairs, vdupq_n_u16(0xFF)));
  const int16x8_t g = vaddq_s16(vqdmulhq_lane_s16(v, k.factors, 1), vqdmulhq_lane_s16(u, k.factors, 2));
  return {vaddq_s16(vqdmulhq_lane_s16(v, k.factors, 0), k.offset3), vaddq_s16(g, k.offset3),
          vaddq_s16(vqdmulhq_lane_s16(u, k.factors, 3), k.offset4),
          vaddq_s16(vqrdmulhq_lane_s16(u, k.factors, 3), k.offset4)};
}

struct Rgb8 {
  uint8x8_t r, g, b;
};

// The colour step for 8 pixels, from 149 L' - 4096 in 16-bit lanes.
FOLVEX_INLINE Rgb8 colourStep(int16x8_t luma, const ChromaTerms& t) {
  return {vqshrun_n_s16(vqaddq_s16(luma, t.r), 7), vqshrun_n_s16(vqaddq_s16(luma, t.g), 7),
          vqshrun_n_s16(vqaddq_s16(vqaddq_s16(luma, t.b1), t.b2), 7)};
}

// 149 L' - 4096 from 8 L' bytes (in unsigned lanes, where 149 L' fits and
// the subtraction wraps by definition).
FOLVEX_INLINE int16x8_t lumaTerm(uint8x8_t l, const YuvConstants& k) {
  return vreinterpretq_s16_u16(vsubq_u16(vmull_u8(l, k.luma), vreinterpretq_u16_s16(k.offset3)));
}

// 16 pixels of a full-size row, as its even and its odd pixels: a chroma
// pair's terms serve one even and one odd pixel, so they need no copying.
struct RowBlock {
  Rgb8 even, odd;
};

FOLVEX_INLINE RowBlock rowBlock(const uint8_t* luma, const ChromaTerms& t, const YuvConstants& k) {
  const uint8x8x2_t l = vld2_u8(luma);
  const uint8x16_t lq = vqsubq_u8(vcombine_u8(l.val[0], l.val[1]), k.sixteen);
  return {colourStep(lumaTerm(vget_low_u8(lq), k), t), colourStep(lumaTerm(vget_high_u8(lq), k), t)};
}

FOLVEX_INLINE void storeArgb(uint8_t* out, const RowBlock& p, uint8x8_t alpha) {
  const uint8x8x2_t b = vzip_u8(p.even.b, p.odd.b), g = vzip_u8(p.even.g, p.odd.g), r = vzip_u8(p.even.r, p.odd.r);
  uint8x8x4_t low, high;
  low.val[0] = b.val[0];
  low.val[1] = g.val[0];
  low.val[2] = r.val[0];
  low.val[3] = alpha;
  high.val[0] = b.val[1];
  high.val[1] = g.val[1];
  high.val[2] = r.val[1];
  high.val[3] = alpha;
  vst4_u8(out, low);
  vst4_u8(out + 32, high);
}

void argbRows(const uint8_t* luma, const uint8_t* chroma, int32_t* out, int32_t width) {
  if (width < 16) {
    colour::argbColumns(luma, chroma, out, 0, width);
    colour::argbColumns(luma + width, chroma, out + width, 0, width);
    return;
  }
  const YuvConstants k = yuvConstants();
  const uint8x8_t alpha = vdup_n_u8(0xFF);
  uint8_t* top = reinterpret_cast<uint8_t*>(out);
  uint8_t* bottom = reinterpret_cast<uint8_t*>(out + width);
  colour::overRow<16>(width, [&](int32_t x) __attribute__((always_inline)) {
    const ChromaTerms t = chromaTerms(chroma + x, k);
    storeArgb(top + 4 * x, rowBlock(luma + x, t, k), alpha);
    storeArgb(bottom + 4 * x, rowBlock(luma + width + x, t, k), alpha);
  });
}

// The RGB565 bytes of 8 pixels, with the top bits of each channel: the
// high byte R & 0xF8 | G >> 5, the low byte (G << 3) & 0xE0 | B >> 3.
struct Rgb565Bytes {
  uint8x8_t low, high;
};

FOLVEX_INLINE Rgb565Bytes rgb565(const Rgb8& c) {
  return {vsri_n_u8(vshl_n_u8(c.g, 3), c.b, 3), vsri_n_u8(c.r, c.g, 5)};
}

// 16 pixels, low byte first: the even and the odd pixels' bytes
// interleaved by one four-way store.
FOLVEX_INLINE void storeRgb565(uint8_t* out, const RowBlock& p) {
  const Rgb565Bytes even = rgb565(p.even), odd = rgb565(p.odd);
  uint8x8x4_t bytes;
  bytes.val[0] = even.low;
  bytes.val[1] = even.high;
  bytes.val[2] = odd.low;
  bytes.val[3] = odd.high;
  vst4_u8(out, bytes);
}

void rgb565Rows(const uint8_t* luma, const uint8_t* chroma, uint8_t* out, int32_t width) {
  if (width < 16) {
    colour::rgb565Columns(luma, chroma, out, 0, width);
    colour::rgb565Columns(luma + width, chroma, out + 2 * static_cast<ptrdiff_t>(width), 0, width);
    return;
  }
  const YuvConstants k = yuvConstants();
  uint8_t* bottom = out + 2 * static_cast<ptrdiff_t>(width);
  colour::overRow<16>(width, [&](int32_t x) __attribute__((always_inline)) {
    const ChromaTerms t = chromaTerms(chroma + x, k);
    storeRgb565(out + 2 * x, rowBlock(luma + x, t, k));
    storeRgb565(bottom + 2 * x, rowBlock(luma + width + x, t, k));
  });
}

// 8 half-size pixels from their blocks' luma rows and their 8 pairs.
FOLVEX_INLINE void halfSizePixels(const uint8_t* luma0, const uint8_t* luma1, const uint8_t* chroma, uint8_t* out,
                                  const YuvConstants& k, uint16x8_t sixtyFour, uint16x8_t factor, uint8x8_t alpha) {
  // Block sums, then L' = max(sum - 64, 0) >> 2 = max((sum >> 2) - 16, 0).
  const uint16x8_t sum = vpadalq_u8(vpaddlq_u8(vld1q_u8(luma0)), vld1q_u8(luma1));
  const uint16x8_t l = vshrq_n_u16(vqsubq_u16(sum, sixtyFour), 2);
  const int16x8_t term = vreinterpretq_s16_u16(vsubq_u16(vmulq_u16(l, factor), vreinterpretq_u16_s16(k.offset3)));
  const ChromaTerms t = chromaTerms(chroma, k);
  uint8x8x4_t bgra;
  bgra.val[0] = vqshrun_n_s16(vqaddq_s16(vqaddq_s16(term, t.b1), t.b2), 7);
  bgra.val[1] = vqshrun_n_s16(vqaddq_s16(term, t.g), 7);
  bgra.val[2] = vqshrun_n_s16(vqaddq_s16(term, t.r), 7);
  bgra.val[3] = alpha;
  vst4_u8(out, bgra);
}

void halfSizeRow(const uint8_t* luma0, const uint8_t* luma1, const uint8_t* chroma, int32_t* out,
                 int32_t outWidth) {
  if (outWidth < 16) {
    colour::halfSizeColumns(luma0, luma1, chroma, out, 0, outWidth);
    return;
  }
  const YuvConstants k = yuvConstants();
  const uint16x8_t sixtyFour = vdupq_n_u16(64);
  const uint16x8_t factor = vdupq_n_u16(149);
  const uint8x8_t alpha = vdup_n_u8(0xFF);
  uint8_t* bytes = reinterpret_cast<uint8_t*>(out);
  colour::overRow<16>(outWidth, [&](int32_t i) __attribute__((always_inline)) {
    halfSizePixels(luma0 + 2 * i, luma1 + 2 * i, chroma + 2 * i, bytes + 4 * i, k, sixtyFour, factor, alpha);
    halfSizePixels(luma0 + 2 * i + 16, luma1 + 2 * i + 16, chroma + 2 * i + 16, bytes + 4 * i + 32, k, sixtyFour,
                   factor, alpha);
  });
}

// ---- RGB to NV21 ------------------------------------------------------------

// The weights of the three sums in turn (luma, then what takes it to V's
// and from V's to U's), the accumulators' start C and the luma bias
// 4224 - C.
struct RgbConstants {
  uint8x8_t lr, lg, lb, vr, vg, vb, ur, ug, ub;
  uint16x8_t start, lumaBias;
};

FOLVEX_INLINE RgbConstants rgbConstants() {
  return {vdup_n_u8(66),  vdup_n_u8(129), vdup_n_u8(25),  vdup_n_u8(46),
          vdup_n_u8(223), vdup_n_u8(43),  vdup_n_u8(150), vdup_n_u8(20),
          vdup_n_u8(130), vdupq_n_u16(128 + 32 * 1024), vdupq_n_u16(static_cast<uint16_t>(4224 - (128 + 32 * 1024)))};
}

// Returns v unchanged, but the compiler no longer knows how it was made, so
// it keeps the multiply-accumulate chain as written: clang otherwise folds
// the accumulator's start into the luma bias and turns pairs of
// multiply-subtracts into a multiply, a multiply-add and a subtraction
// (more instructions). No code is emitted for it.
FOLVEX_INLINE uint16x8_t asWritten(uint16x8_t v) {
#if defined(__clang__) && !defined(FOLVEX_NEON_EMULATED)
  __asm__("" : "+w"(v));
#endif
  return v;
}

struct Pixels8 {
  uint8x8_t r, g, b;
};

// 8 pixels of one row: their luma bytes, stored, and their shares plus 32
// (4..60), which the first row sets and the second adds to.
template <bool kFirstRow>
FOLVEX_INLINE void pixels8(const Pixels8& p, uint8_t* luma, const RgbConstants& k, uint16x8_t& v, uint16x8_t& u) {
  uint16x8_t s = asWritten(vmlal_u8(vmlal_u8(vmlal_u8(asWritten(k.start), p.r, k.lr), p.g, k.lg), p.b, k.lb));
  vst1_u8(luma, vaddhn_u16(s, k.lumaBias));
  s = asWritten(vmlsl_u8(asWritten(vmlsl_u8(vmlal_u8(s, p.r, k.vr), p.g, k.vg)), p.b, k.vb));
  v = kFirstRow ? vshrq_n_u16(s, 10) : vsraq_n_u16(v, s, 10);
  s = asWritten(vmlal_u8(vmlal_u8(vmlsl_u8(s, p.r, k.ur), p.g, k.ug), p.b, k.ub));
  u = kFirstRow ? vshrq_n_u16(s, 10) : vsraq_n_u16(u, s, 10);
}

// The 4 chroma pairs of 8 columns of two rows from their pixels' summed
// shares: each block's four shares plus 32 add up to the pair's byte
// (16..240), so V's sum and U's, shifted up by a byte, share a 16-bit lane,
// whose bytes in memory order (the library runs little-endian, as its ARGB
// ints do) are the pair.
FOLVEX_INLINE void storeChroma(uint8_t* chroma, uint16x8_t v, uint16x8_t u) {
  const uint16x4_t vSums = vpadd_u16(vget_low_u16(v), vget_high_u16(v));
  const uint16x4_t uSums = vpadd_u16(vget_low_u16(u), vget_high_u16(u));
#if defined(FOLVEX_NEON_EMULATED)
  // SIMDe has no shift-and-insert; the sums' high bytes are zero.
  const uint16x4_t pairs = vorr_u16(vSums, vshl_n_u16(uSums, 8));
#else
  const uint16x4_t pairs = vsli_n_u16(vSums, uSums, 8);
#endif
  vst1_u8(chroma, vreinterpret_u8_u16(pairs));
}

// 8 columns of two rows.
FOLVEX_INLINE void columns8(const Pixels8& top, const Pixels8& bottom, uint8_t* luma, uint8_t* lumaBelow,
                            uint8_t* chroma, const RgbConstants& k) {
  uint16x8_t v, u;
  pixels8<true>(top, luma, k, v, u);
  pixels8<false>(bottom, lumaBelow, k, v, u);
  storeChroma(chroma, v, u);
}

FOLVEX_INLINE Pixels8 argbPixels(const int32_t* pixels) {
  const uint8x8x4_t bgra = vld4_u8(reinterpret_cast<const uint8_t*>(pixels));
  return {bgra.val[2], bgra.val[1], bgra.val[0]};
}

void argbToNv21Rows(const int32_t* pixels, uint8_t* luma, uint8_t* chroma, int32_t width) {
  if (width < 8) {
    colour::nv21Columns(colour::ArgbPixels{pixels}, colour::ArgbPixels{pixels + width}, luma, luma + width, chroma,
                        0, width);
    return;
  }
  const RgbConstants k = rgbConstants();
  colour::overRow<8>(width, [&](int32_t x) __attribute__((always_inline)) {
    columns8(argbPixels(pixels + x), argbPixels(pixels + width + x), luma + x, luma + width + x, chroma + x, k);
  });
}

// 16 RGB565 pixels widened to 8-bit channels by repeating top bits, with
// shift-and-insert steps on the low and high bytes (G5-G0 are the six green
// bits, top first):
//   high = R4 R3 R2 R1 R0 G5 G4 G3, low = G2 G1 G0 B4 B3 B2 B1 B0;
//   red: high with its low 3 bits replaced by high >> 5;
//   green: high << 5 (G5 G4 G3 0 0 0 0 0), low >> 3 inserted below
//   (G5 G4 G3 G2 G1 G0 B4 B3), then its own top 2 bits inserted below;
//   blue: low << 3, then its own top 3 bits inserted below.
struct Planes {
  uint8x16_t r, g, b;
};

FOLVEX_INLINE Planes rgb565Planes(const uint8_t* in) {
  const uint8x16x2_t bytes = vld2q_u8(in);  // low bytes, high bytes
  const uint8x16_t low = bytes.val[0], high = bytes.val[1];
  const uint8x16_t g = vsriq_n_u8(vshlq_n_u8(high, 5), low, 3);
  const uint8x16_t b = vshlq_n_u8(low, 3);
  return {vsriq_n_u8(high, high, 5), vsriq_n_u8(g, g, 6), vsriq_n_u8(b, b, 5)};
}

FOLVEX_INLINE Pixels8 lowHalf(const Planes& p) { return {vget_low_u8(p.r), vget_low_u8(p.g), vget_low_u8(p.b)}; }
FOLVEX_INLINE Pixels8 highHalf(const Planes& p) { return {vget_high_u8(p.r), vget_high_u8(p.g), vget_high_u8(p.b)}; }

void rgb565ToNv21Rows(const uint8_t* pixels, uint8_t* luma, uint8_t* chroma, int32_t width) {
  if (width < 16) {
    colour::nv21Columns(colour::Rgb565Pixels{pixels}, colour::Rgb565Pixels{pixels + 2 * static_cast<ptrdiff_t>(width)},
                        luma, luma + width, chroma, 0, width);
    return;
  }
  const RgbConstants k = rgbConstants();
  const uint8_t* below = pixels + 2 * static_cast<ptrdiff_t>(width);
  colour::overRow<16>(width, [&](int32_t x) __attribute__((always_inline)) {
    const Planes top = rgb565Planes(pixels + 2 * x), bottom = rgb565Planes(below + 2 * x);
    columns8(lowHalf(top), lowHalf(bottom), luma + x, luma + width + x, chroma + x, k);
    columns8(highHalf(top), highHalf(bottom), luma + x + 8, luma + width + x + 8, chroma + x + 8, k);
  });
}

}  // namespace

const ColourKernels& neonColourKernels() {
  static constexpr ColourKernels kKernels = {"neon", argbRows, rgb565Rows, halfSizeRow, argbToNv21Rows,
                                             rgb565ToNv21Rows};
  return kKernels;
}

}  // namespace folvex
