// AVX2 kernels of the colour conversions (x86_64; this file alone is built
// with -mavx2 and runs only where the processor reports AVX2).
//
// Memory contract (nv21_convert_kernels.h): each kernel converts a row in
// blocks of 32 pixels (16 output pixels at half size), the last block
// overlapping the one before where the width is not a multiple of the block
// (support/overlapping_blocks.h); rows narrower than one block take the scalar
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

#include "support/always_inline.h"
#include "support/overlapping_blocks.h"
#include "yuv/nv21_convert_kernels.h"
#include "yuv/nv21_convert_steps.h"

namespace folvex {
namespace {

// The helpers are forced inline: called, they pass vectors through memory.

FOLVEX_ALWAYS_INLINE inline __m256i load(const uint8_t* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
FOLVEX_ALWAYS_INLINE inline void store(void* p, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }

// Per-pixel 16-bit chroma terms: red's and green's (c >> 3) + 4096, blue's
// two halves.
struct ChromaTerms {
  __m256i r, g, b1, b2;
};

FOLVEX_ALWAYS_INLINE inline __m256i words(int value) {
  return _mm256_set1_epi16(static_cast<short>(static_cast<uint16_t>(value)));
}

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
FOLVEX_ALWAYS_INLINE inline ChromaTerms pairTerms(__m256i pairs) {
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
FOLVEX_ALWAYS_INLINE inline ChromaTerms pixelTermsLow(const ChromaTerms& t) {
  return {_mm256_unpacklo_epi16(t.r, t.r), _mm256_unpacklo_epi16(t.g, t.g), _mm256_unpacklo_epi16(t.b1, t.b1),
          _mm256_unpacklo_epi16(t.b2, t.b2)};
}
FOLVEX_ALWAYS_INLINE inline ChromaTerms pixelTermsHigh(const ChromaTerms& t) {
  return {_mm256_unpackhi_epi16(t.r, t.r), _mm256_unpackhi_epi16(t.g, t.g), _mm256_unpackhi_epi16(t.b1, t.b1),
          _mm256_unpackhi_epi16(t.b2, t.b2)};
}

struct Rgb16 {
  __m256i r, g, b;  // signed, before the clamp to 0..255
};

// The colour step for 16 pixels of 149 L' - 4096 in 16-bit lanes.
FOLVEX_ALWAYS_INLINE inline Rgb16 colourStep(__m256i lumaTerm, const ChromaTerms& t) {
  return {_mm256_srai_epi16(_mm256_adds_epi16(lumaTerm, t.r), 7), _mm256_srai_epi16(_mm256_adds_epi16(lumaTerm, t.g), 7),
          _mm256_srai_epi16(_mm256_adds_epi16(_mm256_adds_epi16(lumaTerm, t.b1), t.b2), 7)};
}

// 149 L' - 4096 from the L' bytes of the unpacks' low or high halves: each
// byte widened with a high byte of 48 and multiplied by 149 modulo 65536,
// which adds 149 * 48 * 256 = 61440 = -4096.
FOLVEX_ALWAYS_INLINE inline __m256i lumaTermLow(__m256i l) {
  return _mm256_mullo_epi16(_mm256_unpacklo_epi8(l, _mm256_set1_epi8(48)), _mm256_set1_epi16(149));
}
FOLVEX_ALWAYS_INLINE inline __m256i lumaTermHigh(__m256i l) {
  return _mm256_mullo_epi16(_mm256_unpackhi_epi8(l, _mm256_set1_epi8(48)), _mm256_set1_epi16(149));
}

// How a kernel loads 32 bytes of luma or chroma, so that its unpacks and
// packs end with pixels in the order its stores need, without permutes:
// kGroups puts the 4-byte groups (4 pixels of luma, 2 pairs of chroma) as
// 0, 2, 4, 6 | 1, 3, 5, 7 and kHalves the 8-byte halves as 0, 2 | 1, 3.
enum class Order { kGroups, kHalves };

template <Order kOrder>
FOLVEX_ALWAYS_INLINE inline __m256i loadBlock(const uint8_t* p) {
  if (kOrder == Order::kHalves) return _mm256_permute4x64_epi64(load(p), 0xD8);
  return _mm256_permutevar8x32_epi32(load(p), _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7));
}

// The chroma terms of 32 pixels, for the unpacks' low and high halves.
struct BlockTerms {
  ChromaTerms low, high;
};

template <Order kOrder>
FOLVEX_ALWAYS_INLINE inline BlockTerms blockTerms(const uint8_t* chroma) {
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
FOLVEX_ALWAYS_INLINE inline RowBlock rowBlock(const uint8_t* luma, const BlockTerms& t) {
  const __m256i l = _mm256_subs_epu8(loadBlock<kOrder>(luma), _mm256_set1_epi8(16));
  return {colourStep(lumaTermLow(l), t.low), colourStep(lumaTermHigh(l), t.high)};
}

// B, G, R bytes of 32 pixels in group order (4-pixel groups 0, 2, 4, 6 |
// 1, 3, 5, 7) to 32 ARGB ints.
FOLVEX_ALWAYS_INLINE inline void storeArgb(int32_t* out, __m256i b, __m256i g, __m256i r) {
  const __m256i a = _mm256_set1_epi8(static_cast<char>(0xFF));
  const __m256i bgLow = _mm256_unpacklo_epi8(b, g), bgHigh = _mm256_unpackhi_epi8(b, g);
  const __m256i raLow = _mm256_unpacklo_epi8(r, a), raHigh = _mm256_unpackhi_epi8(r, a);
  store(out, _mm256_unpacklo_epi16(bgLow, raLow));        // groups 0 | 1
  store(out + 8, _mm256_unpackhi_epi16(bgLow, raLow));    // 2 | 3
  store(out + 16, _mm256_unpacklo_epi16(bgHigh, raHigh));  // 4 | 5
  store(out + 24, _mm256_unpackhi_epi16(bgHigh, raHigh));  // 6 | 7
}

FOLVEX_ALWAYS_INLINE inline void storeArgbRow(int32_t* out, const RowBlock& p) {
  storeArgb(out, _mm256_packus_epi16(p.low.b, p.high.b), _mm256_packus_epi16(p.low.g, p.high.g),
            _mm256_packus_epi16(p.low.r, p.high.r));
}

void argbRows(const uint8_t* luma0, const uint8_t* luma1, const uint8_t* chroma, int32_t* out0, int32_t* out1,
              int32_t width) {
  if (width < 32) {
    colour::argbRowsPlain(luma0, luma1, chroma, out0, out1, width);
    return;
  }
  overlappingBlocks<32>(width, [&](int32_t x) FOLVEX_ALWAYS_INLINE {
    const BlockTerms t = blockTerms<Order::kGroups>(chroma + x);
    storeArgbRow(out0 + x, rowBlock<Order::kGroups>(luma0 + x, t));
    storeArgbRow(out1 + x, rowBlock<Order::kGroups>(luma1 + x, t));
  });
}

// 32 pixels' RGB565 values from their channels in half order: the packs
// clamp and leave bytes [0-7, 16-23 | 8-15, 24-31]; each value's high byte
// is R & 0xF8 | G >> 5, its low byte (G << 3) & 0xE0 | B >> 3 (16-bit shifts
// with masks, as there are no byte shifts).
FOLVEX_ALWAYS_INLINE inline __m256i byteMask(int m) { return _mm256_set1_epi8(static_cast<char>(m)); }

FOLVEX_ALWAYS_INLINE inline void storeRgb565Row(uint8_t* out, const RowBlock& p) {
  const __m256i r = _mm256_packus_epi16(p.low.r, p.high.r);
  const __m256i g = _mm256_packus_epi16(p.low.g, p.high.g);
  const __m256i b = _mm256_packus_epi16(p.low.b, p.high.b);
  const __m256i high = _mm256_or_si256(_mm256_and_si256(r, byteMask(0xF8)), _mm256_and_si256(_mm256_srli_epi16(g, 5), byteMask(0x07)));
  const __m256i low = _mm256_or_si256(_mm256_and_si256(_mm256_slli_epi16(g, 3), byteMask(0xE0)),
                                      _mm256_and_si256(_mm256_srli_epi16(b, 3), byteMask(0x1F)));
  store(out, _mm256_unpacklo_epi8(low, high));       // pixels 0-7 | 8-15
  store(out + 32, _mm256_unpackhi_epi8(low, high));  // 16-23 | 24-31
}

void rgb565Rows(const uint8_t* luma0, const uint8_t* luma1, const uint8_t* chroma, uint8_t* out0, uint8_t* out1,
                int32_t width) {
  if (width < 32) {
    colour::rgb565RowsPlain(luma0, luma1, chroma, out0, out1, width);
    return;
  }
  overlappingBlocks<32>(width, [&](int32_t x) FOLVEX_ALWAYS_INLINE {
    const BlockTerms t = blockTerms<Order::kHalves>(chroma + x);
    storeRgb565Row(out0 + 2 * x, rowBlock<Order::kHalves>(luma0 + x, t));
    storeRgb565Row(out1 + 2 * x, rowBlock<Order::kHalves>(luma1 + x, t));
  });
}

void halfSizeRow(const uint8_t* luma0, const uint8_t* luma1, const uint8_t* chroma, int32_t* out,
                 int32_t outWidth) {
  if (outWidth < 16) {
    colour::halfSizeRowPlain(luma0, luma1, chroma, out, outWidth);
    return;
  }
  const __m256i ones = _mm256_set1_epi8(1);
  overlappingBlocks<16>(outWidth, [&](int32_t k) FOLVEX_ALWAYS_INLINE {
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

// 16 pixels as two registers of byte pairs, one pixel in each 16-bit lane:
// its (B, G) in one register, its (G, R) in the other. Each of luma, V and U
// is then one multiply-add of each register and one add, every lane a pixel,
// with no horizontal step: the pairs hold green twice, so luma's 129 splits
// as 67 + 62 and no weight passes 127.
struct Pairs {
  __m256i bg, gr;
};

// How a row's pixels sit in the lanes of its pair registers. kSpread (ARGB):
// lane k of a 16-pixel group holds pixel k in its low half and k + 8 in its
// high half (k = 0-3 in the low 128 bits, 4-7 in the high). kInOrder
// (RGB565): pixel k in 16-bit lane k.
enum class Lanes { kSpread, kInOrder };

// 16 ARGB pixels (64 bytes, B, G, R, A in memory) as pairs in kSpread order.
// A load at byte offset 1 starts each pixel's 32 bits at its G, one at 30 or
// 31 puts pixel k + 8's (B, G) or (G, R) in the high half of lane k, so one
// blend of two loads makes each register; all four loads stay within the 64
// bytes.
FOLVEX_ALWAYS_INLINE inline Pairs argbPairs(const uint8_t* p) {
  return {_mm256_blend_epi16(load(p), load(p + 30), 0xAA), _mm256_blend_epi16(load(p + 1), load(p + 31), 0xAA)};
}

// 16 RGB565 pixels (32 bytes) as pairs in order. Each field masked in place,
// times a constant, high half: red and blue at bits 11-15 give f * 2048 *
// 264 / 65536 = 8.25 f = f << 3 | f >> 2, green at bits 5-10 gives f * 32 *
// 8320 / 65536 = f << 2 | f >> 4.
FOLVEX_ALWAYS_INLINE inline Pairs rgb565Pairs(const uint8_t* in) {
  const __m256i v = load(in);
  const __m256i r = _mm256_mulhi_epu16(_mm256_and_si256(v, words(0xF800)), words(264));
  const __m256i g = _mm256_mulhi_epu16(_mm256_and_si256(v, words(0x07E0)), words(8320));
  const __m256i b = _mm256_mulhi_epu16(_mm256_slli_epi16(v, 11), words(264));
  return {_mm256_or_si256(b, _mm256_slli_epi16(g, 8)), _mm256_or_si256(g, _mm256_slli_epi16(r, 8))};
}

// Weights of a (B, G) and a (G, R) pair, as the signed bytes of
// _mm256_maddubs_epi16.
FOLVEX_ALWAYS_INLINE inline __m256i pairWeights(int first, int second) {
  return words((second & 0xFF) << 8 | (first & 0xFF));
}

// One sum of the plain code for 16 pixels: no pair's products saturate (the
// largest, 62 G + 66 R for luma, is at most 32640), and the add wraps, which
// leaves every sum exact modulo 65536 (luma's is at most 56100, unsigned).
FOLVEX_ALWAYS_INLINE inline __m256i pairSum(const Pairs& q, __m256i bgWeights, __m256i grWeights) {
  return _mm256_add_epi16(_mm256_maddubs_epi16(q.bg, bgWeights), _mm256_maddubs_epi16(q.gr, grWeights));
}

// One row's 16-pixel group: the luma sums with their rounding and offset
// (the luma byte is each lane's high byte) and the pixels' V and U shares
// as bytes, 8 V then 8 U in each 128-bit half.
struct Group {
  __m256i luma, shares;
};

// Shares as half sums against a pair (255, R): V and U are even, so
// floor((V + 128) / 1024) = floor((V / 2 + 64) / 512), and the weight -64
// of the 255 adds 64 - 32 * 512, the rounding and a bias of -32 in one.
// Every half sum is then -30600..-2040: the arithmetic shift gives the share
// - 32, the logical one (of the sum + 65536) the share + 96.
template <bool kTop>
FOLVEX_ALWAYS_INLINE inline Group group(const Pairs& q) {
  const __m256i luma = _mm256_add_epi16(pairSum(q, pairWeights(25, 67), pairWeights(62, 66)), words(128 + 16 * 256));
  const Pairs half = {q.bg, _mm256_or_si256(q.gr, words(0x00FF))};
  const __m256i v = pairSum(half, pairWeights(-9, -47), pairWeights(-64, 56));
  const __m256i u = pairSum(half, pairWeights(56, -37), pairWeights(-64, -19));
  if (kTop) return {luma, _mm256_packus_epi16(_mm256_srli_epi16(v, 9), _mm256_srli_epi16(u, 9))};
  return {luma, _mm256_packs_epi16(_mm256_srai_epi16(v, 9), _mm256_srai_epi16(u, 9))};
}

// 32 luma bytes in pixel order from two groups' sums: each half's high bytes
// gathered in its low 8 bytes, the two groups' halves side by side, then the
// 4- or 8-byte runs put in order across the halves.
template <Lanes kLanes>
FOLVEX_ALWAYS_INLINE inline __m256i lumaBytes(__m256i a, __m256i b) {
  const __m256i high = kLanes == Lanes::kSpread
                           ? _mm256_setr_epi8(1, 5, 9, 13, 3, 7, 11, 15, 1, 5, 9, 13, 3, 7, 11, 15,  //
                                              1, 5, 9, 13, 3, 7, 11, 15, 1, 5, 9, 13, 3, 7, 11, 15)
                           : _mm256_setr_epi8(1, 3, 5, 7, 9, 11, 13, 15, 1, 3, 5, 7, 9, 11, 13, 15,  //
                                              1, 3, 5, 7, 9, 11, 13, 15, 1, 3, 5, 7, 9, 11, 13, 15);
  const __m256i runs = _mm256_unpacklo_epi64(_mm256_shuffle_epi8(a, high), _mm256_shuffle_epi8(b, high));
  if (kLanes == Lanes::kInOrder) return _mm256_permute4x64_epi64(runs, 0xD8);
  return _mm256_permutevar8x32_epi32(runs, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
}

// The 16 chroma pairs of two rows' 32 columns from the shares of their
// groups (a: columns 0-15, b: 16-31). Shares are 4..60, so a column's two
// rows add up in a byte, and a block's two columns' sums (<= 240) then add
// up without a carry into the next byte: in kSpread order the columns of a
// block sit in adjacent 16-bit lanes ([V0 V8] [V1 V9]), summed by a 32-bit
// multiply-add with ones (V0 + V1 in the low byte, V8 + V9 in the next), in
// kInOrder order in adjacent bytes, summed by a 16-bit one. Then packed to
// bytes, interleaved [V, U] per block and put in order across the halves.
template <Lanes kLanes>
FOLVEX_ALWAYS_INLINE inline __m256i blockChroma(__m256i topA, __m256i topB, __m256i bottomA, __m256i bottomB) {
  const __m256i a = _mm256_add_epi8(topA, bottomA), b = _mm256_add_epi8(topB, bottomB);
  if (kLanes == Lanes::kSpread) {
    const __m256i ones = _mm256_set1_epi16(1);
    // Bytes per half: V of blocks k, k + 4, k + 1, k + 5, then U likewise.
    const __m256i sums = _mm256_packus_epi32(_mm256_madd_epi16(a, ones), _mm256_madd_epi16(b, ones));
    const __m256i pairs = _mm256_shuffle_epi8(sums, _mm256_setr_epi8(0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15,  //
                                                                     0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15));
    return _mm256_permutevar8x32_epi32(pairs, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
  }
  const __m256i ones = _mm256_set1_epi8(1);
  // Bytes per half: V of 4 blocks, U of the same, then the other group's.
  const __m256i sums = _mm256_packus_epi16(_mm256_maddubs_epi16(a, ones), _mm256_maddubs_epi16(b, ones));
  const __m256i pairs = _mm256_shuffle_epi8(sums, _mm256_setr_epi8(0, 4, 1, 5, 2, 6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15,  //
                                                                   0, 4, 1, 5, 2, 6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15));
  return _mm256_permute4x64_epi64(pairs, 0xD8);
}

// 32 columns of rows y and y + 1; pairs(row, k) gives the pairs of a row's
// 16-pixel group k (0 or 1). The top row's luma is stored before the bottom
// row is read, so only its two share registers stay live.
template <Lanes kLanes, class PairsOf>
FOLVEX_ALWAYS_INLINE inline void nv21Block(PairsOf pairs, uint8_t* lumaTop, uint8_t* lumaBottom, uint8_t* chroma) {
  const Group topA = group<true>(pairs(0, 0)), topB = group<true>(pairs(0, 1));
  store(lumaTop, lumaBytes<kLanes>(topA.luma, topB.luma));
  const Group bottomA = group<false>(pairs(1, 0)), bottomB = group<false>(pairs(1, 1));
  store(lumaBottom, lumaBytes<kLanes>(bottomA.luma, bottomB.luma));
  store(chroma, blockChroma<kLanes>(topA.shares, topB.shares, bottomA.shares, bottomB.shares));
}

void argbToNv21Rows(const int32_t* pixels0, const int32_t* pixels1, uint8_t* luma0, uint8_t* luma1,
                    uint8_t* chroma, int32_t width) {
  if (width < 32) {
    colour::argbToNv21RowsPlain(pixels0, pixels1, luma0, luma1, chroma, width);
    return;
  }
  const uint8_t* rows[2] = {reinterpret_cast<const uint8_t*>(pixels0), reinterpret_cast<const uint8_t*>(pixels1)};
  overlappingBlocks<32>(width, [&](int32_t x) FOLVEX_ALWAYS_INLINE {
    nv21Block<Lanes::kSpread>(
        [&](int row, int k) FOLVEX_ALWAYS_INLINE { return argbPairs(rows[row] + 4 * (x + 16 * k)); },
        luma0 + x, luma1 + x, chroma + x);
  });
}

void rgb565ToNv21Rows(const uint8_t* pixels0, const uint8_t* pixels1, uint8_t* luma0, uint8_t* luma1,
                      uint8_t* chroma, int32_t width) {
  if (width < 32) {
    colour::rgb565ToNv21RowsPlain(pixels0, pixels1, luma0, luma1, chroma, width);
    return;
  }
  const uint8_t* rows[2] = {pixels0, pixels1};
  overlappingBlocks<32>(width, [&](int32_t x) FOLVEX_ALWAYS_INLINE {
    nv21Block<Lanes::kInOrder>(
        [&](int row, int k) FOLVEX_ALWAYS_INLINE { return rgb565Pairs(rows[row] + 2 * (x + 16 * k)); },
        luma0 + x, luma1 + x, chroma + x);
  });
}

}  // namespace

const ColourKernels& avx2ColourKernels() {
  static constexpr ColourKernels kKernels = {argbRows,         rgb565Rows,
                                             halfSizeRow,      argbToNv21Rows,
                                             rgb565ToNv21Rows, colour::rgbaToNv21RowsByWords<argbToNv21Rows>};
  return kKernels;
}

}  // namespace folvex
