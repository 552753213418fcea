#include "capture/frame_motion.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <initializer_list>

namespace folvex {
namespace {

// The word sums below take byte 0 of a word as its low byte.
static_assert(std::endian::native == std::endian::little);

int64_t absolute(int64_t v) { return v < 0 ? -v : v; }

// Differences of neighbouring entries of `sums` (n of them) into out[0..n-2].
void differences(const int32_t* sums, int32_t n, int32_t* out) {
  for (int32_t i = 0; i + 1 < n; ++i) out[i] = sums[i + 1] - sums[i];
}

struct Shift {
  bool measured;
  bool offRange;
  int32_t shift16;  // small-frame pixels, in sixteenths
  int32_t mismatch;
};

// The shift of b against a (n differences each) that leaves the least
// weight unmatched. Both are weighed by the other's total over the compared
// middle, so a change of exposure gain does not count; the cost is V-shaped
// around its minimum, which places the sub-pixel step.
Shift bestShift(const int32_t* a, const int32_t* b, int32_t n) {
  const int32_t r = kMotionRange;
  if (n - 2 * r < 8) return {false, false, 0, 0};
  int64_t sa = 0, sb = 0;
  for (int32_t i = r; i < n - r; ++i) {
    sa += absolute(a[i]);
    sb += absolute(b[i]);
  }
  if (sa == 0 || sb == 0) return {false, false, 0, 0};
  // The cost of shift s, or as soon as it passes `bound` a partial sum
  // above it (such a shift cannot be the best, nor tie with it).
  const auto costOf = [&](int32_t s, int64_t bound, bool* whole) {
    int64_t c = 0;
    for (int32_t i = r; i < n - r; ++i) {
      c += absolute(a[i] * sb - b[i + s] * sa);
      if (c > bound && ((i - r) & 15) == 15) {
        *whole = false;
        return c;
      }
    }
    *whole = true;
    return c;
  };
  int64_t cost[2 * kMotionRange + 1];
  bool whole[2 * kMotionRange + 1];
  // No shift first: the usual best, so the others can stop early. The best
  // is the first of the least costs in order of shift, as if all were summed.
  cost[r] = costOf(0, INT64_MAX, &whole[r]);
  int32_t best = r;
  for (int32_t s = -r; s <= r; ++s) {
    if (s == 0) continue;
    cost[s + r] = costOf(s, cost[best], &whole[s + r]);
    if (whole[s + r] && (cost[s + r] < cost[best] || (cost[s + r] == cost[best] && s + r < best))) best = s + r;
  }
  const int64_t c0 = cost[best];
  Shift out{true, false, (best - r) * 16, static_cast<int32_t>(c0 * 1000 / (2 * sa * sb))};
  if (best == 0 || best == 2 * r) {
    out.offRange = true;
    return out;
  }
  for (const int32_t k : {best - 1, best + 1}) {
    if (!whole[k]) cost[k] = costOf(k - r, INT64_MAX, &whole[k]);
  }
  const int64_t before = cost[best - 1], after = cost[best + 1];
  const int64_t rise = 2 * ((before > after ? before : after) - c0);
  if (rise > 0) out.shift16 += static_cast<int32_t>(16 * (before - after) / rise);
  return out;
}

}  // namespace

int32_t motionDownsampleFactor(int32_t width, int32_t height) {
  const int32_t side = width > height ? width : height;
  int32_t factor = 1;
  // side / factor rounded up, without forming side + factor - 1.
  while (side / factor + (side % factor != 0) > kMotionSide) factor *= 2;
  return factor;
}

void computeMotionProfiles(const uint8_t* small, int32_t smallWidth, int32_t smallHeight, MotionProfiles* out) {
  out->smallWidth = smallWidth;
  out->smallHeight = smallHeight;
  const int32_t x0 = smallWidth / 8, y0 = smallHeight / 8;
  const int32_t halfWidth = (smallWidth - 2 * x0) / 2, halfHeight = (smallHeight - 2 * y0) / 2;
  out->halfWidth = halfWidth;
  out->halfHeight = halfHeight;
  out->valid = halfWidth >= 2 && halfHeight >= 2 && smallWidth <= kMotionSide && smallHeight <= kMotionSide;
  if (!out->valid) return;
  const int32_t width = 2 * halfWidth, height = 2 * halfHeight;
  int32_t top[kMotionSide] = {}, bottom[kMotionSide] = {}, left[kMotionSide] = {}, right[kMotionSide] = {};
  // Four columns a word: bytes 0 and 2 in the 16-bit halves of one sum,
  // bytes 1 and 3 in another; a band of at most 180 rows of 255 stays below
  // 2^16. The row sums add the same halves (at most 2 x 255 each) over a
  // half row of at most 45 words.
  const int32_t words = width / 4;
  const int32_t leftWords = halfWidth / 4;         // words wholly in the left half
  const int32_t rightStart = (halfWidth + 3) / 4;  // the first word wholly in the right half
  for (int32_t band = 0; band < 2; ++band) {
    int32_t* columns = band == 0 ? top : bottom;
    uint32_t even[kMotionSide / 4 + 1] = {}, odd[kMotionSide / 4 + 1] = {};
    for (int32_t y = band * halfHeight; y < (band + 1) * halfHeight; ++y) {
      const uint8_t* row = small + static_cast<int64_t>(y0 + y) * smallWidth + x0;
      uint32_t leftPairs = 0, rightPairs = 0;
      int32_t leftSum = 0, rightSum = 0;
      for (int32_t k = 0; k < words; ++k) {
        uint32_t w;
        std::memcpy(&w, row + 4 * k, 4);
        const uint32_t e = w & 0x00ff00ffu, o = (w >> 8) & 0x00ff00ffu;
        even[k] += e;
        odd[k] += o;
        if (k < leftWords) {
          leftPairs += e + o;
        } else if (k >= rightStart) {
          rightPairs += e + o;
        }
      }
      if (leftWords != rightStart) {  // the word across the middle, byte by byte
        for (int32_t x = 4 * leftWords; x < 4 * rightStart; ++x) (x < halfWidth ? leftSum : rightSum) += row[x];
      }
      for (int32_t x = 4 * words; x < width; ++x) {
        columns[x] += row[x];
        rightSum += row[x];
      }
      left[y] = leftSum + static_cast<int32_t>((leftPairs & 0xffffu) + (leftPairs >> 16));
      right[y] = rightSum + static_cast<int32_t>((rightPairs & 0xffffu) + (rightPairs >> 16));
    }
    for (int32_t k = 0; k < words; ++k) {
      columns[4 * k] += static_cast<int32_t>(even[k] & 0xffffu);
      columns[4 * k + 1] += static_cast<int32_t>(odd[k] & 0xffffu);
      columns[4 * k + 2] += static_cast<int32_t>(even[k] >> 16);
      columns[4 * k + 3] += static_cast<int32_t>(odd[k] >> 16);
    }
  }
  out->columns = width - 1;
  out->rows = height - 1;
  differences(top, width, out->top);
  differences(bottom, width, out->bottom);
  differences(left, height, out->left);
  differences(right, height, out->right);
}

Motion compareMotionProfiles(const MotionProfiles& previous, const MotionProfiles& current, int32_t factor) {
  if (!previous.valid || !current.valid || previous.smallWidth != current.smallWidth ||
      previous.smallHeight != current.smallHeight) {
    return {false, false, 0, 0};
  }
  const Shift shifts[4] = {bestShift(previous.top, current.top, current.columns),
                           bestShift(previous.bottom, current.bottom, current.columns),
                           bestShift(previous.left, current.left, current.rows),
                           bestShift(previous.right, current.right, current.rows)};
  // A band with nothing in it (blank paper across a whole half) says
  // nothing; the move is known once a column band and a row band say it.
  if ((!shifts[0].measured && !shifts[1].measured) || (!shifts[2].measured && !shifts[3].measured)) {
    return {false, false, 0, 0};
  }
  Motion motion{true, false, 0, 0};
  int32_t largest = 0;
  for (const Shift& s : shifts) {
    if (!s.measured) continue;
    motion.offRange = motion.offRange || s.offRange;
    if (s.mismatch > motion.mismatch) motion.mismatch = s.mismatch;
    const int32_t move = (s.shift16 < 0 ? -s.shift16 : s.shift16) * factor;
    if (move > largest) largest = move;
  }
  // Bands that move apart turn the page: extrapolate to about the corners.
  const int64_t across = static_cast<int64_t>(current.smallWidth) + current.smallHeight;
  int64_t turn = 0;
  if (shifts[0].measured && shifts[1].measured) {
    const int64_t dx = absolute(static_cast<int64_t>(shifts[0].shift16 - shifts[1].shift16) * factor);
    turn = dx * across / (2 * current.halfHeight);
  }
  if (shifts[2].measured && shifts[3].measured) {
    const int64_t dy = absolute(static_cast<int64_t>(shifts[2].shift16 - shifts[3].shift16) * factor);
    const int64_t turnY = dy * across / (2 * current.halfWidth);
    if (turnY > turn) turn = turnY;
  }
  // Clamped: only a frame of millions of pixels a side could pass it.
  const int64_t move = largest + turn;
  motion.move16 = static_cast<int32_t>(move < INT32_MAX ? move : INT32_MAX);
  return motion;
}

int32_t centralTexture(const uint8_t* small, int32_t smallWidth, int32_t smallHeight, int32_t factor) {
  const int32_t side = 256 / factor;
  const int32_t w = side < smallWidth ? side : smallWidth, h = side < smallHeight ? side : smallHeight;
  if (w < 3 || h < 3) return 0;
  const int32_t x0 = (smallWidth - w) / 2, y0 = (smallHeight - h) / 2;
  int64_t sum = 0;
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* row = small + static_cast<int64_t>(y0 + y) * smallWidth + x0;
    for (int32_t x = 0; x + 2 < w; ++x) sum += absolute(row[x + 2] - row[x]);
    if (y + 2 < h) {
      const uint8_t* below = row + 2 * static_cast<int64_t>(smallWidth);
      for (int32_t x = 0; x < w; ++x) sum += absolute(below[x] - row[x]);
    }
  }
  return static_cast<int32_t>(sum * 1000 / (static_cast<int64_t>(w) * h));
}

}  // namespace folvex
