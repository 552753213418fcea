#include "capture/frame_motion.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <type_traits>

#include "capture/frame_motion_kernels.h"
#include "capture/frame_motion_steps.h"
#include "cpu/vector_paths.h"

namespace folvex {
namespace {

// The word sums below take byte 0 of a word as its low byte.
static_assert(std::endian::native == std::endian::little);

int64_t absolute(int64_t v) { return v < 0 ? -v : v; }
int32_t absolute32(int32_t v) { return v < 0 ? -v : v; }

// Words as wide as the machine's registers: on 32-bit targets 64-bit
// shifts and sums take several instructions each. Every value is a plain
// sum of bytes, the same whatever the word.
using Word = std::conditional_t<sizeof(void*) >= 8, uint64_t, uint32_t>;
inline constexpr int32_t kWordBytes = sizeof(Word);
inline constexpr int32_t kLanes = kWordBytes / 2;
inline constexpr Word kLowBytes = static_cast<Word>(0x00ff00ff00ff00ffu);

Word loadWord(const uint8_t* p) {
  Word w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

uint32_t loadWord32(const uint8_t* p) {
  uint32_t w;
  std::memcpy(&w, p, 4);
  return w;
}

// The bytes of a word as 16-bit sums of neighbouring pairs: lane i holds
// bytes 2i and 2i + 1. Sums of such values stay apart while no lane passes
// 65535.
Word bytePairs(Word w) { return (w & kLowBytes) + ((w >> 8) & kLowBytes); }
uint32_t bytePairs32(uint32_t w) { return (w & 0x00ff00ffu) + ((w >> 8) & 0x00ff00ffu); }
int32_t lane(Word pairs, int32_t i) { return static_cast<int32_t>((pairs >> (16 * i)) & 0xffffu); }
int32_t foldPairs(Word pairs) {
  int32_t sum = 0;
#pragma GCC unroll 4
  for (int32_t i = 0; i < kLanes; ++i) sum += lane(pairs, i);
  return sum;
}
int32_t foldPairs32(uint32_t pairs) { return static_cast<int32_t>((pairs & 0xffffu) + (pairs >> 16)); }

int32_t log2Of(int32_t f) {
  int32_t shift = 0;
  while ((1 << shift) < f) ++shift;
  return shift;
}

const uint8_t* rowAt(const uint8_t* grey, int32_t stride, int32_t y) {
  return grey + static_cast<int64_t>(y) * stride;
}

// Differences of neighbouring entries of `sums` (n of them) into out[0..n-2],
// scaled so that the middle (all but kMotionRange at each end) weighs
// kProfileScale; false when the middle has no weight or is too short to
// compare. An entry over twice the middle's weight is clamped there.
bool scaledDifferences(const int32_t* sums, int32_t n, int32_t* out) {
  const int32_t count = n - 1, r = kMotionRange;
  for (int32_t i = 0; i < count; ++i) out[i] = sums[i + 1] - sums[i];
  if (count - 2 * r < 8) return false;
  int64_t weight = 0;
  for (int32_t i = r; i < count - r; ++i) weight += absolute32(out[i]);
  if (weight == 0) return false;
  // d * 2^16 / weight as d * (2^48 / weight) >> 32: one division per profile.
  const int64_t reciprocal = (int64_t{1} << 48) / weight;
  for (int32_t i = 0; i < count; ++i) {
    const int64_t d = out[i];
    if (absolute(d) > 2 * weight) {
      out[i] = d < 0 ? -2 * kProfileScale : 2 * kProfileScale;
    } else {
      out[i] = static_cast<int32_t>((d * reciprocal) >> 32);
    }
  }
  return true;
}

struct Shift {
  bool measured;
  bool offRange;
  int32_t shift16;  // cells, in sixteenths
  int32_t mismatch;
};

// The shift of b against a (n scaled differences each) that leaves the
// least weight unmatched; the cost is V-shaped around its minimum, which
// places the sub-pixel step.
Shift bestShift(const int32_t* a, const int32_t* b, int32_t n) {
  const int32_t r = kMotionRange;
  // The cost of shift s, or as soon as it passes `bound` a partial sum
  // above it (such a shift cannot be the best, nor tie with it). Entries
  // are at most 2^17 apart, so a cost stays below 2^27.
  const MotionKernels& kernels = activeMotionKernels();
  const auto costOf = [&](int32_t s, int32_t bound, bool* whole) {
    return kernels.absoluteDifferences(a + r, b + s + r, n - 2 * r, bound, whole);
  };
  int32_t cost[2 * kMotionRange + 1];
  bool whole[2 * kMotionRange + 1];
  // No shift first: the usual best, so the others can stop early. The best
  // is the first of the least costs in order of shift, as if all were summed.
  cost[r] = costOf(0, INT32_MAX, &whole[r]);
  int32_t best = r;
  for (int32_t s = -r; s <= r; ++s) {
    if (s == 0) continue;
    cost[s + r] = costOf(s, cost[best], &whole[s + r]);
    if (whole[s + r] && (cost[s + r] < cost[best] || (cost[s + r] == cost[best] && s + r < best))) best = s + r;
  }
  const int64_t c0 = cost[best];
  Shift out{true, false, (best - r) * 16, static_cast<int32_t>(c0 * 1000 / (2 * int64_t{kProfileScale}))};
  if (best == 0 || best == 2 * r) {
    out.offRange = true;
    return out;
  }
  for (const int32_t k : {best - 1, best + 1}) {
    if (!whole[k]) cost[k] = costOf(k - r, INT32_MAX, &whole[k]);
  }
  const int64_t before = cost[best - 1], after = cost[best + 1];
  const int64_t rise = 2 * ((before > after ? before : after) - c0);
  if (rise > 0) out.shift16 += static_cast<int32_t>(16 * (before - after) / rise);
  return out;
}

void columnPairsPlain(const uint8_t* const* runs, int32_t count, ptrdiff_t stride, int32_t offset, int32_t bytes,
                      uint16_t* pairs) {
  // A word's columns at a time down all runs, their pairs in 16-bit lanes:
  // at most 96 rows of 2 x 255 a lane.
  static_assert(48 * 2 * 510 < 65536);
  const int32_t words = bytes / kWordBytes;
  for (int32_t k = 0; k < words; ++k) {
    Word sum = 0;
    for (int32_t r = 0; r < count; ++r) {
      const uint8_t* p = runs[r] + offset + kWordBytes * k;
      sum += bytePairs(loadWord(p)) + bytePairs(loadWord(p + stride));
    }
#pragma GCC unroll 4
    for (int32_t i = 0; i < kLanes; ++i) pairs[kLanes * k + i] = static_cast<uint16_t>(lane(sum, i));
  }
  columnPairsFrom(kLanes * words, runs, count, stride, offset, bytes, pairs);
}

void rowRunsPlain(const uint8_t* first, const uint8_t* second, ptrdiff_t stride, int32_t f, int32_t cellRows,
                  int32_t* sums) {
  static_assert(kRowBandRunBytes == 32);
  const int32_t rows = cellRows * f;
  for (int32_t cy = 0; cy < cellRows; ++cy) {
    int32_t total = 0;
    for (int32_t y = cy * f; y < (cy + 1) * f; y += 2) {
      const ptrdiff_t at = y * stride;
      // Rows far apart defeat the hardware's own prefetching.
      if (y + kPrefetchRows < rows) {
        __builtin_prefetch(first + at + kPrefetchRows * stride);
        if (second != nullptr) __builtin_prefetch(second + at + kPrefetchRows * stride);
      }
      Word sum = 0;  // 64 bytes a row: at most 16 words of 2 x 255 a lane
#pragma GCC unroll 8
      for (int32_t k = 0; k < kRowBandRunBytes; k += kWordBytes) sum += bytePairs(loadWord(first + at + k));
      if (second != nullptr) {
#pragma GCC unroll 8
        for (int32_t k = 0; k < kRowBandRunBytes; k += kWordBytes) sum += bytePairs(loadWord(second + at + k));
      }
      total += foldPairs(sum);
    }
    sums[cy] = total;
  }
}

int32_t absoluteDifferencesPlain(const int32_t* a, const int32_t* b, int32_t n, int32_t bound, bool* whole) {
  int32_t c = 0;
  int32_t i0 = 0;
  for (; i0 + 16 <= n; i0 += 16) {
    // Four sums side by side: independent additions run together.
    int32_t q0 = 0, q1 = 0, q2 = 0, q3 = 0;
    for (int32_t i = i0; i < i0 + 16; i += 4) {
      q0 += absolute32(a[i] - b[i]);
      q1 += absolute32(a[i + 1] - b[i + 1]);
      q2 += absolute32(a[i + 2] - b[i + 2]);
      q3 += absolute32(a[i + 3] - b[i + 3]);
    }
    c += (q0 + q1) + (q2 + q3);
    if (c > bound) {
      *whole = false;
      return c;
    }
  }
  for (int32_t i = i0; i < n; ++i) c += absolute32(a[i] - b[i]);
  *whole = true;
  return c;
}

// Cell sums of one column band over frame rows [y0, y0 + rows): runs of
// kColumnBandRunRows rows, one every 2 f^2 rows, starting halfway down the
// first (all rows for cells of 1), across the `cells` cells from pixel
// column x0. Rows thin out as cells grow, so a band reads about as many
// bytes at every frame size.
void columnBandSums(const uint8_t* grey, int32_t stride, int32_t f, int32_t x0, int32_t y0, int32_t rows,
                    int32_t cells, int32_t* sums) {
  static_assert(kColumnBandRunRows == 2);
  const int32_t spacing = 2 * f * f, width = cells * f;
  for (int32_t c = 0; c < cells; ++c) sums[c] = 0;
  if (f == 1) {  // runs of two rows every two rows: all of the band's rows but an odd last one
    for (int32_t y = 0; y < rows - rows % 2; ++y) {
      const uint8_t* row = rowAt(grey, stride, y0 + y) + x0;
      for (int32_t x = 0; x < cells; ++x) sums[x] += row[x];
    }
    return;
  }
  // The first row of each run: at most 362 / 8 + 1 of them (f = 2).
  const uint8_t* runs[48];
  int32_t count = 0;
  for (int32_t start = (spacing - kColumnBandRunRows) / 2; start + kColumnBandRunRows <= rows && count < 48;
       start += spacing) {
    runs[count++] = rowAt(grey, stride, y0 + start) + x0;
  }
  // Pairs of columns, a chunk at a time; each pair lies in one cell (f >= 2).
  const int32_t shift = log2Of(f);
  const MotionKernels& kernels = activeMotionKernels();
  uint16_t pairs[256];
  for (int32_t offset = 0; offset < width; offset += 512) {
    const int32_t bytes = width - offset < 512 ? width - offset : 512;
    kernels.columnPairs(runs, count, stride, offset, bytes, pairs);
    for (int32_t i = 0; i < bytes / 2; ++i) sums[(offset + 2 * i) >> shift] += pairs[i];
  }
}

// Cell sums of one row band over cell rows [cellRow0, cellRow0 + cellRows):
// the even frame rows of each, across kRowBandRuns runs of kRowBandRunBytes
// pixels centred in equal shares of the `cells` cells from pixel column x0
// (fewer runs when the band is narrower; all of a band narrower than one
// run).
void rowBandSums(const uint8_t* grey, int32_t stride, int32_t f, int32_t x0, int32_t cellRow0, int32_t cellRows,
                 int32_t cells, int32_t* sums) {
  static_assert(kRowBandRuns == 2 && kRowBandRunBytes % 8 == 0 && kRowBandRunBytes * kRowBandRuns / 4 * 510 < 65536);
  const int32_t width = cells * f;
  const int32_t runs = width / kRowBandRunBytes < kRowBandRuns ? width / kRowBandRunBytes : kRowBandRuns;
  if (runs == 0) {
    for (int32_t cy = 0; cy < cellRows; ++cy) {
      int32_t sum = 0;
      for (int32_t y = (cellRow0 + cy) * f; y < (cellRow0 + cy + 1) * f; y += 2) {
        const uint8_t* row = rowAt(grey, stride, y);
        for (int32_t x = x0; x < x0 + width; ++x) sum += row[x];
      }
      sums[cy] = sum;
    }
    return;
  }
  const int32_t first = x0 + width / (2 * runs) - kRowBandRunBytes / 2;
  const int32_t second = x0 + 3 * width / 4 - kRowBandRunBytes / 2;
  const uint8_t* top = rowAt(grey, stride, cellRow0 * f);
  activeMotionKernels().rowRuns(top + first, runs == 2 ? top + second : nullptr, stride, f, cellRows, sums);
}

}  // namespace

const MotionKernels& plainMotionKernels() {
  static constexpr MotionKernels kPlain = {columnPairsPlain, rowRunsPlain, absoluteDifferencesPlain};
  return kPlain;
}

const MotionKernels& activeMotionKernels() {
#if FOLVEX_NEON_KERNELS
  if (neonRuns()) return neonMotionKernels();
#endif
  return plainMotionKernels();
}

namespace {

}  // namespace

int32_t motionCellSize(int32_t width, int32_t height) {
  const int32_t side = width > height ? width : height;
  int32_t f = 1;
  // side / f rounded up, without forming side + f - 1.
  while (side / f + (side % f != 0) > kMotionSide) f *= 2;
  return f;
}

void computeMotionProfiles(const uint8_t* grey, int32_t stride, int32_t width, int32_t height,
                           MotionProfiles* out) {
  const int32_t f = motionCellSize(width, height);
  const int32_t cellColumns = width / f, cellRows = height / f;
  out->width = width;
  out->height = height;
  out->cell = f;
  const int32_t cx0 = cellColumns / 8, cy0 = cellRows / 8;
  const int32_t halfWidth = (cellColumns - 2 * cx0) / 2, halfHeight = (cellRows - 2 * cy0) / 2;
  out->halfWidth = halfWidth;
  out->halfHeight = halfHeight;
  out->valid = halfWidth >= 2 && halfHeight >= 2 && f <= kMaxMotionCell;
  for (bool& w : out->weighed) w = false;
  if (!out->valid) return;
  const int32_t x0 = cx0 * f;
  int32_t sums[kMotionSide];
  out->columns = 2 * halfWidth - 1;
  out->rows = 2 * halfHeight - 1;
  columnBandSums(grey, stride, f, x0, cy0 * f, halfHeight * f, 2 * halfWidth, sums);
  out->weighed[0] = scaledDifferences(sums, 2 * halfWidth, out->top);
  columnBandSums(grey, stride, f, x0, (cy0 + halfHeight) * f, halfHeight * f, 2 * halfWidth, sums);
  out->weighed[1] = scaledDifferences(sums, 2 * halfWidth, out->bottom);
  rowBandSums(grey, stride, f, x0, cy0, 2 * halfHeight, halfWidth, sums);
  out->weighed[2] = scaledDifferences(sums, 2 * halfHeight, out->left);
  rowBandSums(grey, stride, f, x0 + halfWidth * f, cy0, 2 * halfHeight, halfWidth, sums);
  out->weighed[3] = scaledDifferences(sums, 2 * halfHeight, out->right);
}

Motion compareMotionProfiles(const MotionProfiles& previous, const MotionProfiles& current) {
  if (!previous.valid || !current.valid || previous.width != current.width || previous.height != current.height) {
    return {false, false, 0, 0};
  }
  const int32_t* before[4] = {previous.top, previous.bottom, previous.left, previous.right};
  const int32_t* after[4] = {current.top, current.bottom, current.left, current.right};
  Shift shifts[4];
  for (int32_t i = 0; i < 4; ++i) {
    shifts[i] = previous.weighed[i] && current.weighed[i]
                    ? bestShift(before[i], after[i], i < 2 ? current.columns : current.rows)
                    : Shift{false, false, 0, 0};
  }
  // A band with nothing in it (blank paper across a whole half) says
  // nothing; the move is known once a column band and a row band say it.
  if ((!shifts[0].measured && !shifts[1].measured) || (!shifts[2].measured && !shifts[3].measured)) {
    return {false, false, 0, 0};
  }
  const int32_t f = current.cell;
  Motion motion{true, false, 0, 0};
  int32_t largest = 0;
  for (const Shift& s : shifts) {
    if (!s.measured) continue;
    motion.offRange = motion.offRange || s.offRange;
    if (s.mismatch > motion.mismatch) motion.mismatch = s.mismatch;
    const int32_t move = absolute32(s.shift16) * f;
    if (move > largest) largest = move;
  }
  // Bands that move apart turn the page: extrapolate to about the corners.
  const int64_t across = static_cast<int64_t>(current.width / f) + current.height / f;
  int64_t turn = 0;
  if (shifts[0].measured && shifts[1].measured) {
    const int64_t dx = absolute(static_cast<int64_t>(shifts[0].shift16 - shifts[1].shift16) * f);
    turn = dx * across / (2 * current.halfHeight);
  }
  if (shifts[2].measured && shifts[3].measured) {
    const int64_t dy = absolute(static_cast<int64_t>(shifts[2].shift16 - shifts[3].shift16) * f);
    const int64_t turnY = dy * across / (2 * current.halfWidth);
    if (turnY > turn) turn = turnY;
  }
  // Clamped: only a frame of millions of pixels a side could pass it.
  const int64_t move = largest + turn;
  motion.move16 = static_cast<int32_t>(move < INT32_MAX ? move : INT32_MAX);
  return motion;
}

int32_t centralTexture(const uint8_t* grey, int32_t stride, int32_t width, int32_t height) {
  const int32_t f = motionCellSize(width, height);
  const int32_t cellColumns = width / f, cellRows = height / f;
  const int32_t side = 256 / f;
  const int32_t w = side < cellColumns ? side : cellColumns, h = side < cellRows ? side : cellRows;
  if (w < 3 || h < 3) return 0;
  const int32_t x0 = (cellColumns - w) / 2, y0 = (cellRows - h) / 2;
  // Cells on even offsets only: differences two apart stay among them.
  const int32_t across = (w + 1) / 2, down = (h + 1) / 2;
  // Two rows of each cell, its first and its middle one (the one row of a
  // cell of 1).
  const int32_t rowStep = f > 1 ? f / 2 : 1, rowsRead = f > 1 ? 2 : 1;
  int32_t above[128];
  int64_t sum = 0;
  for (int32_t j = 0; j < down; ++j) {
    const uint8_t* top = rowAt(grey, stride, (y0 + 2 * j) * f) + static_cast<int64_t>(x0) * f;
    // (A cell of 1 has no second row, and its pointer is not formed.)
    const uint8_t* middle = f > 1 ? rowAt(top, stride, rowStep) : top;
    int32_t left = 0;
    int32_t rowSum = 0;  // this lattice row's differences: across x f <= 128, so at most 2 x 128 x 2 x 255
    for (int32_t i = 0; i < across; ++i) {
      const int64_t at = static_cast<int64_t>(2 * i) * f;
      int32_t cell;
      if (f == 4) {
        cell = foldPairs32(bytePairs32(loadWord32(top + at)) + bytePairs32(loadWord32(middle + at)));
      } else if (f == 1) {
        cell = top[at];
      } else {
        cell = 0;
        for (int32_t x = 0; x < f; ++x) cell += top[at + x] + middle[at + x];
      }
      if (i > 0) rowSum += absolute32(cell - left);
      if (j > 0) rowSum += absolute32(cell - above[i]);
      left = cell;
      above[i] = cell;
    }
    sum += rowSum;
  }
  return static_cast<int32_t>(sum * 1000 / (static_cast<int64_t>(f) * rowsRead * across * down));
}

}  // namespace folvex
