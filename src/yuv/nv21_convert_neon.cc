// NEON kernels of the colour conversions (armv7 with NEON, arm64).
//
// Memory contract (nv21_convert_kernels.h): each kernel converts a row in
// blocks (16 pixels, 32 at full size on arm64; 16 output pixels at half
// size), the last block overlapping the one before where the width is not
// a multiple of the block (support/overlapping_blocks.h); rows narrower than
// one block take the scalar steps. No access leaves the row's columns; bytes are loaded and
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
// RGB to NV21: each of a pixel's three sums (luma 66 R + 129 G + 25 B; V's
// x = 112 R - 94 G - 18 B; U's -38 R - 74 G + 112 B) is three multiplies
// or multiply-accumulates of bytes into 16-bit lanes, which wrap, and one
// narrowing add of the high halves. Luma is the high byte of the sum plus
// 4224 (below 65536). For V and U, the high byte of x + 32896 (4336..61456)
// is r + 128 with r = floor((x + 128) / 256), and (r + 128) >> 2 =
// floor((x + 128) / 1024) + 32, the pixel's share of its block plus 32, as
// the plain step floors it (floor(floor(a / 256) / 4) = floor(a / 1024)).
// The shares (4..60) then add as bytes, a 2 x 2 block's four to its byte
// (16..240).

#include "simd/armv7_loops.h"
#include "simd/neon.h"
#include "support/always_inline.h"
#include "support/overlapping_blocks.h"
#include "yuv/nv21_convert_kernels.h"
#include "yuv/nv21_convert_steps.h"

