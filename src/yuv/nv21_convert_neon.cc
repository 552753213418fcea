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
// shift does the clamp. Half size needs none of these offsets (below).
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

#include "simd/neon.h"
#include "yuv/nv21_convert_kernels.h"
#include "yuv/nv21_convert_steps.h"

namespace folvex {
namespace {

// The helpers must melt into their loops, and their constants stay in
// registers across the loop.
#define FOLVEX_INLINE inline __attribute__((always_inline))

// Returns v unchanged, but the compiler no longer knows how it was made, so
// it keeps the code as written: clang otherwise folds the RGB chain's
// accumulator start into the luma bias and turns pairs of multiply-subtracts
// into a multiply, a multiply-add and a subtraction, and at half size
// widens the luma bytes apart and ors the 0xC000 bias in (more instructions
// each). No code is emitted for it.
FOLVEX_INLINE uint16x8_t asWritten(uint16x8_t v) {
#if defined(__clang__) && !defined(FOLVEX_NEON_EMULATED)
  __asm__("" : "+w"(v));
#endif
  return v;
}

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

void argbRows(const uint8_t* luma0, const uint8_t* luma1, const uint8_t* chroma, int32_t* out0, int32_t* out1,
              int32_t width) {
  if (width < 16) {
    colour::argbRowsPlain(luma0, luma1, chroma, out0, out1, width);
    return;
  }
  const YuvConstants k = yuvConstants();
  const uint8x8_t alpha = vdup_n_u8(0xFF);
  // colour::overRowPointers' walk, by hand: with the pointers in a struct
  // gcc 12 rebuilds them from the column on armv7 (a thirtieth more
  // instructions), as pointers of their own it advances them.
  const auto block = [=](const uint8_t* l0, const uint8_t* l1, const uint8_t* c, int32_t* o0, int32_t* o1)
                         __attribute__((always_inline)) {
    const ChromaTerms t = chromaTerms(c, k);
    storeArgb(reinterpret_cast<uint8_t*>(o0), rowBlock(l0, t, k), alpha);
    storeArgb(reinterpret_cast<uint8_t*>(o1), rowBlock(l1, t, k), alpha);
  };
  const uint8_t *l0 = luma0, *l1 = luma1, *c = chroma;
  int32_t *o0 = out0, *o1 = out1;
  int32_t x = 0;
  for (; x <= width - 16; x += 16, l0 += 16, l1 += 16, c += 16, o0 += 16, o1 += 16) block(l0, l1, c, o0, o1);
  if (x < width) {
    const int32_t last = width - 16;
    block(luma0 + last, luma1 + last, chroma + last, out0 + last, out1 + last);
  }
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

void rgb565Rows(const uint8_t* luma0, const uint8_t* luma1, const uint8_t* chroma, uint8_t* out0, uint8_t* out1,
                int32_t width) {
  if (width < 16) {
    colour::rgb565RowsPlain(luma0, luma1, chroma, out0, out1, width);
    return;
  }
  const YuvConstants k = yuvConstants();
  colour::overRow<16>(width, [&](int32_t x) __attribute__((always_inline)) {
    const ChromaTerms t = chromaTerms(chroma + x, k);
    storeRgb565(out0 + 2 * x, rowBlock(luma0 + x, t, k));
    storeRgb565(out1 + 2 * x, rowBlock(luma1 + x, t, k));
  });
}

// Half size: each pair serves one output, so nothing is shared and every
// instruction counts (see the top of the file for the terms). Per output
// channel, y = 149 L' - 16384 + (c >> 3) in a signed 16-bit lane with
// saturation, and the channel is the saturating narrow of y >> 7 to a
// signed byte, plus 128 (a flip of its top bit): floor(y / 128) + 128 =
// floor((149 L' + (c >> 3)) / 128), and the signed byte's clamp is exactly
// the channel's. No chroma term carries an offset that way. 149 L' - 16384
// is (L' + 0xC000) * 149 in wrapping 16-bit lanes (149 * 0xC000 = -16384
// modulo 65536), one widening add and one multiply, neither destructive.
#if defined(__arm__) && !defined(FOLVEX_NEON_EMULATED)
// armv7: the steps of the intrinsics below, in assembly. From intrinsics
// gcc 12 passes the four-way stores' registers through the stack, and both
// compilers copy registers around NEON's destructive forms or build
// constants in the loop (70 to 74 instructions per 16 outputs, against 53
// here). Registers: d0 the four chroma factors, d1[0] 149, q1 0x80, q2
// 0xC000, q3 16, q11 alpha; q8-q10 gather blue, green and red (the first 8
// outputs in the low halves), so each store takes every other register;
// q4-q7 and q12-q15 are scratch. No load or store carries an alignment
// hint. `blocks` >= 1 blocks of 16 outputs.
void halfSizeBlocks(const uint8_t* luma0, const uint8_t* luma1, const uint8_t* chroma, uint8_t* out,
                    int32_t blocks) {
  const uint32_t factorsLow = static_cast<uint32_t>(static_cast<uint16_t>(-13328)) << 16 | 26144u;
  const uint32_t factorsHigh = static_cast<uint32_t>(16528u) << 16 | static_cast<uint16_t>(-6400);
  asm volatile(
      "vmov         d0, %[fl], %[fh]        \n"
      "vmov.i16     d1, #149                \n"
      "vmov.i8      q1, #0x80               \n"
      "vmov.i16     q2, #0xc000             \n"
      "vmov.i8      q3, #16                 \n"
      "vmov.i8      q11, #0xff              \n"
      "1:                                   \n"
      "vld1.8       {d24-d27}, [%[l0]]!     \n"
      "vld1.8       {d28-d31}, [%[l1]]!     \n"
      "vpaddl.u8    q12, q12                \n"
      "vpaddl.u8    q13, q13                \n"
      "vpadal.u8    q12, q14                \n"
      "vpadal.u8    q13, q15                \n"
      "vld2.8       {d28-d31}, [%[c]]!      \n"  // q14 V, q15 U
      "vshrn.i16    d24, q12, #2            \n"  // floor(sum / 4)
      "vshrn.i16    d25, q13, #2            \n"
      "veor         q14, q14, q1            \n"
      "veor         q15, q15, q1            \n"
      "vqsub.u8     q12, q12, q3            \n"  // L'
      "vshll.i8     q4, d28, #8             \n"  // (V - 128) * 256, first 8
      "vshll.i8     q5, d30, #8             \n"  // (U - 128) * 256
      "vaddw.u8     q13, q2, d24            \n"
      "vaddw.u8     q12, q2, d25            \n"
      "vmul.i16     q13, q13, d1[0]         \n"  // 149 L' - 16384, first 8
      "vmul.i16     q12, q12, d1[0]         \n"  // the next 8
      "vqdmulh.s16  q6, q4, d0[0]           \n"
      "vqdmulh.s16  q4, q4, d0[1]           \n"
      "vqdmulh.s16  q7, q5, d0[2]           \n"
      "vqadd.s16    q6, q13, q6             \n"
      "vadd.i16     q4, q4, q7              \n"
      "vqdmulh.s16  q7, q5, d0[3]           \n"
      "vqrdmulh.s16 q5, q5, d0[3]           \n"
      "vqadd.s16    q4, q13, q4             \n"
      "vqadd.s16    q7, q13, q7             \n"
      "vqshrn.s16   d20, q6, #7             \n"
      "vshll.i8     q13, d29, #8            \n"  // the next 8's V
      "vqadd.s16    q7, q7, q5              \n"
      "vshll.i8     q14, d31, #8            \n"  // and U
      "vqshrn.s16   d18, q4, #7             \n"
      "vqshrn.s16   d16, q7, #7             \n"
      "vqdmulh.s16  q6, q13, d0[0]          \n"
      "vqdmulh.s16  q13, q13, d0[1]         \n"
      "vqdmulh.s16  q7, q14, d0[2]          \n"
      "vqadd.s16    q6, q12, q6             \n"
      "vadd.i16     q13, q13, q7            \n"
      "vqdmulh.s16  q7, q14, d0[3]          \n"
      "vqrdmulh.s16 q14, q14, d0[3]         \n"
      "vqadd.s16    q13, q12, q13           \n"
      "vqadd.s16    q7, q12, q7             \n"
      "vqshrn.s16   d21, q6, #7             \n"
      "vqadd.s16    q7, q7, q14             \n"
      "vqshrn.s16   d19, q13, #7            \n"
      "vqshrn.s16   d17, q7, #7             \n"
      "veor         q8, q8, q1              \n"  // signed bytes + 128
      "veor         q9, q9, q1              \n"
      "veor         q10, q10, q1            \n"
      "subs         %[n], %[n], #1          \n"
      "vst4.8       {d16,d18,d20,d22}, [%[o]]! \n"
      "vst4.8       {d17,d19,d21,d23}, [%[o]]! \n"
      "bgt          1b                      \n"
      : [l0] "+r"(luma0), [l1] "+r"(luma1), [c] "+r"(chroma), [o] "+r"(out), [n] "+r"(blocks)
      : [fl] "r"(factorsLow), [fh] "r"(factorsHigh)
      : "cc", "memory", "q0", "q1", "q2", "q3", "q4", "q5", "q6", "q7", "q8", "q9", "q10", "q11", "q12", "q13",
        "q14", "q15");
}
#else
// The constants of the half-size steps, made once per call.
struct HalfConstants {
  int16x4_t factors;  // as YuvConstants'
  uint8x16_t flip;    // 0x80
  uint8x16_t sixteen;
  uint16x8_t bias;    // 0xC000
  uint16x8_t luma;    // 149
  uint8x16_t alpha;
};

FOLVEX_INLINE HalfConstants halfConstants() {
  const YuvConstants k = yuvConstants();
  return {k.factors, k.flip, k.sixteen, asWritten(vdupq_n_u16(0xC000)), vdupq_n_u16(149), vdupq_n_u8(0xFF)};
}

// 149 L' - 16384 of 8 outputs from their 2 x 2 block sums' floor(sum / 4).
FOLVEX_INLINE int16x8_t halfLumaTerm(uint8x8_t lPrime, const HalfConstants& k) {
  return vreinterpretq_s16_u16(vmulq_u16(vaddw_u8(k.bias, lPrime), k.luma));
}

// y >> 7 of 8 outputs' channels, as signed bytes (blue, green, red), from
// their luma term and their centred V and U bytes.
struct Channels8 {
  int8x8_t b, g, r;
};

// x * 256 in 16-bit lanes (SIMDe's shift-left-long takes shifts below 8 only).
FOLVEX_INLINE int16x8_t inHighByte(uint8x8_t x) {
#if defined(FOLVEX_NEON_EMULATED)
  return vreinterpretq_s16_u16(vshlq_n_u16(vmovl_u8(x), 8));
#else
  return vreinterpretq_s16_u16(vshll_n_u8(x, 8));
#endif
}

FOLVEX_INLINE Channels8 halfChannels(int16x8_t term, uint8x8_t v8, uint8x8_t u8, const HalfConstants& k) {
  // (V - 128) * 256 and (U - 128) * 256 from the flipped bytes.
  const int16x8_t v = inHighByte(v8), u = inHighByte(u8);
  const int16x8_t g = vaddq_s16(vqdmulhq_lane_s16(v, k.factors, 1), vqdmulhq_lane_s16(u, k.factors, 2));
  return {vqshrn_n_s16(vqaddq_s16(vqaddq_s16(term, vqdmulhq_lane_s16(u, k.factors, 3)),
                                  vqrdmulhq_lane_s16(u, k.factors, 3)),
                       7),
          vqshrn_n_s16(vqaddq_s16(term, g), 7), vqshrn_n_s16(vqaddq_s16(term, vqdmulhq_lane_s16(v, k.factors, 0)), 7)};
}

// 16 half-size pixels from their blocks' luma rows and their 16 pairs.
FOLVEX_INLINE void halfSizePixels(const uint8_t* luma0, const uint8_t* luma1, const uint8_t* chroma, uint8_t* out,
                                  const HalfConstants& k) {
  const uint8x16x2_t vu = vld2q_u8(chroma);
  const uint8x16_t v = veorq_u8(vu.val[0], k.flip), u = veorq_u8(vu.val[1], k.flip);
#if defined(__aarch64__)
  const uint8x16x2_t top = vld1q_u8_x2(luma0), bottom = vld1q_u8_x2(luma1);
#else
  const uint8x16x2_t top = {{vld1q_u8(luma0), vld1q_u8(luma0 + 16)}};
  const uint8x16x2_t bottom = {{vld1q_u8(luma1), vld1q_u8(luma1 + 16)}};
#endif
  const uint16x8_t sumLow = vpadalq_u8(vpaddlq_u8(top.val[0]), bottom.val[0]);
  const uint16x8_t sumHigh = vpadalq_u8(vpaddlq_u8(top.val[1]), bottom.val[1]);
  // L' = max(floor(sum / 4) - 16, 0), 16 bytes at once.
  const uint8x16_t l = vqsubq_u8(vcombine_u8(vshrn_n_u16(sumLow, 2), vshrn_n_u16(sumHigh, 2)), k.sixteen);
  const Channels8 low = halfChannels(halfLumaTerm(vget_low_u8(l), k), vget_low_u8(v), vget_low_u8(u), k);
  const Channels8 high = halfChannels(halfLumaTerm(vget_high_u8(l), k), vget_high_u8(v), vget_high_u8(u), k);
  uint8x16x4_t bgra;
  bgra.val[0] = veorq_u8(vreinterpretq_u8_s8(vcombine_s8(low.b, high.b)), k.flip);
  bgra.val[1] = veorq_u8(vreinterpretq_u8_s8(vcombine_s8(low.g, high.g)), k.flip);
  bgra.val[2] = veorq_u8(vreinterpretq_u8_s8(vcombine_s8(low.r, high.r)), k.flip);
  bgra.val[3] = k.alpha;
  vst4q_u8(out, bgra);
}

// `blocks` blocks of 16 outputs.
void halfSizeBlocks(const uint8_t* luma0, const uint8_t* luma1, const uint8_t* chroma, uint8_t* out,
                    int32_t blocks) {
  const HalfConstants k = halfConstants();
  for (; blocks > 0; --blocks, luma0 += 32, luma1 += 32, chroma += 32, out += 64) {
    halfSizePixels(luma0, luma1, chroma, out, k);
  }
}
#endif

// colour::overRow's walk: the whole blocks, then one more ending at the
// row's end where the width is not a multiple of 16.
void halfSizeRow(const uint8_t* luma0, const uint8_t* luma1, const uint8_t* chroma, int32_t* out,
                 int32_t outWidth) {
  if (outWidth < 16) {
    colour::halfSizeRowPlain(luma0, luma1, chroma, out, outWidth);
    return;
  }
  uint8_t* bytes = reinterpret_cast<uint8_t*>(out);
  halfSizeBlocks(luma0, luma1, chroma, bytes, outWidth / 16);
  if (outWidth % 16 != 0) {
    const int32_t i = outWidth - 16;
    halfSizeBlocks(luma0 + 2 * i, luma1 + 2 * i, chroma + 2 * i, bytes + 4 * i, 1);
  }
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

void argbToNv21Rows(const int32_t* pixels0, const int32_t* pixels1, uint8_t* luma0, uint8_t* luma1,
                    uint8_t* chroma, int32_t width) {
  if (width < 8) {
    colour::argbToNv21RowsPlain(pixels0, pixels1, luma0, luma1, chroma, width);
    return;
  }
  const RgbConstants k = rgbConstants();
  colour::overRow<8>(width, [&](int32_t x) __attribute__((always_inline)) {
    columns8(argbPixels(pixels0 + x), argbPixels(pixels1 + x), luma0 + x, luma1 + x, chroma + x, k);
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

void rgb565ToNv21Rows(const uint8_t* pixels0, const uint8_t* pixels1, uint8_t* luma0, uint8_t* luma1,
                      uint8_t* chroma, int32_t width) {
  if (width < 16) {
    colour::rgb565ToNv21RowsPlain(pixels0, pixels1, luma0, luma1, chroma, width);
    return;
  }
  const RgbConstants k = rgbConstants();
  // The NV21 planes are the rows written here, the pixels the rows read.
  struct Rows {
    const uint8_t *pixels0, *pixels1;
    uint8_t *luma0, *luma1, *chroma;
    FOLVEX_INLINE void advance(int32_t n) {
      pixels0 += 2 * n;
      pixels1 += 2 * n;
      luma0 += n;
      luma1 += n;
      chroma += n;
    }
  };
  colour::overRowPointers<16>(width, Rows{pixels0, pixels1, luma0, luma1, chroma},
                              [=](Rows r) __attribute__((always_inline)) {
                                const Planes top = rgb565Planes(r.pixels0), bottom = rgb565Planes(r.pixels1);
                                columns8(lowHalf(top), lowHalf(bottom), r.luma0, r.luma1, r.chroma, k);
                                columns8(highHalf(top), highHalf(bottom), r.luma0 + 8, r.luma1 + 8, r.chroma + 8, k);
                              });
}

}  // namespace

const ColourKernels& neonColourKernels() {
  static constexpr ColourKernels kKernels = {argbRows, rgb565Rows, halfSizeRow, argbToNv21Rows,
                                             rgb565ToNv21Rows};
  return kKernels;
}

}  // namespace folvex
