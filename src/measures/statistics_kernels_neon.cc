// NEON statistics kernels, chosen by the feature word (built with NEON on
// armv7, and through the NEON emulation for the host's parity tests). Each
// reads only the frame bytes the plain loop reads. A gradient row's last
// columns go through one overlapping vector, its repeated lanes masked out of
// the sums; other tails run the plain arithmetic.
//
// Lane bounds: pixel pairs add at most 510 to a 16-bit lane per vector (128
// vectors fit); squares add at most 4 * 255^2 (intensity) or 4 * 510^2
// (gradient) to a 32-bit lane per vector, moved into 64-bit lanes every 4096
// or 1024 vectors.
#include <cstddef>

#include "measures/statistics_kernels.h"
#include "simd/neon.h"

namespace folvex {
namespace {

void addPlain(StatisticSums* s, int32_t value) {
  if (value <= s->minimum) s->minimum = value;
  if (value > s->maximum) s->maximum = value;
  s->sum += value;
  s->sumOfSquares += static_cast<int64_t>(value) * value;
}

// 16 - skip bytes of 0xFF after skip zero bytes, for skip in [1, 16).
const uint8_t kTailMask[32] = {0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
                               0,    0,    0,    0,    0,    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                               0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

int64_t laneSum(uint64x2_t v) { return static_cast<int64_t>(vgetq_lane_u64(v, 0) + vgetq_lane_u64(v, 1)); }

}  // namespace

void intensitySumsNeon(const uint8_t* pixels, int64_t n, StatisticSums* s) {
  uint8x16_t low = vdupq_n_u8(0xFF), high = vdupq_n_u8(0);
  uint16x8_t sum16 = vdupq_n_u16(0);
  uint32x4_t sum32 = vdupq_n_u32(0), squares32 = vdupq_n_u32(0);
  uint64x2_t sum64 = vdupq_n_u64(0), squares64 = vdupq_n_u64(0);
  int pending16 = 0, pending32 = 0;
  int64_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const uint8x16_t p = vld1q_u8(pixels + i);
    low = vminq_u8(low, p);
    high = vmaxq_u8(high, p);
    sum16 = vpadalq_u8(sum16, p);
    const uint16x8_t lo = vmull_u8(vget_low_u8(p), vget_low_u8(p));
    const uint16x8_t hi = vmull_u8(vget_high_u8(p), vget_high_u8(p));
    squares32 = vpadalq_u16(vpadalq_u16(squares32, lo), hi);
    if (++pending16 == 128) {
      sum32 = vpadalq_u16(sum32, sum16);
      sum16 = vdupq_n_u16(0);
      pending16 = 0;
    }
    if (++pending32 == 4096) {
      squares64 = vpadalq_u32(squares64, squares32);
      squares32 = vdupq_n_u32(0);
      sum64 = vpadalq_u32(sum64, sum32);
      sum32 = vdupq_n_u32(0);
      pending32 = 0;
    }
  }
  sum32 = vpadalq_u16(sum32, sum16);
  sum64 = vpadalq_u32(sum64, sum32);
  squares64 = vpadalq_u32(squares64, squares32);
  s->sum += laneSum(sum64);
  s->sumOfSquares += laneSum(squares64);
  if (i > 0) {
    uint8_t lows[16], highs[16];
    vst1q_u8(lows, low);
    vst1q_u8(highs, high);
    for (int k = 0; k < 16; ++k) {
      if (lows[k] < s->minimum) s->minimum = lows[k];
      if (highs[k] > s->maximum) s->maximum = highs[k];
    }
  }
  for (; i < n; ++i) addPlain(s, pixels[i]);
}

void gradientSumsNeon(const uint8_t* pixels, int32_t width, int32_t height, StatisticSums* s) {
  uint16x8_t low = vdupq_n_u16(0xFFFF), high = vdupq_n_u16(0);
  uint32x4_t sum32 = vdupq_n_u32(0), squares32 = vdupq_n_u32(0);
  uint64x2_t sum64 = vdupq_n_u64(0), squares64 = vdupq_n_u64(0);
  int pending = 0;
  // Adds the gradients of 16 pixels to the sums, moving the 32-bit lanes
  // into the 64-bit ones before they could pass 2^31.
  const auto accumulate = [&](uint16x8_t first, uint16x8_t second) {
    sum32 = vpadalq_u16(vpadalq_u16(sum32, first), second);
    squares32 = vmlal_u16(squares32, vget_low_u16(first), vget_low_u16(first));
    squares32 = vmlal_u16(squares32, vget_high_u16(first), vget_high_u16(first));
    squares32 = vmlal_u16(squares32, vget_low_u16(second), vget_low_u16(second));
    squares32 = vmlal_u16(squares32, vget_high_u16(second), vget_high_u16(second));
    if (++pending == 1024) {
      squares64 = vpadalq_u32(squares64, squares32);
      squares32 = vdupq_n_u32(0);
      sum64 = vpadalq_u32(sum64, sum32);
      sum32 = vdupq_n_u32(0);
      pending = 0;
    }
  };
  bool anyVector = false;
  const ptrdiff_t step = width;
  for (int32_t y = 1; y < height; ++y) {
    const uint8_t* row = pixels + y * step;
    const uint8_t* up = row - step;
    int32_t x = 1;
    for (; x + 16 <= width; x += 16) {
      const uint8x16_t p = vld1q_u8(row + x);
      const uint8x16_t a = vabdq_u8(vld1q_u8(row + x - 1), p);
      const uint8x16_t b = vabdq_u8(vld1q_u8(up + x), p);
      const uint16x8_t first = vaddl_u8(vget_low_u8(a), vget_low_u8(b));
      const uint16x8_t second = vaddl_u8(vget_high_u8(a), vget_high_u8(b));
      low = vminq_u16(low, vminq_u16(first, second));
      high = vmaxq_u16(high, vmaxq_u16(first, second));
      accumulate(first, second);
      anyVector = true;
    }
    if (x > 1 && x < width) {
      // The row's last 16 columns, of which the first `skip` were counted
      // already: they join the minimum and maximum (a repeated value changes
      // neither) but not the sums, for which their differences are zeroed.
      const int32_t skip = x + 16 - width;
      x = width - 16;
      const uint8x16_t p = vld1q_u8(row + x);
      const uint8x16_t a = vabdq_u8(vld1q_u8(row + x - 1), p);
      const uint8x16_t b = vabdq_u8(vld1q_u8(up + x), p);
      uint16x8_t first = vaddl_u8(vget_low_u8(a), vget_low_u8(b));
      uint16x8_t second = vaddl_u8(vget_high_u8(a), vget_high_u8(b));
      low = vminq_u16(low, vminq_u16(first, second));
      high = vmaxq_u16(high, vmaxq_u16(first, second));
      const uint8x16_t keep = vld1q_u8(kTailMask + 16 - skip);
      const uint8x16_t ka = vandq_u8(a, keep), kb = vandq_u8(b, keep);
      first = vaddl_u8(vget_low_u8(ka), vget_low_u8(kb));
      second = vaddl_u8(vget_high_u8(ka), vget_high_u8(kb));
      accumulate(first, second);
      x = width;
    }
    for (; x < width; ++x) {
      const int32_t p = row[x];
      const int32_t left = row[x - 1] - p;
      const int32_t upper = up[x] - p;
      addPlain(s, (left < 0 ? -left : left) + (upper < 0 ? -upper : upper));
    }
  }
  sum64 = vpadalq_u32(sum64, sum32);
  squares64 = vpadalq_u32(squares64, squares32);
  s->sum += laneSum(sum64);
  s->sumOfSquares += laneSum(squares64);
  if (anyVector) {
    uint16_t lows[8], highs[8];
    vst1q_u16(lows, low);
    vst1q_u16(highs, high);
    for (int k = 0; k < 8; ++k) {
      if (lows[k] < s->minimum) s->minimum = lows[k];
      if (highs[k] > s->maximum) s->maximum = highs[k];
    }
  }
}

}  // namespace folvex