namespace folvex {
namespace {

// The helpers are forced inline, so they melt into their loops and their
// constants stay in registers across the loop.

#if !defined(__arm__) || defined(FOLVEX_NEON_EMULATED)
// Returns v unchanged, but the compiler no longer knows how it was made, so
// it keeps the code as written: clang otherwise widens the half-size luma
// bytes apart and ors the 0xC000 bias in (more instructions). No code is
// emitted for it.
FOLVEX_ALWAYS_INLINE inline uint16x8_t asWritten(uint16x8_t v) {
#if defined(__clang__) && !defined(FOLVEX_NEON_EMULATED)
  __asm__("" : "+w"(v));
#endif
  return v;
}
#endif

// ---- NV21 to RGB ------------------------------------------------------------

#if !defined(__arm__) || defined(FOLVEX_NEON_EMULATED)
// Constants of the colour step, made once per call before the loop.
struct YuvConstants {
  int16x4_t factors;  // lanes: 26144, -13328, -6400, 16528
  int16x8_t offset3;  // 4096, added to red's and green's c >> 3 and taken from 149 L'
  int16x8_t offset4;  // 2048, added to each of blue's halves
  uint8x16_t flip;    // 0x80, centres chroma bytes
  uint8x16_t sixteen;
  uint8x8_t luma;     // 149
};

FOLVEX_ALWAYS_INLINE inline YuvConstants yuvConstants() {
  const uint64_t factors = static_cast<uint64_t>(static_cast<uint16_t>(16528)) << 48 |
                           static_cast<uint64_t>(static_cast<uint16_t>(-6400)) << 32 |
                           static_cast<uint64_t>(static_cast<uint16_t>(-13328)) << 16 |
                           static_cast<uint64_t>(static_cast<uint16_t>(26144));
  return {vcreate_s16(factors), vdupq_n_s16(4096), vdupq_n_s16(2048), vdupq_n_u8(0x80),
          vdupq_n_u8(16),       vdup_n_u8(149)};
}

#endif

#if defined(FOLVEX_NEON_EMULATED)
// Per-pair 16-bit chroma terms: red's and green's (c >> 3) + 4096, blue's
// two halves plus 2048 each.
struct ChromaTerms {
  int16x8_t r, g, b1, b2;
};

// Terms of the 8 (V, U) pairs of 16 chroma bytes. A pair read as a 16-bit
// lane is V + 256 U (the library runs little-endian, as its ARGB ints do);
// with both bytes' top bits flipped (centred), V shifted into the high byte
// and U's low byte cleared give (V - 128) * 256 and (U - 128) * 256.
FOLVEX_ALWAYS_INLINE inline ChromaTerms chromaTerms(const uint8_t* chroma, const YuvConstants& k) {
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
FOLVEX_ALWAYS_INLINE inline Rgb8 colourStep(int16x8_t luma, const ChromaTerms& t) {
  return {vqshrun_n_s16(vqaddq_s16(luma, t.r), 7), vqshrun_n_s16(vqaddq_s16(luma, t.g), 7),
          vqshrun_n_s16(vqaddq_s16(vqaddq_s16(luma, t.b1), t.b2), 7)};
}

// 149 L' - 4096 from 8 L' bytes (in unsigned lanes, where 149 L' fits and
// the subtraction wraps by definition).
FOLVEX_ALWAYS_INLINE inline int16x8_t lumaTerm(uint8x8_t l, const YuvConstants& k) {
  return vreinterpretq_s16_u16(vsubq_u16(vmull_u8(l, k.luma), vreinterpretq_u16_s16(k.offset3)));
}

// 16 pixels of a full-size row, as its even and its odd pixels: a chroma
// pair's terms serve one even and one odd pixel, so they need no copying.
struct RowBlock {
  Rgb8 even, odd;
};

FOLVEX_ALWAYS_INLINE inline RowBlock rowBlock(const uint8_t* luma, const ChromaTerms& t, const YuvConstants& k) {
  const uint8x8x2_t l = vld2_u8(luma);
  const uint8x16_t lq = vqsubq_u8(vcombine_u8(l.val[0], l.val[1]), k.sixteen);
  return {colourStep(lumaTerm(vget_low_u8(lq), k), t), colourStep(lumaTerm(vget_high_u8(lq), k), t)};
}

FOLVEX_ALWAYS_INLINE inline void storeArgb(uint8_t* out, const RowBlock& p, uint8x8_t alpha) {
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
  // A pointer of its own per row, each advanced by the loop rather than
  // rebuilt from the column.
  overlappingBlockRuns<16>(width, [&](int32_t x, int32_t n) FOLVEX_ALWAYS_INLINE {
    const uint8_t *l0 = luma0 + x, *l1 = luma1 + x, *c = chroma + x;
    int32_t *o0 = out0 + x, *o1 = out1 + x;
    for (; n > 0; --n, l0 += 16, l1 += 16, c += 16, o0 += 16, o1 += 16) {
      const ChromaTerms t = chromaTerms(c, k);
      storeArgb(reinterpret_cast<uint8_t*>(o0), rowBlock(l0, t, k), alpha);
      storeArgb(reinterpret_cast<uint8_t*>(o1), rowBlock(l1, t, k), alpha);
    }
  });
}

// The RGB565 bytes of 8 pixels, with the top bits of each channel: the
// high byte R & 0xF8 | G >> 5, the low byte (G << 3) & 0xE0 | B >> 3.
struct Rgb565Bytes {
  uint8x8_t low, high;
};

FOLVEX_ALWAYS_INLINE inline Rgb565Bytes rgb565(const Rgb8& c) {
  return {vsri_n_u8(vshl_n_u8(c.g, 3), c.b, 3), vsri_n_u8(c.r, c.g, 5)};
}

// 16 pixels, low byte first: the even and the odd pixels' bytes
// interleaved by one four-way store.
FOLVEX_ALWAYS_INLINE inline void storeRgb565(uint8_t* out, const RowBlock& p) {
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
  overlappingBlocks<16>(width, [&](int32_t x) FOLVEX_ALWAYS_INLINE {
    const ChromaTerms t = chromaTerms(chroma + x, k);
    storeRgb565(out0 + 2 * x, rowBlock(luma0 + x, t, k));
    storeRgb565(out1 + 2 * x, rowBlock(luma1 + x, t, k));
  });
}

#else
// The chroma factors, loaded into a register by each loop.
constexpr int16_t kChromaFactors[4] = {26144, -13328, -6400, 16528};

#if defined(__arm__)
// armv7: the steps above in assembly, 16 columns of two rows a block: 66
// instructions to ARGB, 70 to RGB565 (from the intrinsics both compilers
// take 90 to 100: copies around the destructive forms, constants rebuilt,
// the four-way stores' registers through the stack). Registers: d0 the
// four chroma factors, d1 149 in every byte, q1 0x80, q2 4096, q3 2048, q4
// 16; q5, q6, q7, q12 the terms r, g, b1, b2 of a block's 8 pairs (each
// serves an even and an odd pixel of both rows); q13 a row's L' (its even
// pixels in d26, its odd ones in d27), q14 the luma term of 8 of them, q15
// scratch; d16-d23 the channels, and for ARGB the alphas in d19 and d23, so
// each four-way store takes four registers in a row. No load or store
// carries an alignment hint.
constexpr int32_t kRgbBlock = 16;

#define FOLVEX_RGB_CONSTANTS              \
  "vld1.16      {d0}, [%[k]]          \n" \
  "vmov.i8      d1, #149              \n" \
  "vmov.i8      q1, #0x80             \n" \
  "vmov.i16     q2, #0x1000           \n" \
  "vmov.i16     q3, #0x800            \n" \
  "vmov.i8      q4, #16               \n"

// The terms of the 8 (V, U) pairs of 16 chroma bytes, as chromaTerms.
#define FOLVEX_RGB_TERMS                                             \
  "vld1.8       {d28, d29}, [%[c]]!   \n"                            \
  "veor         q14, q14, q1          \n" /* centred */              \
  "vshl.i16     q15, q14, #8          \n" /* (V - 128) * 256 */      \
  "vbic.i16     q14, #0xff            \n" /* (U - 128) * 256 */      \
  "vqdmulh.s16  q5, q15, d0[0]        \n"                            \
  "vqdmulh.s16  q6, q15, d0[1]        \n"                            \
  "vqdmulh.s16  q7, q14, d0[2]        \n"                            \
  "vadd.i16     q6, q6, q7            \n" /* green's term */         \
  "vqdmulh.s16  q7, q14, d0[3]        \n"                            \
  "vqrdmulh.s16 q12, q14, d0[3]       \n"                            \
  "vadd.i16     q5, q5, q2            \n" /* + 4096 */               \
  "vadd.i16     q6, q6, q2            \n"                            \
  "vadd.i16     q7, q7, q3            \n" /* blue's halves + 2048 */ \
  "vadd.i16     q12, q12, q3          \n"

// 16 luma bytes of a row, as their even and odd pixels' L'.
#define FOLVEX_RGB_LUMA(L)                     \
  "vld2.8       {d26, d27}, [%[" L "]]!   \n" \
  "vqsub.u8     q13, q13, q4              \n"

// The colour step of 8 pixels (their L' in LP) into the channel bytes B, G, R.
#define FOLVEX_RGB_EIGHT(LP, B, G, R)                              \
  "vmull.u8     q14, " LP ", d1       \n"                          \
  "vsub.i16     q14, q14, q2          \n" /* 149 L' - 4096 */      \
  "vqadd.s16    q15, q14, q5          \n"                          \
  "vqshrun.s16  " R ", q15, #7        \n"                          \
  "vqadd.s16    q15, q14, q6          \n"                          \
  "vqshrun.s16  " G ", q15, #7        \n"                          \
  "vqadd.s16    q15, q14, q7          \n"                          \
  "vqadd.s16    q15, q15, q12         \n"                          \
  "vqshrun.s16  " B ", q15, #7        \n"

// A row's 16 ARGB pixels: the even and odd pixels' channels interleaved,
// two four-way stores.
#define FOLVEX_RGB_ARGB_ROW(L, O)                       \
  FOLVEX_RGB_LUMA(L)                                    \
  FOLVEX_RGB_EIGHT("d26", "d16", "d17", "d18")          \
  FOLVEX_RGB_EIGHT("d27", "d20", "d21", "d22")          \
  "vzip.8       d16, d20              \n"               \
  "vzip.8       d17, d21              \n"               \
  "vzip.8       d18, d22              \n"               \
  "vst4.8       {d16-d19}, [%[" O "]]! \n"              \
  "vst4.8       {d20-d23}, [%[" O "]]! \n"

// A row's 16 RGB565 pixels: each pixel's low byte (G << 3 with B >> 3
// inserted) and high byte (R with G >> 5 inserted), even pixels' in d16 and
// d17, odd ones' in d18 and d19, by one four-way store.
#define FOLVEX_RGB_565_ROW(L, O)                        \
  FOLVEX_RGB_LUMA(L)                                    \
  FOLVEX_RGB_EIGHT("d26", "d20", "d21", "d17")          \
  FOLVEX_RGB_EIGHT("d27", "d22", "d23", "d19")          \
  "vshl.u8      d16, d21, #3          \n"               \
  "vsri.8       d16, d20, #3          \n"               \
  "vsri.8       d17, d21, #5          \n"               \
  "vshl.u8      d18, d23, #3          \n"               \
  "vsri.8       d18, d22, #3          \n"               \
  "vsri.8       d19, d23, #5          \n"               \
  "vst4.8       {d16-d19}, [%[" O "]]! \n"

#define FOLVEX_RGB_ALPHA              \
  "vmov.i8      d19, #0xff    \n" \
  "vmov.i8      d23, #0xff    \n"
#define FOLVEX_RGB_LOOP_START FOLVEX_ARMV7_LOOP_START
#define FOLVEX_RGB_LOOP_END FOLVEX_ARMV7_LOOP_END
#define FOLVEX_RGB_CLOBBERS                                                                                  \
  "cc", "memory", "q0", "q1", "q2", "q3", "q4", "q5", "q6", "q7", "q8", "q9", "q10", "q11", "q12", "q13", "q14", \
      "q15"

#else
// arm64: the same steps, 32 columns of two rows a block: 123 instructions
// to ARGB, 121 to RGB565 (from the intrinsics 76 to 92 per 16 columns).
// Registers: v0 the chroma factors (h[0..3]), v1 149 in every byte, v2
// 0x80, v3 4096, v4 2048, v5 16; v6-v9 the terms r, g, b1, b2 of a block's
// first 8 pairs, v10-v13 of the next 8; v26 and v27 a row's L' (its 16
// even pixels, its 16 odd ones), v14 the luma term of 8 of them, v15
// scratch; the even pixels' channels in v24, v25 and v28 (or v17), the odd
// ones' in v29, v30 and v31 (or v19); v16-v23 what the four-way stores
// take, for ARGB the alphas in v19 and v23.
constexpr int32_t kRgbBlock = 32;

#define FOLVEX_RGB_CONSTANTS                 \
  "ld1          {v0.4h}, [%[k]]          \n" \
  "movi         v1.16b, #149             \n" \
  "movi         v2.16b, #0x80            \n" \
  "movi         v3.8h, #0x10, lsl #8     \n" \
  "movi         v4.8h, #0x8, lsl #8      \n" \
  "movi         v5.16b, #16              \n"

// The terms of 8 (V, U) pairs in C, as chromaTerms.
#define FOLVEX_RGB_TERMS8(C, TR, TG, TB1, TB2)                                \
  "eor          " C ".16b, " C ".16b, v2.16b  \n" /* centred */               \
  "shl          v14.8h, " C ".8h, #8          \n" /* (V - 128) * 256 */       \
  "bic          " C ".8h, #0xff               \n" /* (U - 128) * 256 */       \
  "sqdmulh      " TR ".8h, v14.8h, v0.h[0]    \n"                             \
  "sqdmulh      " TG ".8h, v14.8h, v0.h[1]    \n"                             \
  "sqdmulh      v15.8h, " C ".8h, v0.h[2]     \n"                             \
  "add          " TG ".8h, " TG ".8h, v15.8h  \n" /* green's term */          \
  "sqdmulh      " TB1 ".8h, " C ".8h, v0.h[3] \n"                             \
  "sqrdmulh     " TB2 ".8h, " C ".8h, v0.h[3] \n"                             \
  "add          " TR ".8h, " TR ".8h, v3.8h   \n" /* + 4096 */                \
  "add          " TG ".8h, " TG ".8h, v3.8h   \n"                             \
  "add          " TB1 ".8h, " TB1 ".8h, v4.8h \n" /* blue's halves + 2048 */  \
  "add          " TB2 ".8h, " TB2 ".8h, v4.8h \n"

#define FOLVEX_RGB_TERMS                                     \
  "ld1          {v28.16b, v29.16b}, [%[c]], #32 \n"          \
  FOLVEX_RGB_TERMS8("v28", "v6", "v7", "v8", "v9")           \
  FOLVEX_RGB_TERMS8("v29", "v10", "v11", "v12", "v13")

// The colour step of 8 pixels: the first (H "") or second (H "2", S
// "16b") 8 of the 16 in L, with the terms of their pairs, into that half of
// the channel registers B, G, R.
#define FOLVEX_RGB_EIGHT(H, S, L, TR, TG, TB1, TB2, B, G, R)           \
  "umull" H "       v14.8h, " L "." S ", v1." S "  \n"                 \
  "sub          v14.8h, v14.8h, v3.8h        \n" /* 149 L' - 4096 */   \
  "sqadd        v15.8h, v14.8h, " TR ".8h    \n"                       \
  "sqshrun" H "     " R "." S ", v15.8h, #7   \n"                      \
  "sqadd        v15.8h, v14.8h, " TG ".8h    \n"                       \
  "sqshrun" H "     " G "." S ", v15.8h, #7   \n"                      \
  "sqadd        v15.8h, v14.8h, " TB1 ".8h   \n"                       \
  "sqadd        v15.8h, v15.8h, " TB2 ".8h   \n"                       \
  "sqshrun" H "     " B "." S ", v15.8h, #7   \n"

// A row's 32 pixels: their L', then the even pixels' channels into BE, GE,
// RE and the odd ones' into BO, GO, RO.
#define FOLVEX_RGB_ROW32(L, BE, GE, RE, BO, GO, RO)                                   \
  "ld2          {v26.16b, v27.16b}, [%[" L "]], #32 \n"                               \
  "uqsub        v26.16b, v26.16b, v5.16b     \n"                                      \
  "uqsub        v27.16b, v27.16b, v5.16b     \n"                                      \
  FOLVEX_RGB_EIGHT("", "8b", "v26", "v6", "v7", "v8", "v9", BE, GE, RE)               \
  FOLVEX_RGB_EIGHT("2", "16b", "v26", "v10", "v11", "v12", "v13", BE, GE, RE)         \
  FOLVEX_RGB_EIGHT("", "8b", "v27", "v6", "v7", "v8", "v9", BO, GO, RO)               \
  FOLVEX_RGB_EIGHT("2", "16b", "v27", "v10", "v11", "v12", "v13", BO, GO, RO)

// 32 ARGB pixels: even and odd pixels interleaved, two four-way stores.
#define FOLVEX_RGB_ARGB_ROW(L, O)                                          \
  FOLVEX_RGB_ROW32(L, "v24", "v25", "v28", "v29", "v30", "v31")            \
  "zip1         v16.16b, v24.16b, v29.16b    \n"                           \
  "zip2         v20.16b, v24.16b, v29.16b    \n"                           \
  "zip1         v17.16b, v25.16b, v30.16b    \n"                           \
  "zip2         v21.16b, v25.16b, v30.16b    \n"                           \
  "zip1         v18.16b, v28.16b, v31.16b    \n"                           \
  "zip2         v22.16b, v28.16b, v31.16b    \n"                           \
  "st4          {v16.16b-v19.16b}, [%[" O "]], #64 \n"                     \
  "st4          {v20.16b-v23.16b}, [%[" O "]], #64 \n"

// 32 RGB565 pixels: each pixel's low byte (G << 3 with B >> 3 inserted)
// and high byte (R with G >> 5 inserted), the even pixels' in v16 and v17,
// the odd ones' in v18 and v19, by one four-way store.
#define FOLVEX_RGB_565_ROW(L, O)                                           \
  FOLVEX_RGB_ROW32(L, "v24", "v25", "v17", "v29", "v30", "v19")            \
  "shl          v16.16b, v25.16b, #3         \n"                           \
  "sri          v16.16b, v24.16b, #3         \n"                           \
  "sri          v17.16b, v25.16b, #5         \n"                           \
  "shl          v18.16b, v30.16b, #3         \n"                           \
  "sri          v18.16b, v29.16b, #3         \n"                           \
  "sri          v19.16b, v30.16b, #5         \n"                           \
  "st4          {v16.16b-v19.16b}, [%[" O "]], #64 \n"

#define FOLVEX_RGB_CLOBBERS                                                                                      \
  "cc", "memory", "v0", "v1", "v2", "v3", "v4", "v5", "v6", "v7", "v8", "v9", "v10", "v11", "v12", "v13", "v14",   \
      "v15", "v16", "v17", "v18", "v19", "v20", "v21", "v22", "v23", "v24", "v25", "v26", "v27", "v28", "v29", "v30", \
      "v31"
#define FOLVEX_RGB_ALPHA        \
  "movi         v19.16b, #0xff \n" \
  "movi         v23.16b, #0xff \n"
#define FOLVEX_RGB_LOOP_START "1: \n"
#define FOLVEX_RGB_LOOP_END                     \
  "subs         %w[n], %w[n], #1        \n"     \
  "b.gt         1b                      \n"
#endif

// `blocks` >= 1 blocks from column 0 of the rows (outputs as bytes).
void argbBlocks(const uint8_t* luma0, const uint8_t* luma1, const uint8_t* chroma, uint8_t* out0, uint8_t* out1,
                int32_t blocks) {
  asm volatile(FOLVEX_RGB_CONSTANTS
               FOLVEX_RGB_ALPHA
               FOLVEX_RGB_LOOP_START
               FOLVEX_RGB_TERMS FOLVEX_RGB_ARGB_ROW("l0", "o0") FOLVEX_RGB_ARGB_ROW("l1", "o1")
               FOLVEX_RGB_LOOP_END
               : [l0] "+r"(luma0), [l1] "+r"(luma1), [c] "+r"(chroma), [o0] "+r"(out0), [o1] "+r"(out1),
                 [n] "+r"(blocks)
               : [k] "r"(kChromaFactors)
               : FOLVEX_RGB_CLOBBERS);
}

void rgb565Blocks(const uint8_t* luma0, const uint8_t* luma1, const uint8_t* chroma, uint8_t* out0, uint8_t* out1,
                  int32_t blocks) {
  asm volatile(FOLVEX_RGB_CONSTANTS
               FOLVEX_RGB_LOOP_START
               FOLVEX_RGB_TERMS FOLVEX_RGB_565_ROW("l0", "o0") FOLVEX_RGB_565_ROW("l1", "o1")
               FOLVEX_RGB_LOOP_END
               : [l0] "+r"(luma0), [l1] "+r"(luma1), [c] "+r"(chroma), [o0] "+r"(out0), [o1] "+r"(out1),
                 [n] "+r"(blocks)
               : [k] "r"(kChromaFactors)
               : FOLVEX_RGB_CLOBBERS);
}

// Rows narrower than a block take the scalar steps.
void argbRows(const uint8_t* luma0, const uint8_t* luma1, const uint8_t* chroma, int32_t* out0, int32_t* out1,
              int32_t width) {
  if (width < kRgbBlock) {
    colour::argbRowsPlain(luma0, luma1, chroma, out0, out1, width);
    return;
  }
  uint8_t* top = reinterpret_cast<uint8_t*>(out0);
  uint8_t* bottom = reinterpret_cast<uint8_t*>(out1);
  overlappingBlockRuns<kRgbBlock>(width, [&](int32_t x, int32_t n) FOLVEX_ALWAYS_INLINE {
    argbBlocks(luma0 + x, luma1 + x, chroma + x, top + 4 * x, bottom + 4 * x, n);
  });
}

void rgb565Rows(const uint8_t* luma0, const uint8_t* luma1, const uint8_t* chroma, uint8_t* out0, uint8_t* out1,
                int32_t width) {
  if (width < kRgbBlock) {
    colour::rgb565RowsPlain(luma0, luma1, chroma, out0, out1, width);
    return;
  }
  overlappingBlockRuns<kRgbBlock>(width, [&](int32_t x, int32_t n) FOLVEX_ALWAYS_INLINE {
    rgb565Blocks(luma0 + x, luma1 + x, chroma + x, out0 + 2 * x, out1 + 2 * x, n);
  });
}
#endif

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
      FOLVEX_ARMV7_LOOP_START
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
      "subs" FOLVEX_ARMV7_WIDE "       %[n], %[n], #1          \n"
      "vst4.8       {d16,d18,d20,d22}, [%[o]]! \n"
      "vst4.8       {d17,d19,d21,d23}, [%[o]]! \n"
      "bgt" FOLVEX_ARMV7_WIDE "        1b                      \n"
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

FOLVEX_ALWAYS_INLINE inline HalfConstants halfConstants() {
  const YuvConstants k = yuvConstants();
  return {k.factors, k.flip, k.sixteen, asWritten(vdupq_n_u16(0xC000)), vdupq_n_u16(149), vdupq_n_u8(0xFF)};
}

// 149 L' - 16384 of 8 outputs from their 2 x 2 block sums' floor(sum / 4).
FOLVEX_ALWAYS_INLINE inline int16x8_t halfLumaTerm(uint8x8_t lPrime, const HalfConstants& k) {
  return vreinterpretq_s16_u16(vmulq_u16(vaddw_u8(k.bias, lPrime), k.luma));
}

// y >> 7 of 8 outputs' channels, as signed bytes (blue, green, red), from
// their luma term and their centred V and U bytes.
struct Channels8 {
  int8x8_t b, g, r;
};

// x * 256 in 16-bit lanes (SIMDe's shift-left-long takes shifts below 8 only).
FOLVEX_ALWAYS_INLINE inline int16x8_t inHighByte(uint8x8_t x) {
#if defined(FOLVEX_NEON_EMULATED)
  return vreinterpretq_s16_u16(vshlq_n_u16(vmovl_u8(x), 8));
#else
  return vreinterpretq_s16_u16(vshll_n_u8(x, 8));
#endif
}

FOLVEX_ALWAYS_INLINE inline Channels8 halfChannels(int16x8_t term, uint8x8_t v8, uint8x8_t u8, const HalfConstants& k) {
  // (V - 128) * 256 and (U - 128) * 256 from the flipped bytes.
  const int16x8_t v = inHighByte(v8), u = inHighByte(u8);
  const int16x8_t g = vaddq_s16(vqdmulhq_lane_s16(v, k.factors, 1), vqdmulhq_lane_s16(u, k.factors, 2));
  return {vqshrn_n_s16(vqaddq_s16(vqaddq_s16(term, vqdmulhq_lane_s16(u, k.factors, 3)),
                                  vqrdmulhq_lane_s16(u, k.factors, 3)),
                       7),
          vqshrn_n_s16(vqaddq_s16(term, g), 7), vqshrn_n_s16(vqaddq_s16(term, vqdmulhq_lane_s16(v, k.factors, 0)), 7)};
}

// 16 half-size pixels from their blocks' luma rows and their 16 pairs.
FOLVEX_ALWAYS_INLINE inline void halfSizePixels(const uint8_t* luma0, const uint8_t* luma1, const uint8_t* chroma,
                                                uint8_t* out, const HalfConstants& k) {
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

// Rows narrower than a block take the scalar steps.
void halfSizeRow(const uint8_t* luma0, const uint8_t* luma1, const uint8_t* chroma, int32_t* out,
                 int32_t outWidth) {
  if (outWidth < 16) {
    colour::halfSizeRowPlain(luma0, luma1, chroma, out, outWidth);
    return;
  }
  uint8_t* bytes = reinterpret_cast<uint8_t*>(out);
  overlappingBlockRuns<16>(outWidth, [&](int32_t i, int32_t n) FOLVEX_ALWAYS_INLINE {
    halfSizeBlocks(luma0 + 2 * i, luma1 + 2 * i, chroma + 2 * i, bytes + 4 * i, n);
  });
}

// ---- RGB to NV21 ------------------------------------------------------------

// Two rows of one block width (16 columns; 32 in the arm64 loops) at a
// time: every pixel's luma byte and V and U bytes (see the top of the
// file), each row's shares added column by column, then each 2 x 2 block's
// four by one pairwise add. `blocks` >= 1 blocks.
#if defined(__arm__) && !defined(FOLVEX_NEON_EMULATED)
// armv7: the steps of the intrinsics below, in assembly (from intrinsics
// both compilers copy registers around the accumulating multiplies, start
// accumulators apart and rebuild constants in the loop). One block is 16
// columns of two rows, 63 instructions (73 from RGB565). Registers: d0-d7
// the weights 66, 129, 25, 112, 94, 18, 38, 74; q4 the luma bias 4224, q5
// the chroma bias 32896; q6-q8 a row's 16 blues, greens and reds, which
// become its 16 luma bytes, V bytes and U bytes (q9 takes the alphas, or
// is scratch); q10-q12 the sums of 8 pixels (luma, V, U); q13 and q14 the
// block's V and U shares by column; d30 and d31 the block's 8 V and U
// bytes. No load or store carries an alignment hint.
constexpr int32_t kNv21Block = 16;

// The three sums of 8 pixels (blue, green and red in d registers B, G, R)
// and their bytes, each written over the channel it no longer needs: luma
// over blue, V over green, U over red.
#define FOLVEX_NV21_EIGHT(B, G, R)                              \
  "vmull.u8     q10, " R ", d0        \n" /* 66 R */            \
  "vmull.u8     q11, " R ", d3        \n" /* 112 R */           \
  "vmull.u8     q12, " B ", d3        \n" /* 112 B */           \
  "vmlal.u8     q10, " G ", d1        \n" /* + 129 G */         \
  "vmlsl.u8     q11, " G ", d4        \n" /* - 94 G */          \
  "vmlsl.u8     q12, " G ", d7        \n" /* - 74 G */          \
  "vmlal.u8     q10, " B ", d2        \n" /* + 25 B */          \
  "vmlsl.u8     q11, " B ", d5        \n" /* - 18 B */          \
  "vmlsl.u8     q12, " R ", d6        \n" /* - 38 R */          \
  "vaddhn.i16   " B ", q10, q4        \n" /* luma */            \
  "vaddhn.i16   " G ", q11, q5        \n" /* V's r + 128 */ \
  "vaddhn.i16   " R ", q12, q5        \n" /* U's r + 128 */

// A row's 16 pixels in q6-q8 to its luma bytes, stored, and its V and U
// bytes in q7 and q8.
#define FOLVEX_NV21_ROW(LUMA)                \
  FOLVEX_NV21_EIGHT("d12", "d14", "d16")     \
  FOLVEX_NV21_EIGHT("d13", "d15", "d17")     \
  "vst1.8       {d12, d13}, [%[" LUMA "]]! \n"

// The weights and biases, once per call.
#define FOLVEX_NV21_CONSTANTS   \
  "vmov.i8      d0, #66     \n" \
  "vmov.i8      d1, #129    \n" \
  "vmov.i8      d2, #25     \n" \
  "vmov.i8      d3, #112    \n" \
  "vmov.i8      d4, #94     \n" \
  "vmov.i8      d5, #18     \n" \
  "vmov.i8      d6, #38     \n" \
  "vmov.i8      d7, #74     \n" \
  "vmov.i16     q4, #0x1000 \n" \
  "vorr.i16     q4, #0x80   \n" \
  "vmov.i8      q5, #0x80   \n"

// The block's shares: the top row's shifted, the bottom row's added
// shifted, each block's four summed and its V, U pair stored.
#define FOLVEX_NV21_TOP_SHARES   \
  "vshr.u8      q13, q7, #2  \n" \
  "vshr.u8      q14, q8, #2  \n"
#define FOLVEX_NV21_BLOCK_PAIRS        \
  "vsra.u8      q13, q7, #2        \n" \
  "vsra.u8      q14, q8, #2        \n" \
  "vpadd.u8     d30, d26, d27      \n" \
  "vpadd.u8     d31, d28, d29      \n" \
  "vst2.8       {d30, d31}, [%[c]]! \n"

#define FOLVEX_NV21_CLOBBERS                                                                                 \
  "cc", "memory", "q0", "q1", "q2", "q3", "q4", "q5", "q6", "q7", "q8", "q9", "q10", "q11", "q12", "q13", "q14", \
      "q15"

void argbNv21Blocks(const int32_t* pixels0, const int32_t* pixels1, uint8_t* luma0, uint8_t* luma1,
                    uint8_t* chroma, int32_t blocks) {
  asm volatile(FOLVEX_NV21_CONSTANTS
               FOLVEX_ARMV7_LOOP_START
               "vld4.8       {d12, d14, d16, d18}, [%[p0]]! \n"  // pixels 0-7: B, G, R, A
               "vld4.8       {d13, d15, d17, d19}, [%[p0]]! \n"  // pixels 8-15
               FOLVEX_NV21_ROW("l0") FOLVEX_NV21_TOP_SHARES
               "vld4.8       {d12, d14, d16, d18}, [%[p1]]! \n"
               "vld4.8       {d13, d15, d17, d19}, [%[p1]]! \n"
               FOLVEX_NV21_ROW("l1") FOLVEX_NV21_BLOCK_PAIRS
               FOLVEX_ARMV7_LOOP_END
               : [p0] "+r"(pixels0), [p1] "+r"(pixels1), [l0] "+r"(luma0), [l1] "+r"(luma1), [c] "+r"(chroma),
                 [n] "+r"(blocks)
               :
               : FOLVEX_NV21_CLOBBERS);
}

// RGB565: 16 pixels by one two-way load (q7 their low bytes, q8 their high
// bytes), widened in place as the intrinsics do, with a shift-and-insert
// left for green so the channels land where the loop above has them.
#define FOLVEX_NV21_RGB565_LOAD(P)                                           \
  "vld2.8       {d14, d15, d16, d17}, [%[" P "]]! \n"                        \
  "vshl.u8      q6, q7, #3        \n" /* B4-B0 0 0 0 */                      \
  "vshr.u8      q7, q7, #3        \n" /* 0 0 0 G2 G1 G0 B4 B3 */             \
  "vsli.8       q7, q8, #5        \n" /* G5-G0 B4 B3 */                      \
  "vsri.8       q8, q8, #5        \n" /* red: R4-R0 R4 R3 R2 */              \
  "vsri.8       q6, q6, #5        \n" /* blue: B4-B0 B4 B3 B2 */             \
  "vsri.8       q7, q7, #6        \n" /* green: G5-G0 G5 G4 */

void rgb565Nv21Blocks(const uint8_t* pixels0, const uint8_t* pixels1, uint8_t* luma0, uint8_t* luma1,
                      uint8_t* chroma, int32_t blocks) {
  asm volatile(FOLVEX_NV21_CONSTANTS
               FOLVEX_ARMV7_LOOP_START
               FOLVEX_NV21_RGB565_LOAD("p0") FOLVEX_NV21_ROW("l0") FOLVEX_NV21_TOP_SHARES
               FOLVEX_NV21_RGB565_LOAD("p1") FOLVEX_NV21_ROW("l1") FOLVEX_NV21_BLOCK_PAIRS
               FOLVEX_ARMV7_LOOP_END
               : [p0] "+r"(pixels0), [p1] "+r"(pixels1), [l0] "+r"(luma0), [l1] "+r"(luma1), [c] "+r"(chroma),
                 [n] "+r"(blocks)
               :
               : FOLVEX_NV21_CLOBBERS);
}
#elif defined(__aarch64__) && !defined(FOLVEX_NEON_EMULATED)
// arm64: the same steps, 32 columns of two rows a block, in assembly for
// the reasons given for armv7 (115 instructions a block; 135 from RGB565,
// whose four-way load splits even and odd pixels, so the columns of a 2 x 2
// block sit in two registers and need no pairwise add). Registers: v0-v7
// the weights 66, 129, 25, 112, 94, 18, 38, 74 in every byte; v8 the luma
// bias 4224, v9 the chroma bias 32896; v10-v15 the sums of 16 pixels
// (luma, V, U; the first 8 pixels' then the next 8's); v16-v23 the top
// row's pixels and bytes, v24-v31 the bottom row's.
constexpr int32_t kNv21Block = 32;

// The three sums of 16 pixels (blue, green, red in B, G, R) and their
// bytes in L, V and U, which may be any of B, G, R once all the products
// are taken.
#define FOLVEX_NV21_SIXTEEN(B, G, R, L, V, U)                               \
  "umull        v10.8h, " R ".8b, v0.8b     \n" /* 66 R */                  \
  "umull2       v11.8h, " R ".16b, v0.16b   \n"                             \
  "umull        v12.8h, " R ".8b, v3.8b     \n" /* 112 R */                 \
  "umull2       v13.8h, " R ".16b, v3.16b   \n"                             \
  "umull        v14.8h, " B ".8b, v3.8b     \n" /* 112 B */                 \
  "umull2       v15.8h, " B ".16b, v3.16b   \n"                             \
  "umlal        v10.8h, " G ".8b, v1.8b     \n" /* + 129 G */               \
  "umlal2       v11.8h, " G ".16b, v1.16b   \n"                             \
  "umlsl        v12.8h, " G ".8b, v4.8b     \n" /* - 94 G */                \
  "umlsl2       v13.8h, " G ".16b, v4.16b   \n"                             \
  "umlsl        v14.8h, " G ".8b, v7.8b     \n" /* - 74 G */                \
  "umlsl2       v15.8h, " G ".16b, v7.16b   \n"                             \
  "umlal        v10.8h, " B ".8b, v2.8b     \n" /* + 25 B */                \
  "umlal2       v11.8h, " B ".16b, v2.16b   \n"                             \
  "umlsl        v12.8h, " B ".8b, v5.8b     \n" /* - 18 B */                \
  "umlsl2       v13.8h, " B ".16b, v5.16b   \n"                             \
  "umlsl        v14.8h, " R ".8b, v6.8b     \n" /* - 38 R */                \
  "umlsl2       v15.8h, " R ".16b, v6.16b   \n"                             \
  "addhn        " L ".8b, v10.8h, v8.8h     \n" /* luma */                  \
  "addhn2       " L ".16b, v11.8h, v8.8h    \n"                             \
  "addhn        " V ".8b, v12.8h, v9.8h     \n" /* V's r + 128 */     \
  "addhn2       " V ".16b, v13.8h, v9.8h    \n"                             \
  "addhn        " U ".8b, v14.8h, v9.8h     \n" /* U's r + 128 */     \
  "addhn2       " U ".16b, v15.8h, v9.8h    \n"

#define FOLVEX_NV21_CONSTANTS            \
  "movi         v0.16b, #66          \n" \
  "movi         v1.16b, #129         \n" \
  "movi         v2.16b, #25          \n" \
  "movi         v3.16b, #112         \n" \
  "movi         v4.16b, #94          \n" \
  "movi         v5.16b, #18          \n" \
  "movi         v6.16b, #38          \n" \
  "movi         v7.16b, #74          \n" \
  "movi         v8.8h, #0x10, lsl #8 \n" \
  "orr          v8.8h, #0x80         \n" \
  "movi         v9.16b, #0x80        \n"

#define FOLVEX_NV21_CLOBBERS                                                                                     \
  "cc", "memory", "v0", "v1", "v2", "v3", "v4", "v5", "v6", "v7", "v8", "v9", "v10", "v11", "v12", "v13", "v14",   \
      "v15", "v16", "v17", "v18", "v19", "v20", "v21", "v22", "v23", "v24", "v25", "v26", "v27", "v28", "v29", "v30", \
      "v31"

void argbNv21Blocks(const int32_t* pixels0, const int32_t* pixels1, uint8_t* luma0, uint8_t* luma1,
                    uint8_t* chroma, int32_t blocks) {
  asm volatile(FOLVEX_NV21_CONSTANTS
               "1:                                                \n"
               // Top row: pixels 0-15 in v16-v19 (B, G, R, A), 16-31 in v20-v23.
               "ld4          {v16.16b, v17.16b, v18.16b, v19.16b}, [%[p0]], #64 \n"
               "ld4          {v20.16b, v21.16b, v22.16b, v23.16b}, [%[p0]], #64 \n"
               FOLVEX_NV21_SIXTEEN("v16", "v17", "v18", "v19", "v17", "v18")
               FOLVEX_NV21_SIXTEEN("v20", "v21", "v22", "v20", "v21", "v22")
               "st1          {v19.16b, v20.16b}, [%[l0]], #32    \n"
               // Its shares by column: V in v17, v21, U in v18, v22.
               "ushr         v17.16b, v17.16b, #2               \n"
               "ushr         v21.16b, v21.16b, #2               \n"
               "ushr         v18.16b, v18.16b, #2               \n"
               "ushr         v22.16b, v22.16b, #2               \n"
               // Bottom row likewise in v24-v31, its shares added.
               "ld4          {v24.16b, v25.16b, v26.16b, v27.16b}, [%[p1]], #64 \n"
               "ld4          {v28.16b, v29.16b, v30.16b, v31.16b}, [%[p1]], #64 \n"
               FOLVEX_NV21_SIXTEEN("v24", "v25", "v26", "v27", "v25", "v26")
               FOLVEX_NV21_SIXTEEN("v28", "v29", "v30", "v28", "v29", "v30")
               "st1          {v27.16b, v28.16b}, [%[l1]], #32    \n"
               "usra         v17.16b, v25.16b, #2               \n"
               "usra         v21.16b, v29.16b, #2               \n"
               "usra         v18.16b, v26.16b, #2               \n"
               "usra         v22.16b, v30.16b, #2               \n"
               // Each block's four: 16 V bytes in v23, 16 U bytes in v24.
               "addp         v23.16b, v17.16b, v21.16b          \n"
               "addp         v24.16b, v18.16b, v22.16b          \n"
               "st2          {v23.16b, v24.16b}, [%[c]], #32     \n"
               "subs         %w[n], %w[n], #1                   \n"
               "b.gt         1b                                 \n"
               : [p0] "+r"(pixels0), [p1] "+r"(pixels1), [l0] "+r"(luma0), [l1] "+r"(luma1), [c] "+r"(chroma),
                 [n] "+r"(blocks)
               :
               : FOLVEX_NV21_CLOBBERS);
}

// RGB565: 32 pixels of a row by one four-way load, as low and high bytes of
// the even pixels (L0, H0) and of the odd ones (L1, H1), each half widened
// into blue (in BE or BO), green (over the low bytes) and red (over the
// high bytes).
#define FOLVEX_NV21_RGB565_WIDEN(L, H, B)                     \
  "shl          " B ".16b, " L ".16b, #3   \n" /* B4-B0 0 0 0 */         \
  "ushr         " L ".16b, " L ".16b, #3   \n" /* 0 0 0 G2 G1 G0 B4 B3 */ \
  "sli          " L ".16b, " H ".16b, #5   \n" /* G5-G0 B4 B3 */          \
  "sri          " H ".16b, " H ".16b, #5   \n" /* red: R4-R0 R4 R3 R2 */  \
  "sri          " B ".16b, " B ".16b, #5   \n" /* blue: B4-B0 B4 B3 B2 */ \
  "sri          " L ".16b, " L ".16b, #6   \n" /* green: G5-G0 G5 G4 */

// A row's 32 pixels from P: the low and high bytes of the even pixels
// (LE, HE) and of the odd ones (LO, HO) by one four-way load, widened (blue
// into BE and BO), their luma bytes (in YE and YO) stored to LUMA by one
// interleaving store, their V and U bytes left in LE, HE (even) and LO, HO
// (odd).
#define FOLVEX_NV21_RGB565_ROW(P, LUMA, LE, HE, LO, HO, BE, BO, YE, YO)                        \
  "ld4          {" LE ".16b, " HE ".16b, " LO ".16b, " HO ".16b}, [%[" P "]], #64 \n"            \
  FOLVEX_NV21_RGB565_WIDEN(LE, HE, BE)                                                         \
  FOLVEX_NV21_RGB565_WIDEN(LO, HO, BO)                                                         \
  FOLVEX_NV21_SIXTEEN(BE, LE, HE, YE, LE, HE)                                                  \
  FOLVEX_NV21_SIXTEEN(BO, LO, HO, YO, LO, HO)                                                  \
  "st2          {" YE ".16b, " YO ".16b}, [%[" LUMA "]], #32 \n"

void rgb565Nv21Blocks(const uint8_t* pixels0, const uint8_t* pixels1, uint8_t* luma0, uint8_t* luma1,
                      uint8_t* chroma, int32_t blocks) {
  asm volatile(FOLVEX_NV21_CONSTANTS
               "1:                                                \n"
               // Top row in v16-v23: V bytes in v16 (even) and v18 (odd),
               // U bytes in v17 and v19.
               FOLVEX_NV21_RGB565_ROW("p0", "l0", "v16", "v17", "v18", "v19", "v20", "v21", "v22", "v23")
               // The block shares: V in v16, U in v17, two columns a lane.
               "ushr         v16.16b, v16.16b, #2               \n"
               "usra         v16.16b, v18.16b, #2               \n"
               "ushr         v17.16b, v17.16b, #2               \n"
               "usra         v17.16b, v19.16b, #2               \n"
               // Bottom row likewise in v24-v31, its shares added.
               FOLVEX_NV21_RGB565_ROW("p1", "l1", "v24", "v25", "v26", "v27", "v28", "v29", "v30", "v31")
               "usra         v16.16b, v24.16b, #2               \n"
               "usra         v16.16b, v26.16b, #2               \n"
               "usra         v17.16b, v25.16b, #2               \n"
               "usra         v17.16b, v27.16b, #2               \n"
               "st2          {v16.16b, v17.16b}, [%[c]], #32     \n"
               "subs         %w[n], %w[n], #1                   \n"
               "b.gt         1b                                 \n"
               : [p0] "+r"(pixels0), [p1] "+r"(pixels1), [l0] "+r"(luma0), [l1] "+r"(luma1), [c] "+r"(chroma),
                 [n] "+r"(blocks)
               :
               : FOLVEX_NV21_CLOBBERS);
}
#else
constexpr int32_t kNv21Block = 16;

// The weights and the two biases of the narrowing adds.
struct RgbConstants {
  uint8x8_t w66, w129, w25, w112, w94, w18, w38, w74;
  uint16x8_t lumaBias, chromaBias;
};

FOLVEX_ALWAYS_INLINE inline RgbConstants rgbConstants() {
  return {vdup_n_u8(66),         vdup_n_u8(129),        vdup_n_u8(25), vdup_n_u8(112), vdup_n_u8(94),
          vdup_n_u8(18),         vdup_n_u8(38),         vdup_n_u8(74), vdupq_n_u16(4224),
          vdupq_n_u16(32896)};
}

struct Pixels8 {
  uint8x8_t r, g, b;
};

// Every pixel's three bytes: luma, and 4 V' + 128 and 4 U' + 128.
struct Nv21Bytes8 {
  uint8x8_t luma, v, u;
};

FOLVEX_ALWAYS_INLINE inline Nv21Bytes8 nv21Bytes(const Pixels8& p, const RgbConstants& k) {
  const uint16x8_t l = vmlal_u8(vmlal_u8(vmull_u8(p.r, k.w66), p.g, k.w129), p.b, k.w25);
  const uint16x8_t v = vmlsl_u8(vmlsl_u8(vmull_u8(p.r, k.w112), p.g, k.w94), p.b, k.w18);
  const uint16x8_t u = vmlsl_u8(vmlsl_u8(vmull_u8(p.b, k.w112), p.g, k.w74), p.r, k.w38);
  return {vaddhn_u16(l, k.lumaBias), vaddhn_u16(v, k.chromaBias), vaddhn_u16(u, k.chromaBias)};
}

// 16 pixels of a row: the luma bytes stored, the V and U bytes returned.
struct Shares16 {
  uint8x16_t v, u;
};

FOLVEX_ALWAYS_INLINE inline Shares16 row16(const Pixels8& first, const Pixels8& next, uint8_t* luma,
                                           const RgbConstants& k) {
  const Nv21Bytes8 a = nv21Bytes(first, k), b = nv21Bytes(next, k);
  vst1q_u8(luma, vcombine_u8(a.luma, b.luma));
  return {vcombine_u8(a.v, b.v), vcombine_u8(a.u, b.u)};
}

// The 8 V, U pairs of 16 columns from their two rows' bytes.
FOLVEX_ALWAYS_INLINE inline void storePairs(uint8_t* chroma, const Shares16& top, const Shares16& bottom) {
  const uint8x16_t v = vsraq_n_u8(vshrq_n_u8(top.v, 2), bottom.v, 2);
  const uint8x16_t u = vsraq_n_u8(vshrq_n_u8(top.u, 2), bottom.u, 2);
  uint8x8x2_t pairs;
  pairs.val[0] = vpadd_u8(vget_low_u8(v), vget_high_u8(v));
  pairs.val[1] = vpadd_u8(vget_low_u8(u), vget_high_u8(u));
  vst2_u8(chroma, pairs);
}

FOLVEX_ALWAYS_INLINE inline Pixels8 argbPixels(const int32_t* pixels) {
  const uint8x8x4_t bgra = vld4_u8(reinterpret_cast<const uint8_t*>(pixels));
  return {bgra.val[2], bgra.val[1], bgra.val[0]};
}

void argbNv21Blocks(const int32_t* pixels0, const int32_t* pixels1, uint8_t* luma0, uint8_t* luma1,
                    uint8_t* chroma, int32_t blocks) {
  const RgbConstants k = rgbConstants();
  for (; blocks > 0; --blocks, pixels0 += 16, pixels1 += 16, luma0 += 16, luma1 += 16, chroma += 16) {
    const Shares16 top = row16(argbPixels(pixels0), argbPixels(pixels0 + 8), luma0, k);
    storePairs(chroma, top, row16(argbPixels(pixels1), argbPixels(pixels1 + 8), luma1, k));
  }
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

FOLVEX_ALWAYS_INLINE inline Planes rgb565Planes(const uint8_t* in) {
  const uint8x16x2_t bytes = vld2q_u8(in);  // low bytes, high bytes
  const uint8x16_t low = bytes.val[0], high = bytes.val[1];
  const uint8x16_t g = vsriq_n_u8(vshlq_n_u8(high, 5), low, 3);
  const uint8x16_t b = vshlq_n_u8(low, 3);
  return {vsriq_n_u8(high, high, 5), vsriq_n_u8(g, g, 6), vsriq_n_u8(b, b, 5)};
}

FOLVEX_ALWAYS_INLINE inline Shares16 rgb565Row16(const uint8_t* pixels, uint8_t* luma, const RgbConstants& k) {
  const Planes p = rgb565Planes(pixels);
  return row16({vget_low_u8(p.r), vget_low_u8(p.g), vget_low_u8(p.b)},
               {vget_high_u8(p.r), vget_high_u8(p.g), vget_high_u8(p.b)}, luma, k);
}

void rgb565Nv21Blocks(const uint8_t* pixels0, const uint8_t* pixels1, uint8_t* luma0, uint8_t* luma1,
                      uint8_t* chroma, int32_t blocks) {
  const RgbConstants k = rgbConstants();
  for (; blocks > 0; --blocks, pixels0 += 32, pixels1 += 32, luma0 += 16, luma1 += 16, chroma += 16) {
    const Shares16 top = rgb565Row16(pixels0, luma0, k);
    storePairs(chroma, top, rgb565Row16(pixels1, luma1, k));
  }
}
#endif

// Rows narrower than a block take the scalar steps.
void argbToNv21Rows(const int32_t* pixels0, const int32_t* pixels1, uint8_t* luma0, uint8_t* luma1,
                    uint8_t* chroma, int32_t width) {
  if (width < kNv21Block) {
    colour::argbToNv21RowsPlain(pixels0, pixels1, luma0, luma1, chroma, width);
    return;
  }
  overlappingBlockRuns<kNv21Block>(width, [&](int32_t x, int32_t n) FOLVEX_ALWAYS_INLINE {
    argbNv21Blocks(pixels0 + x, pixels1 + x, luma0 + x, luma1 + x, chroma + x, n);
  });
}

void rgb565ToNv21Rows(const uint8_t* pixels0, const uint8_t* pixels1, uint8_t* luma0, uint8_t* luma1,
                      uint8_t* chroma, int32_t width) {
  if (width < kNv21Block) {
    colour::rgb565ToNv21RowsPlain(pixels0, pixels1, luma0, luma1, chroma, width);
    return;
  }
  overlappingBlockRuns<kNv21Block>(width, [&](int32_t x, int32_t n) FOLVEX_ALWAYS_INLINE {
    rgb565Nv21Blocks(pixels0 + 2 * x, pixels1 + 2 * x, luma0 + x, luma1 + x, chroma + x, n);
  });
}

}  // namespace

const ColourKernels& neonColourKernels() {
  static constexpr ColourKernels kKernels = {argbRows,         rgb565Rows,
                                             halfSizeRow,      argbToNv21Rows,
                                             rgb565ToNv21Rows, colour::rgbaToNv21RowsByWords<argbToNv21Rows>};
#if defined(__wasm_simd128__)
  // In WebAssembly only the RGB565 to NV21 rows measure faster than the
  // plain ones; the ARGB8888 and RGBA to NV21 rows are WebAssembly's own.
  static constexpr ColourKernels kWasm = {colour::argbRowsPlain, colour::rgb565RowsPlain, colour::halfSizeRowPlain,
                                          wasmArgbToNv21Rows,    rgb565ToNv21Rows,        wasmRgbaToNv21Rows};
  static_cast<void>(kKernels);  // built as on ARM, not used here
  return kWasm;
#else
  return kKernels;
#endif
}

}  // namespace folvex
