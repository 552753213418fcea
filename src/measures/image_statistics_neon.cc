// NEON statistics kernel (built with NEON on armv7, and through the NEON
// emulation for the host's parity tests): intensity and gradient in one pass
// over the frame, so each pixel vector is loaded once and serves both.
//
// It reads only the frame bytes the plain loop reads. A row's last columns go
// through one vector that overlaps the one before: its repeated lanes join
// the minimums and maximums (a repeated value changes neither) and are masked
// to 0 for the sums. Column 0 and frames narrower than 17 pixels take the
// plain steps.
//
// The helpers are forced inline, and the loops work on local copies of the
// vectors: gcc -O2 otherwise kept them in memory.
//
// Lane bounds, per 16-pixel vector: pixel sums add at most 2 * 255 to a
// 16-bit lane (runs of at most 128 vectors, then widened); pixel squares at
// most 4 * 255^2 and gradient sums at most 4 * 510 to a 32-bit lane; gradient
// squares at most 4 * 510^2, so the 32-bit lanes move into 64-bit ones at
// least every 4096 vectors (2^32 / (4 * 510^2) is 4128).
#include <cstddef>

#include "measures/image_statistics_kernels.h"
#include "simd/neon.h"
#include "support/always_inline.h"

namespace folvex {
namespace {

constexpr int32_t kRun = 128;
constexpr int32_t kWideFlush = 4096 - kRun - 1;

// The minimums, maximums and 32-bit sums, in registers while rows run.
struct Lanes {
  uint8x16_t pixelLow, pixelHigh;
  uint16x8_t gradientLow, gradientHigh;
  uint32x4_t pixelSum, pixelSquares, gradientSum, gradientSquares;
};

// The 64-bit sums the 32-bit lanes move into.
struct Totals {
  uint64x2_t pixelSum, pixelSquares, gradientSum, gradientSquares;
  int32_t pending;  // vectors since the last move
};

void moveToTotals(Lanes& s, Totals& t) {
  t.pixelSum = vpadalq_u32(t.pixelSum, s.pixelSum);
  t.pixelSquares = vpadalq_u32(t.pixelSquares, s.pixelSquares);
  t.gradientSum = vpadalq_u32(t.gradientSum, s.gradientSum);
  t.gradientSquares = vpadalq_u32(t.gradientSquares, s.gradientSquares);
  s.pixelSum = s.pixelSquares = s.gradientSum = s.gradientSquares = vdupq_n_u32(0);
  t.pending = 0;
}

FOLVEX_ALWAYS_INLINE inline void countVectors(Lanes& s, Totals& t, int32_t vectors) {
  t.pending += vectors;
  if (t.pending > kWideFlush) moveToTotals(s, t);
}

FOLVEX_ALWAYS_INLINE inline void addPixelSquares(uint32x4_t& squares, uint8x16_t p) {
  squares = vpadalq_u16(squares, vmull_u8(vget_low_u8(p), vget_low_u8(p)));
  squares = vpadalq_u16(squares, vmull_u8(vget_high_u8(p), vget_high_u8(p)));
}

FOLVEX_ALWAYS_INLINE inline void addGradientSquares(uint32x4_t& squares, uint16x8_t g) {
  squares = vmlal_u16(squares, vget_low_u16(g), vget_low_u16(g));
  squares = vmlal_u16(squares, vget_high_u16(g), vget_high_u16(g));
}

// The 16-bit gradients a + b of 16 pixels, in two halves.
FOLVEX_ALWAYS_INLINE inline void gradientWords(uint8x16_t a, uint8x16_t b, uint16x8_t& first, uint16x8_t& second) {
  first = vaddl_u8(vget_low_u8(a), vget_low_u8(b));
  second = vaddl_u8(vget_high_u8(a), vget_high_u8(b));
}

// The smallest lane.
inline uint8_t lowestLane(uint8x16_t v) {
#if defined(__aarch64__)
  return vminvq_u8(v);
#else
  uint8x8_t m = vpmin_u8(vget_low_u8(v), vget_high_u8(v));
  m = vpmin_u8(m, m);
  m = vpmin_u8(m, m);
  return vget_lane_u8(vpmin_u8(m, m), 0);
#endif
}

// Once a minimum or maximum can go no further (a gradient lane at 0; pixel
// lanes at 0 and at 255), the rows stop tracking it.
// (A 16-bit lane narrowed with saturation is 0 only where it was 0.)
bool gradientMinimumOpen(const Lanes& s) {
  const uint8x8_t narrowed = vqmovn_u16(s.gradientLow);
  return lowestLane(vcombine_u8(narrowed, narrowed)) != 0;
}
bool pixelExtremesOpen(const Lanes& s) {
  return lowestLane(s.pixelLow) != 0 || lowestLane(vmvnq_u8(s.pixelHigh)) != 0;
}

// `count` (1 to kRun) vectors of a row from r (a column >= 1), u the same
// columns of the row above: the pixels and their gradients. AArch64, with
// 32 vector registers, takes four vectors per step (then two, then one),
// the left neighbours of all but the first from the vectors before them;
// armv7 (16 registers) one vector per step.
template <bool kGradientMinimum, bool kPixelExtremes>
FOLVEX_ALWAYS_INLINE inline void frameRun(const uint8_t* r, const uint8_t* u, int32_t count, Lanes& s) {
  // Locals, not the struct's members: gcc keeps these in registers.
  uint8x16_t pLow = s.pixelLow, pHigh = s.pixelHigh;
  uint16x8_t gLow = s.gradientLow, gHigh = s.gradientHigh;
  uint16x8_t pSum16 = vdupq_n_u16(0);
  uint32x4_t pSquares = s.pixelSquares, gSum = s.gradientSum, gSquares = s.gradientSquares;
  const auto add = [&](uint8x16_t p, uint8x16_t left, uint8x16_t up) FOLVEX_ALWAYS_INLINE {
    if (kPixelExtremes) {
      pLow = vminq_u8(pLow, p);
      pHigh = vmaxq_u8(pHigh, p);
    }
    pSum16 = vpadalq_u8(pSum16, p);
    addPixelSquares(pSquares, p);
    uint16x8_t first, second;
    gradientWords(vabdq_u8(left, p), vabdq_u8(up, p), first, second);
    if (kGradientMinimum) gLow = vminq_u16(gLow, vminq_u16(first, second));
    gHigh = vmaxq_u16(gHigh, vmaxq_u16(first, second));
    gSum = vpadalq_u16(gSum, vaddq_u16(first, second));
    addGradientSquares(gSquares, first);
    addGradientSquares(gSquares, second);
  };
#if defined(__aarch64__)
  // Adjacent loads from one pointer pair up into 32-byte loads.
  for (const uint8_t* end = r + 64 * (count >> 2); r != end; r += 64, u += 64) {
    const uint8x16_t p0 = vld1q_u8(r), p1 = vld1q_u8(r + 16), p2 = vld1q_u8(r + 32), p3 = vld1q_u8(r + 48);
    add(p0, vld1q_u8(r - 1), vld1q_u8(u));
    add(p1, vextq_u8(p0, p1, 15), vld1q_u8(u + 16));
    add(p2, vextq_u8(p1, p2, 15), vld1q_u8(u + 32));
    add(p3, vextq_u8(p2, p3, 15), vld1q_u8(u + 48));
  }
  if (count & 2) {
    const uint8x16_t p0 = vld1q_u8(r), p1 = vld1q_u8(r + 16);
    add(p0, vld1q_u8(r - 1), vld1q_u8(u));
    add(p1, vextq_u8(p0, p1, 15), vld1q_u8(u + 16));
    r += 32;
    u += 32;
  }
  count &= 1;
#endif
  for (; count > 0; --count, r += 16, u += 16) add(vld1q_u8(r), vld1q_u8(r - 1), vld1q_u8(u));
  s.pixelLow = pLow;
  s.pixelHigh = pHigh;
  s.gradientLow = gLow;
  s.gradientHigh = gHigh;
  s.pixelSum = vpadalq_u16(s.pixelSum, pSum16);
  s.pixelSquares = pSquares;
  s.gradientSum = gSum;
  s.gradientSquares = gSquares;
}

// The 16 columns ending at a row's end, of which the lanes that `keep` zeroes
// were counted already.
FOLVEX_ALWAYS_INLINE inline void frameTail(const uint8_t* r, const uint8_t* u, uint8x16_t keep, bool gradientMinimum,
                                           Lanes& s) {
  const uint8x16_t p = vld1q_u8(r);
  const uint8x16_t a = vabdq_u8(vld1q_u8(r - 1), p);
  const uint8x16_t b = vabdq_u8(vld1q_u8(u), p);
  s.pixelLow = vminq_u8(s.pixelLow, p);
  s.pixelHigh = vmaxq_u8(s.pixelHigh, p);
  const uint8x16_t kept = vandq_u8(p, keep);
  s.pixelSum = vpadalq_u16(s.pixelSum, vpaddlq_u8(kept));
  addPixelSquares(s.pixelSquares, kept);
  uint16x8_t first, second;
  gradientWords(a, b, first, second);
  if (gradientMinimum) s.gradientLow = vminq_u16(s.gradientLow, vminq_u16(first, second));
  s.gradientHigh = vmaxq_u16(s.gradientHigh, vmaxq_u16(first, second));
  gradientWords(vandq_u8(a, keep), vandq_u8(b, keep), first, second);
  s.gradientSum = vpadalq_u16(vpadalq_u16(s.gradientSum, first), second);
  addGradientSquares(s.gradientSquares, first);
  addGradientSquares(s.gradientSquares, second);
}

// Rows y, y + 1, ... of a frame at least 17 pixels wide, until a tracked
// extreme settles or the frame ends; returns the next row.
template <bool kGradientMinimum, bool kPixelExtremes>
int32_t frameRows(const uint8_t* pixels, ptrdiff_t step, int32_t width, int32_t height, int32_t y, Lanes& lanes,
                  Totals& totals, StatisticSums& intensity) {
  Lanes s = lanes;
  StatisticSums column0 = intensity;
  const int32_t vectors = (width - 1) / 16;
  const int32_t rest = (width - 1) % 16;
  const uint8x16_t keep = vld1q_u8(tailKeepMask(16 - rest));
  while (y < height) {
    const uint8_t* row = pixels + y * step;
    const uint8_t* up = row - step;
    accumulate(column0, row[0]);
    const uint8_t* r = row + 1;
    const uint8_t* u = up + 1;
    for (int32_t left = vectors; left > 0;) {
      const int32_t count = left < kRun ? left : kRun;
      frameRun<kGradientMinimum, kPixelExtremes>(r, u, count, s);
      r += 16 * count;
      u += 16 * count;
      left -= count;
      countVectors(s, totals, count);
    }
    if (rest > 0) {
      frameTail(row + width - 16, up + width - 16, keep, kGradientMinimum, s);
      countVectors(s, totals, 1);
    }
    ++y;
    if (kGradientMinimum && !gradientMinimumOpen(s)) break;
    if (kPixelExtremes && !pixelExtremesOpen(s)) break;
  }
  lanes = s;
  intensity = column0;
  return y;
}

// Row 0: its pixels only.
void firstRow(const uint8_t* row, int32_t width, Lanes& s, Totals& totals, StatisticSums& intensity) {
  int32_t x = 0;
  while (width - x >= 16) {
    const int32_t left = (width - x) / 16;
    const int32_t count = left < kRun ? left : kRun;
    uint16x8_t sum16 = vdupq_n_u16(0);
    for (int32_t k = 0; k < count; ++k, x += 16) {
      const uint8x16_t p = vld1q_u8(row + x);
      s.pixelLow = vminq_u8(s.pixelLow, p);
      s.pixelHigh = vmaxq_u8(s.pixelHigh, p);
      sum16 = vpadalq_u8(sum16, p);
      addPixelSquares(s.pixelSquares, p);
    }
    s.pixelSum = vpadalq_u16(s.pixelSum, sum16);
    countVectors(s, totals, count);
  }
  for (; x < width; ++x) accumulate(intensity, row[x]);
}

int64_t laneSum(uint64x2_t v) { return static_cast<int64_t>(vgetq_lane_u64(v, 0) + vgetq_lane_u64(v, 1)); }

void frameSumsNeon(const uint8_t* pixels, int32_t stride, int32_t width, int32_t height, StatisticSums* intensity,
                   StatisticSums* gradient) {
  const uint32x4_t zero = vdupq_n_u32(0);
  Lanes s = {vdupq_n_u8(0xFF), vdupq_n_u8(0), vdupq_n_u16(0xFFFF), vdupq_n_u16(0), zero, zero, zero, zero};
  Totals totals = {vdupq_n_u64(0), vdupq_n_u64(0), vdupq_n_u64(0), vdupq_n_u64(0), 0};
  firstRow(pixels, width, s, totals, *intensity);
  if (width >= 17) {
    for (int32_t y = 1; y < height;) {
      if (gradientMinimumOpen(s)) {
        y = pixelExtremesOpen(s) ? frameRows<true, true>(pixels, stride, width, height, y, s, totals, *intensity)
                                 : frameRows<true, false>(pixels, stride, width, height, y, s, totals, *intensity);
      } else {
        y = pixelExtremesOpen(s) ? frameRows<false, true>(pixels, stride, width, height, y, s, totals, *intensity)
                                 : frameRows<false, false>(pixels, stride, width, height, y, s, totals, *intensity);
      }
    }
  } else {
    const ptrdiff_t step = stride;
    for (int32_t y = 1; y < height; ++y) {
      const uint8_t* row = pixels + y * step;
      accumulate(*intensity, row[0]);
      for (int32_t x = 1; x < width; ++x) {
        accumulate(*intensity, row[x]);
        accumulate(*gradient, gradientAt(row, row - step, x));
      }
    }
  }
  moveToTotals(s, totals);
  intensity->sum += laneSum(totals.pixelSum);
  intensity->sumOfSquares += laneSum(totals.pixelSquares);
  gradient->sum += laneSum(totals.gradientSum);
  gradient->sumOfSquares += laneSum(totals.gradientSquares);
  // Lanes no vector reached still hold their starting values, which change
  // no minimum or maximum.
  uint8_t pixelLows[16], pixelHighs[16];
  vst1q_u8(pixelLows, s.pixelLow);
  vst1q_u8(pixelHighs, s.pixelHigh);
  foldExtremes(*intensity, pixelLows, pixelHighs, 16);
  uint16_t gradientLows[8], gradientHighs[8];
  vst1q_u16(gradientLows, s.gradientLow);
  vst1q_u16(gradientHighs, s.gradientHigh);
  foldExtremes(*gradient, gradientLows, gradientHighs, 8);
}

constexpr StatisticsKernels kNeon = {frameSumsNeon};

}  // namespace

const StatisticsKernels& neonStatisticsKernels() { return kNeon; }

}  // namespace folvex
