// NEON statistics kernel (built with NEON on armv7, and through the NEON
// emulation for the host's parity tests): intensity and gradient in one pass
// over the frame, so each pixel vector is loaded once and serves both.
//
// It reads only the frame bytes the plain loop reads. A row's last columns go
// through one vector that overlaps the one before: its repeated lanes join
// the minimums and maximums (a repeated value changes neither) and are masked
// to 0 for the sums. Rows narrower than a vector take the plain steps.
//
// Lane bounds, per 16-pixel vector: pixel sums add at most 2 * 255 to a
// 16-bit lane (runs of at most 128 vectors, then widened); pixel squares at
// most 4 * 255^2 and gradient sums at most 4 * 510 to a 32-bit lane; gradient
// squares at most 4 * 510^2, so the 32-bit lanes move into 64-bit ones at
// least every 4097 vectors (2^32 / (4 * 510^2) is 4128).
#include <cstddef>

#include "measures/image_statistics_kernels.h"
#include "simd/neon.h"

namespace folvex {
namespace {

constexpr int32_t kRun = 128;
constexpr int32_t kWideFlush = 4096 - kRun;

struct Lanes {
  uint8x16_t pixelLow = vdupq_n_u8(0xFF), pixelHigh = vdupq_n_u8(0);
  uint16x8_t gradientLow = vdupq_n_u16(0xFFFF), gradientHigh = vdupq_n_u16(0);
  uint32x4_t pixelSum = vdupq_n_u32(0), pixelSquares = vdupq_n_u32(0);
  uint32x4_t gradientSum = vdupq_n_u32(0), gradientSquares = vdupq_n_u32(0);
  uint64x2_t pixelSum64 = vdupq_n_u64(0), pixelSquares64 = vdupq_n_u64(0);
  uint64x2_t gradientSum64 = vdupq_n_u64(0), gradientSquares64 = vdupq_n_u64(0);
  int32_t pending = 0;  // vectors since the last move into the 64-bit lanes
};

inline void addPixelSquares(uint32x4_t& squares, uint8x16_t p) {
  squares = vpadalq_u16(squares, vmull_u8(vget_low_u8(p), vget_low_u8(p)));
  squares = vpadalq_u16(squares, vmull_u8(vget_high_u8(p), vget_high_u8(p)));
}

inline void addGradientSquares(uint32x4_t& squares, uint16x8_t g) {
  squares = vmlal_u16(squares, vget_low_u16(g), vget_low_u16(g));
  squares = vmlal_u16(squares, vget_high_u16(g), vget_high_u16(g));
}

// The 16-bit gradients a + b of the 16 pixels, in two halves.
inline void gradientWords(uint8x16_t a, uint8x16_t b, uint16x8_t& first, uint16x8_t& second) {
  first = vaddl_u8(vget_low_u8(a), vget_low_u8(b));
  second = vaddl_u8(vget_high_u8(a), vget_high_u8(b));
}

// `count` (1 to kRun) vectors of pixels from p, intensity only.
inline void pixelRun(const uint8_t* p, int32_t count, Lanes& s) {
  uint8x16_t low = s.pixelLow, high = s.pixelHigh;
  uint16x8_t sum16 = vdupq_n_u16(0);
  uint32x4_t squares = s.pixelSquares;
  for (int32_t k = 0; k < count; ++k, p += 16) {
    const uint8x16_t v = vld1q_u8(p);
    low = vminq_u8(low, v);
    high = vmaxq_u8(high, v);
    sum16 = vpadalq_u8(sum16, v);
    addPixelSquares(squares, v);
  }
  s.pixelLow = low;
  s.pixelHigh = high;
  s.pixelSum = vpadalq_u16(s.pixelSum, sum16);
  s.pixelSquares = squares;
}

// `count` (1 to kRun) vectors of a row from column x >= 1: the pixels and
// their gradients. Once a gradient lane holds 0 the frame's minimum is known,
// and the runs stop tracking it (kMinimum false).
template <bool kMinimum>
inline void frameRun(const uint8_t* row, const uint8_t* up, int32_t count, Lanes& s) {
  uint8x16_t pLow = s.pixelLow, pHigh = s.pixelHigh;
  uint16x8_t gLow = s.gradientLow, gHigh = s.gradientHigh;
  uint16x8_t pSum16 = vdupq_n_u16(0);
  uint32x4_t pSquares = s.pixelSquares, gSum = s.gradientSum, gSquares = s.gradientSquares;
  for (int32_t k = 0; k < count; ++k, row += 16, up += 16) {
    const uint8x16_t p = vld1q_u8(row);
    const uint8x16_t a = vabdq_u8(vld1q_u8(row - 1), p);
    const uint8x16_t b = vabdq_u8(vld1q_u8(up), p);
    pLow = vminq_u8(pLow, p);
    pHigh = vmaxq_u8(pHigh, p);
    pSum16 = vpadalq_u8(pSum16, p);
    addPixelSquares(pSquares, p);
    uint16x8_t first, second;
    gradientWords(a, b, first, second);
    if (kMinimum) gLow = vminq_u16(gLow, vminq_u16(first, second));
    gHigh = vmaxq_u16(gHigh, vmaxq_u16(first, second));
    gSum = vpadalq_u16(vpadalq_u16(gSum, first), second);
    addGradientSquares(gSquares, first);
    addGradientSquares(gSquares, second);
  }
  s.pixelLow = pLow;
  s.pixelHigh = pHigh;
  s.gradientLow = gLow;
  s.gradientHigh = gHigh;
  s.pixelSum = vpadalq_u16(s.pixelSum, pSum16);
  s.pixelSquares = pSquares;
  s.gradientSum = gSum;
  s.gradientSquares = gSquares;
}

// The 16 columns of a row ending at its end, of which the first `skip` (1 to
// 15) were counted already.
inline void frameTail(const uint8_t* row, const uint8_t* up, int32_t skip, bool minimum, Lanes& s) {
  const uint8x16_t keep = vld1q_u8(tailKeepMask(skip));
  const uint8x16_t p = vld1q_u8(row);
  const uint8x16_t a = vabdq_u8(vld1q_u8(row - 1), p);
  const uint8x16_t b = vabdq_u8(vld1q_u8(up), p);
  s.pixelLow = vminq_u8(s.pixelLow, p);
  s.pixelHigh = vmaxq_u8(s.pixelHigh, p);
  const uint8x16_t kept = vandq_u8(p, keep);
  s.pixelSum = vpadalq_u16(s.pixelSum, vpaddlq_u8(kept));
  addPixelSquares(s.pixelSquares, kept);
  uint16x8_t first, second;
  gradientWords(a, b, first, second);
  if (minimum) s.gradientLow = vminq_u16(s.gradientLow, vminq_u16(first, second));
  s.gradientHigh = vmaxq_u16(s.gradientHigh, vmaxq_u16(first, second));
  gradientWords(vandq_u8(a, keep), vandq_u8(b, keep), first, second);
  s.gradientSum = vpadalq_u16(vpadalq_u16(s.gradientSum, first), second);
  addGradientSquares(s.gradientSquares, first);
  addGradientSquares(s.gradientSquares, second);
}

void flushWide(Lanes& s) {
  s.pixelSum64 = vpadalq_u32(s.pixelSum64, s.pixelSum);
  s.pixelSquares64 = vpadalq_u32(s.pixelSquares64, s.pixelSquares);
  s.gradientSum64 = vpadalq_u32(s.gradientSum64, s.gradientSum);
  s.gradientSquares64 = vpadalq_u32(s.gradientSquares64, s.gradientSquares);
  s.pixelSum = s.pixelSquares = s.gradientSum = s.gradientSquares = vdupq_n_u32(0);
  s.pending = 0;
}

void countVectors(Lanes& s, int32_t vectors) {
  s.pending += vectors;
  if (s.pending > kWideFlush) flushWide(s);
}

int64_t laneSum(uint64x2_t v) { return static_cast<int64_t>(vgetq_lane_u64(v, 0) + vgetq_lane_u64(v, 1)); }

// Row 0: its pixels only.
void firstRow(const uint8_t* row, int32_t width, Lanes& s, StatisticSums& intensity) {
  int32_t x = 0;
  while (width - x >= 16) {
    const int32_t left = (width - x) / 16;
    const int32_t count = left < kRun ? left : kRun;
    pixelRun(row + x, count, s);
    countVectors(s, count);
    x += count * 16;
  }
  for (; x < width; ++x) accumulate(intensity, row[x]);
}

void frameSumsNeon(const uint8_t* pixels, int32_t width, int32_t height, StatisticSums* intensity,
                   StatisticSums* gradient) {
  Lanes s;
  firstRow(pixels, width, s, *intensity);
  bool minimumKnown = false;
  const ptrdiff_t step = width;
  for (int32_t y = 1; y < height; ++y) {
    const uint8_t* row = pixels + y * step;
    const uint8_t* up = row - step;
    accumulate(*intensity, row[0]);
    int32_t x = 1;
    while (width - x >= 16) {
      const int32_t left = (width - x) / 16;
      const int32_t count = left < kRun ? left : kRun;
      if (minimumKnown) {
        frameRun<false>(row + x, up + x, count, s);
      } else {
        frameRun<true>(row + x, up + x, count, s);
        uint16_t lows[8];
        vst1q_u16(lows, s.gradientLow);
        for (uint16_t v : lows) minimumKnown = minimumKnown || v == 0;
      }
      x += count * 16;
      countVectors(s, count);
      if (x < width && width - x < 16) {
        frameTail(row + width - 16, up + width - 16, 16 - (width - x), !minimumKnown, s);
        x = width;
        countVectors(s, 1);
      }
    }
    for (; x < width; ++x) {
      accumulate(*intensity, row[x]);
      accumulate(*gradient, gradientAt(row, up, x));
    }
  }
  flushWide(s);
  intensity->sum += laneSum(s.pixelSum64);
  intensity->sumOfSquares += laneSum(s.pixelSquares64);
  gradient->sum += laneSum(s.gradientSum64);
  gradient->sumOfSquares += laneSum(s.gradientSquares64);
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
