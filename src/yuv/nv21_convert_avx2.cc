// AVX2 kernels of the colour conversions (x86_64; this file alone is built
// with -mavx2 and runs only where the processor reports AVX2).
//
// Memory contract (nv21_convert_kernels.h): each kernel converts a row in
// blocks of 32 pixels (16 output pixels at half size) along colour::overRow,
// the last block overlapping the one before where the width is not a
// multiple of the block; rows narrower than one block take the scalar
// steps. No access leaves the row's columns.
//
// Exactness. NV21 to RGB: with L' = max(L - 16, 0) and a channel's chroma
// term c (1634 v, -833 v - 400 u or 2066 u), the plain code gives
// clamp((1192 L' + c) >> 10, 0, 255) (clamping the 18-bit value first gives
// the same). As 1192 = 8 * 149, that is clamp((149 L' + (c >> 3)) >> 7),
// and 149 L' <= 35611. The kernels hold 149 L' - 4096 and (c >> 3) + 4096
// in 16-bit lanes (both fit: |c >> 3| <= 26144 for red, 19728 for green)
// and add them with signed saturation: the sum is exact unless it passes
// 32767, where the channel is 255 either way; the arithmetic shift and the
// unsigned saturating pack do the clamp. Blue's c >> 3 spans more than 16
// bits, so it comes as two halves, (c >> 4) + 2048 and ((c + 8) >> 4) +
// 2048, added one after the other (they have the same sign, so a first
// sum that saturates is one the second cannot bring back). RGB to NV21:
// every sum of the plain code fits 16 bits (luma's unsigned), so the kernels
// run those very sums with the same shifts.
#include <immintrin.h>

#include <cstddef>

#include "yuv/nv21_convert_kernels.h"
#include "yuv/nv21_convert_steps.h"

namespace folvex {
namespace {

// The helpers must melt into their loops: called, they pass vectors through
// memory.
#define FOLVEX_INLINE inline __attribute__((always_inline))

FOLVEX_INLINE __m256i load(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
FOLVEX_INLINE void store(void* p, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }

// Per-pixel 16-bit chroma terms: red's and green's (c >> 3) + 4096, blue's
// two halves.
struct ChromaTerms {
  __m256i r, g, b1, b2;
};

FOLVEX_INLINE __m256i words(int value) { return _mm256_set1_epi16(static_cast<short>(static_cast<uint16_t>(value))); }

// The terms of 16 (V, U) pairs, one pair per 16-bit lane as loaded (V + 256 U,
// little-endian). The high halves of products of V * 256 and U * 256 with
// constants are the floors the plain code takes: unsigned for red and blue
// (floor(1634 (V - 128) / 8) = floor(204.25 V) - 26144, 204.25 * 256 = 52288,
// and floor(2066 (U - 128) / 16) = floor(129.125 U) - 16528, 129.125 * 256 =
// 33056), signed for green's two parts with the bytes centred
// (floor(-833 v / 8) = floor(256 v * -26656 / 65536), -50 u = 256 u * -12800
// / 65536). Blue's rounded half, floor((2066 u + 8) / 16) = floor(129.125 U
// + 0.5) - 16528, comes from U * 256 + 1, which adds 0.504 instead of 0.5:
// the same floor, as 129.125 U is a multiple of 1/8.
FOLVEX_INLINE ChromaTerms pairTerms(__m256i pairs) {
  const __m256i v = _mm256_slli_epi16(pairs, 8);
  const __m256i u = _mm256_and_si256(pairs, words(0xFF00));
  const __m256i vCentred = _mm256_xor_si256(v, words(0x8000)), uCentred = _mm256_xor_si256(u, words(0x8000));
  const __m256i g = _mm256_add_epi16(_mm256_mulhi_epi16(vCentred, words(-26656)), _mm256_mulhi_epi16(uCentred, words(-12800)));
  return {_mm256_add_epi16(_mm256_mulhi_epu16(v, words(52288)), words(4096 - 26144)), _mm256_add_epi16(g, words(4096)),
          _mm256_add_epi16(_mm256_mulhi_epu16(u, words(33056)), words(2048 - 16528)),
          _mm256_add_epi16(_mm256_mulhi_epu16(_mm256_or_si256(u, words(1)), words(33056)), words(2048 - 16528))};
}

// Each pair's terms for both of its pixels: the low or high four pairs of
// each 128-bit half, every term twice.
FOLVEX_INLINE ChromaTerms pixelTermsLow(const ChromaTerms& t) {
  return {_mm256_unpacklo_epi16(t.r, t.r), _mm256_unpacklo_epi16(t.g, t.g), _mm256_unpacklo_epi16(t.b1, t.b1),
          _mm256_unpacklo_epi16(t.b2, t.b2)};
}
FOLVEX_INLINE ChromaTerms pixelTermsHigh(const ChromaTerms& t) {
  return {_mm256_unpackhi_epi16(t.r, t.r), _mm256_unpackhi_epi16(t.g, t.g), _mm256_unpackhi_epi16(t.b1, t.b1),
          _mm256_unpackhi_epi16(t.b2, t.b2)};
}

struct Rgb16 {
  __m256i r, g, b;  // signed, before the clamp to 0..255
};

// The colour step for 16 pixels of 149 L' - 4096 in 16-bit lanes.
FOLVEX_INLINE Rgb16 colourStep(__m256i lumaTerm, const ChromaTerms& t) {
  return {_mm256_srai_epi16(_mm256_adds_epi16(lumaTerm, t.r), 7), _mm256_srai_epi16(_mm256_adds_epi16(lumaTerm, t.g), 7),
          _mm256_srai_epi16(_mm256_adds_epi16(_mm256_adds_epi16(lumaTerm, t.b1), t.b2), 7)};
}

// 149 L' - 4096 from the L' bytes of the unpacks' low or high halves: each
// byte widened with a high byte of 48 and multiplied by 149 modulo 65536,
// which adds 149 * 48 * 256 = 61440 = -4096.
FOLVEX_INLINE __m256i lumaTermLow(__m256i l) {
  return _mm256_mullo_epi16(_mm256_unpacklo_epi8(l, _mm256_set1_epi8(48)), _mm256_set1_epi16(149));
}
FOLVEX_INLINE __m256i lumaTermHigh(__m256i l) {
  return _mm256_mullo_epi16(_mm256_unpackhi_epi8(l, _mm256_set1_epi8(48)), _mm256_set1_epi16(149));
}

// How a kernel loads 32 bytes of luma or chroma, so that its unpacks and
// packs end with pixels in the order its stores need, without permutes:
// kGroups puts the 4-byte groups (4 pixels of luma, 2 pairs of chroma) as
// 0, 2, 4, 6 | 1, 3, 5, 7 and kHalves the 8-byte halves as 0, 2 | 1, 3.
enum class Order { kGroups, kHalves };

template <Order kOrder>
FOLVEX_INLINE __m256i loadBlock(const uint8_t* p) {
  if (kOrder == Order::kHalves) return _mm256_permute4x64_epi64(load(p), 0xD8);
  return _mm256_permutevar8x32_epi32(load(p), _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7));
}

// The chroma terms of 32 pixels, for the unpacks' low and high halves.
struct BlockTerms {
  ChromaTerms low, high;
};

template <Order kOrder>
FOLVEX_INLINE BlockTerms blockTerms(const uint8_t* chroma) {
  const ChromaTerms t = pairTerms(loadBlock<kOrder>(chroma));
  return {pixelTermsLow(t), pixelTermsHigh(t)};
}

// 32 pixels of one row in 16-bit lanes, as the unpacks leave them: in
// group order [0-3, 8-11 | 4-7, 12-15] and [16-19, 24-27 | 20-23, 28-31],
// in half order [0-7 | 8-15] and [16-23 | 24-31].
struct RowBlock {
  Rgb16 low, high;
};

template <Order kOrder>
FOLVEX_INLINE RowBlock rowBlock(const uint8_t* luma, const BlockTerms& t) {
  const __m256i l = _mm256_subs_epu8(loadBlock<kOrder>(luma), _mm256_set1_epi8(16));
  return {colourStep(lumaTermLow(l), t.low), colourStep(lumaTermHigh(l), t.high)};
}

// B, G, R bytes of 32 pixels in group order (4-pixel groups 0, 2, 4, 6 |
// 1, 3, 5, 7) to 32 ARGB ints.
FOLVEX_INLINE void storeArgb(int32_t* out, __m256i b, __m256i g, __m256i r) {
  const __m256i a = _mm256_set1_epi8(static_cast<char>(0xFF));
  const __m256i bgLow = _mm256_unpacklo_epi8(b, g), bgHigh = _mm256_unpackhi_epi8(b, g);
  const __m256i raLow = _mm256_unpacklo_epi8(r, a), raHigh = _mm256_unpackhi_epi8(r, a);
  store(out, _mm256_unpacklo_epi16(bgLow, raLow));        // groups 0 | 1
  store(out + 8, _mm256_unpackhi_epi16(bgLow, raLow));    // 2 | 3
  store(out + 16, _mm256_unpacklo_epi16(bgHigh, raHigh));  // 4 | 5
  store(out + 24, _mm256_unpackhi_epi16(bgHigh, raHigh));  // 6 | 7
}

FOLVEX_INLINE void storeArgbRow(int32_t* out, const RowBlock& p) {
  storeArgb(out, _mm256_packus_epi16(p.low.b, p.high.b), _mm256_packus_epi16(p.low.g, p.high.g),
            _mm256_packus_epi16(p.low.r, p.high.r));
}

void argbRows(const uint8_t* luma, const uint8_t* chroma, int32_t* out, int32_t width) {
  if (width < 32) {
    colour::argbColumns(luma, chroma, out, 0, width);
    colour::argbColumns(luma + width, chroma, out + width, 0, width);
    return;
  }
  colour::overRow<32>(width, [&](int32_t x) __attribute__((always_inline)) {
    const BlockTerms t = blockTerms<Order::kGroups>(chroma + x);
    storeArgbRow(out + x, rowBlock<Order::kGroups>(luma + x, t));
    storeArgbRow(out + width + x, rowBlock<Order::kGroups>(luma + width + x, t));
  });
}

// 32 pixels' RGB565 values from their channels in half order: the packs
// clamp and leave bytes [0-7, 16-23 | 8-15, 24-31]; each value's high byte
// is R & 0xF8 | G >> 5, its low byte (G << 3) & 0xE0 | B >> 3 (16-bit shifts
// with masks, as there are no byte shifts).
FOLVEX_INLINE __m256i byteMask(int m) { return _mm256_set1_epi8(static_cast<char>(m)); }

FOLVEX_INLINE void storeRgb565Row(uint8_t* out, const RowBlock& p) {
  const __m256i r = _mm256_packus_epi16(p.low.r, p.high.r);
  const __m256i g = _mm256_packus_epi16(p.low.g, p.high.g);
  const __m256i b = _mm256_packus_epi16(p.low.b, p.high.b);
  const __m256i high = _mm256_or_si256(_mm256_and_si256(r, byteMask(0xF8)), _mm256_and_si256(_mm256_srli_epi16(g, 5), byteMask(0x07)));
  const __m256i low = _mm256_or_si256(_mm256_and_si256(_mm256_slli_epi16(g, 3), byteMask(0xE0)),
                                      _mm256_and_si256(_mm256_srli_epi16(b, 3), byteMask(0x1F)));
  store(out, _mm256_unpacklo_epi8(low, high));       // pixels 0-7 | 8-15
  store(out + 32, _mm256_unpackhi_epi8(low, high));  // 16-23 | 24-31
}

void rgb565Rows(const uint8_t* luma, const uint8_t* chroma, uint8_t* out, int32_t width) {
  uint8_t* bottom = out + 2 * static_cast<ptrdiff_t>(width);
  if (width < 32) {
    colour::rgb565Columns(luma, chroma, out, 0, width);
    colour::rgb565Columns(luma + width, chroma, bottom, 0, width);
    return;
  }
  colour::overRow<32>(width, [&](int32_t x) __attribute__((always_inline)) {
    const BlockTerms t = blockTerms<Order::kHalves>(chroma + x);
    storeRgb565Row(out + 2 * x, rowBlock<Order::kHalves>(luma + x, t));
    storeRgb565Row(bottom + 2 * x, rowBlock<Order::kHalves>(luma + width + x, t));
  });
}

void halfSizeRow(const uint8_t* luma0, const uint8_t* luma1, const uint8_t* chroma, int32_t* out,
                 int32_t outWidth) {
  if (outWidth < 16) {
    colour::halfSizeColumns(luma0, luma1, chroma, out, 0, outWidth);
    return;
  }
  const __m256i ones = _mm256_set1_epi8(1);
  colour::overRow<16>(outWidth, [&](int32_t k) __attribute__((always_inline)) {
    // Block sums of 16 outputs, in order, then their truncated means less 16.
    const __m256i sum = _mm256_add_epi16(_mm256_maddubs_epi16(load(luma0 + 2 * k), ones),
                                         _mm256_maddubs_epi16(load(luma1 + 2 * k), ones));
    const __m256i l = _mm256_subs_epu16(_mm256_srli_epi16(sum, 2), _mm256_set1_epi16(16));
    const ChromaTerms t = pairTerms(load(chroma + 2 * k));
    const Rgb16 p = colourStep(_mm256_sub_epi16(_mm256_mullo_epi16(l, _mm256_set1_epi16(149)), _mm256_set1_epi16(4096)), t);
    // Bytes B0-7 G0-7 | B8-15 G8-15 and R, A likewise, interleaved per pixel.
    const __m256i spread = _mm256_setr_epi8(0, 8, 1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15,  //
                                            0, 8, 1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15);
    const __m256i bg = _mm256_shuffle_epi8(_mm256_packus_epi16(p.b, p.g), spread);
    const __m256i ra = _mm256_shuffle_epi8(_mm256_packus_epi16(p.r, _mm256_set1_epi16(255)), spread);
    const __m256i low = _mm256_unpacklo_epi16(bg, ra), high = _mm256_unpackhi_epi16(bg, ra);
    store(out + k, _mm256_permute2x128_si256(low, high, 0x20));
    store(out + k + 8, _mm256_permute2x128_si256(low, high, 0x31));
  });
}

// ---- RGB to NV21 ------------------------------------------------------------

// Puts the results of the packs below back in pixel order. ARGB pixels
// loaded in order leave their 4-pixel groups as 0, 2, 4, 6 | 1, 3, 5, 7;
// widened RGB565 pixels (kHalvesPaired) leave 8-byte halves as 0, 2 | 1, 3.
template <bool kHalvesPaired>
FOLVEX_INLINE __m256i inPixelOrder(__m256i v) {
  if (kHalvesPaired) return _mm256_permute4x64_epi64(v, 0xD8);
  return _mm256_permutevar8x32_epi32(v, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
}

// Each pixel's bytes B, G, R, A (as loaded) rearranged to R, G, B, G: its
// two byte pairs then hold every channel with green in both, which the luma
// weights split so that no pair needs a weight above 127.
FOLVEX_INLINE __m256i rearranged(__m256i p) {
  const __m256i order = _mm256_setr_epi8(2, 1, 0, 1, 6, 5, 4, 5, 10, 9, 8, 9, 14, 13, 12, 13,  //
                                         2, 1, 0, 1, 6, 5, 4, 5, 10, 9, 8, 9, 14, 13, 12, 13);
  return _mm256_shuffle_epi8(p, order);
}

// 32 pixels of one row in four registers of 8 (pixels as loaded, their
// rearranged bytes, or their shares). Named registers rather than an array:
// an array of vectors indexed in a loop stays in memory unless the compiler
// unrolls the loop, which -O2 does not.
struct Row32 {
  __m256i a, b, c, d;
};

FOLVEX_INLINE Row32 rearranged(const Row32& p) { return {rearranged(p.a), rearranged(p.b), rearranged(p.c), rearranged(p.d)}; }

// 16 pixels' luma sums from two rearranged registers: 66 R + 62 G and
// 25 B + 67 G (at most 32640 and 23460, no pair saturates), the two added by
// a multiply-add with ones and packed with unsigned saturation (the sum is
// at most 56100), then the rounding 128 and the offset 16 (as 16 * 256)
// before the shift.
FOLVEX_INLINE __m256i lumaWords(__m256i q0, __m256i q1) {
  const __m256i k = _mm256_set1_epi32(67 << 24 | 25 << 16 | 62 << 8 | 66);
  const __m256i ones = _mm256_set1_epi16(1);
  const __m256i sums = _mm256_packus_epi32(_mm256_madd_epi16(_mm256_maddubs_epi16(q0, k), ones),
                                           _mm256_madd_epi16(_mm256_maddubs_epi16(q1, k), ones));
  return _mm256_srli_epi16(_mm256_add_epi16(sums, _mm256_set1_epi16(128 + 16 * 256)), 8);
}

// Luma bytes of 32 pixels from their rearranged registers.
template <bool kHalvesPaired>
FOLVEX_INLINE __m256i argbLuma(const Row32& q) {
  return inPixelOrder<kHalvesPaired>(_mm256_packus_epi16(lumaWords(q.a, q.b), lumaWords(q.c, q.d)));
}

// Each pixel's two floored chroma shares plus 32, as the 16-bit halves
// (V low, U high) of its 32-bit lane, for one register of 8 pixels and its
// rearranged copy. One multiply-add of the pixel as loaded gives V's B, G
// terms and U's R term, one of the rearranged pixel V's R term and U's B, G
// terms, so a plain add completes both sums (|sum| <= 28560, no pair
// saturates) with no horizontal step. Adding 128 + 32 * 1024 makes every
// sum 4336..61456, so the logical shift gives floor((sum + 128) / 1024) + 32.
FOLVEX_INLINE __m256i pixelShares(__m256i p, __m256i q) {
  const __m256i kLoaded = _mm256_set1_epi32((-38 & 0xFF) << 16 | (-94 & 0xFF) << 8 | (-18 & 0xFF));
  const __m256i kRearranged = _mm256_set1_epi32((-74 & 0xFF) << 24 | 112 << 16 | 112);
  const __m256i sums = _mm256_add_epi16(_mm256_maddubs_epi16(p, kLoaded), _mm256_maddubs_epi16(q, kRearranged));
  return _mm256_srli_epi16(_mm256_add_epi16(sums, _mm256_set1_epi16(static_cast<short>(128 + 32 * 1024))), 10);
}

// One row's pixels' shares as bytes, [V, U] per pixel: pixels a and b, then
// c and d (in the order the packs leave them).
struct RowShares {
  __m256i ab, cd;
};

// One row's luma bytes, stored, and its pixels' shares, packed to bytes at
// once so that few registers stay live across the second row.
template <bool kHalvesPaired>
FOLVEX_INLINE RowShares rowLumaAndShares(const Row32& p, uint8_t* luma) {
  const Row32 q = rearranged(p);
  store(luma, argbLuma<kHalvesPaired>(q));
  return {_mm256_packus_epi16(pixelShares(p.a, q.a), pixelShares(p.b, q.b)),
          _mm256_packus_epi16(pixelShares(p.c, q.c), pixelShares(p.d, q.d))};
}

// The 16 chroma pairs of two rows from their shares: each block's four
// shares summed. Shares are 4..60, so a pixel's two rows' sums fit a byte
// and a block's V and U sums (<= 240) share a 16-bit word without a carry
// between them: the top and bottom bytes added, the two [V, U] words of a
// block's pixels added by a multiply-add with ones (both V, U bytes at
// once), and the sums packed back to [V, U] byte pairs.
template <bool kHalvesPaired>
FOLVEX_INLINE __m256i blockChroma(const RowShares& top, const RowShares& bottom) {
  const __m256i ones = _mm256_set1_epi16(1);
  return inPixelOrder<kHalvesPaired>(
      _mm256_packus_epi32(_mm256_madd_epi16(_mm256_add_epi8(top.ab, bottom.ab), ones),
                          _mm256_madd_epi16(_mm256_add_epi8(top.cd, bottom.cd), ones)));
}

FOLVEX_INLINE Row32 argbPixels(const int32_t* pixels) {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(pixels);
  return {load(p), load(p + 32), load(p + 64), load(p + 96)};
}

void argbToNv21Rows(const int32_t* pixels, uint8_t* luma, uint8_t* chroma, int32_t width) {
  if (width < 32) {
    colour::nv21Columns(colour::ArgbPixels{pixels}, colour::ArgbPixels{pixels + width}, luma, luma + width, chroma,
                        0, width);
    return;
  }
  colour::overRow<32>(width, [&](int32_t x) __attribute__((always_inline)) {
    const RowShares top = rowLumaAndShares<false>(argbPixels(pixels + x), luma + x);
    const RowShares bottom = rowLumaAndShares<false>(argbPixels(pixels + width + x), luma + width + x);
    store(chroma + x, blockChroma<false>(top, bottom));
  });
}

// 16 RGB565 pixels widened to ARGB ints with alpha 0 (ignored downstream),
// in the order [0-3 | 8-11] and [4-7 | 12-15].
FOLVEX_INLINE void widenRgb565(const uint8_t* in, __m256i& low, __m256i& high) {
  const __m256i v = load(in);
  // Each field masked in place, times a constant, high half: red and blue
  // at bits 11-15 give f * 2048 * 264 / 65536 = 8.25 f = f << 3 | f >> 2,
  // green at bits 5-10 gives f * 32 * 8320 / 65536 = f << 2 | f >> 4.
  const __m256i r = _mm256_mulhi_epu16(_mm256_and_si256(v, _mm256_set1_epi16(static_cast<short>(0xF800))),
                                       _mm256_set1_epi16(264));
  const __m256i b = _mm256_mulhi_epu16(_mm256_slli_epi16(v, 11), _mm256_set1_epi16(264));
  const __m256i g = _mm256_mulhi_epu16(_mm256_and_si256(v, _mm256_set1_epi16(0x07E0)), _mm256_set1_epi16(8320));
  const __m256i bg = _mm256_or_si256(b, _mm256_slli_epi16(g, 8));
  low = _mm256_unpacklo_epi16(bg, r);
  high = _mm256_unpackhi_epi16(bg, r);
}

// 32 RGB565 pixels in the order [0-3 | 8-11], [4-7 | 12-15], then the same
// from 16.
FOLVEX_INLINE Row32 rgb565Pixels(const uint8_t* in) {
  Row32 p;
  widenRgb565(in, p.a, p.b);
  widenRgb565(in + 32, p.c, p.d);
  return p;
}

void rgb565ToNv21Rows(const uint8_t* pixels, uint8_t* luma, uint8_t* chroma, int32_t width) {
  const uint8_t* below = pixels + 2 * static_cast<ptrdiff_t>(width);
  if (width < 32) {
    colour::nv21Columns(colour::Rgb565Pixels{pixels}, colour::Rgb565Pixels{below}, luma, luma + width, chroma, 0,
                        width);
    return;
  }
  colour::overRow<32>(width, [&](int32_t x) __attribute__((always_inline)) {
    const RowShares top = rowLumaAndShares<true>(rgb565Pixels(pixels + 2 * x), luma + x);
    const RowShares bottom = rowLumaAndShares<true>(rgb565Pixels(below + 2 * x), luma + width + x);
    store(chroma + x, blockChroma<true>(top, bottom));
  });
}

}  // namespace

const ColourKernels& avx2ColourKernels() {
  static constexpr ColourKernels kKernels = {"avx2", argbRows, rgb565Rows, halfSizeRow, argbToNv21Rows,
                                             rgb565ToNv21Rows};
  return kKernels;
}

}  // namespace folvex
