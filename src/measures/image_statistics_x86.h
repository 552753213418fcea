// The x86 statistics kernel, written once over the vector type T of
// x86_vectors.h (instantiated by image_statistics_sse2.cc and _avx2.cc).
// It reads only the frame bytes the plain loop reads. A gradient row's last
// columns go through one vector that overlaps the one before, its repeated
// lanes masked out of the sums; the intensity tail and rows narrower than a
// vector take the plain steps.
//
// Sums of bytes go through the sum-of-absolute-differences instruction into
// 64-bit lanes. Squares are summed in 32-bit lanes and moved into 64-bit ones
// before they could pass 2^31: a lane gains at most 4 * 255^2 per vector for
// intensities and 4 * 510^2 for gradients.
#pragma once

#include <cstddef>
#include <cstdint>

#include "measures/image_statistics_steps.h"
#include "measures/x86_vectors.h"
#include "support/always_inline.h"

namespace folvex {
namespace {

constexpr int kIntensityFlush = 4096;
constexpr int kGradientFlush = 1024;

// The value, out of the compiler's sight: clang would otherwise split
// acc + (x + y) into (acc + x) + y, two dependent adds per vector.
template <class V>
FOLVEX_ALWAYS_INLINE inline V opaque(V v) {
  __asm__("" : "+x"(v));
  return v;
}

template <class T>
struct WideSums {
  using V = typename T::V;
  V sum = T::zero();      // 64-bit lanes
  V squares = T::zero();  // 64-bit lanes
  V partial = T::zero();  // 32-bit lanes of squares
  int pending = 0;

  static V widen32(V v) { return T::add64(T::unpackLow32(v, T::zero()), T::unpackHigh32(v, T::zero())); }

  void flush() {
    squares = T::add64(squares, widen32(partial));
    partial = T::zero();
    pending = 0;
  }

  void finish(StatisticSums& s) {
    flush();
    int64_t sums[T::kBytes / 8], squareSums[T::kBytes / 8];
    T::store(reinterpret_cast<uint8_t*>(sums), sum);
    T::store(reinterpret_cast<uint8_t*>(squareSums), squares);
    for (int i = 0; i < T::kBytes / 8; ++i) {
      s.sum += sums[i];
      s.sumOfSquares += squareSums[i];
    }
  }
};

template <class T, typename Lane>
void foldVectorExtremes(StatisticSums& s, typename T::V low, typename T::V high) {
  constexpr int kLanes = T::kBytes / static_cast<int>(sizeof(Lane));
  Lane lows[kLanes], highs[kLanes];
  T::store(reinterpret_cast<uint8_t*>(lows), low);
  T::store(reinterpret_cast<uint8_t*>(highs), high);
  foldExtremes(s, lows, highs, kLanes);
}

// One run of `count` vectors from p. Once the pixel lanes hold 0 and 255
// the minimum and maximum can go no further and the runs stop tracking
// them (kExtremes false): two vector operations in ten less.
template <class T, bool kExtremes>
void intensityRun(const uint8_t* p, int32_t count, typename T::V& low, typename T::V& high, WideSums<T>& wide) {
  using V = typename T::V;
  const V evenMask = T::splat16(0x00FF);
  V lo = low, hi = high, sum = wide.sum, partial = wide.partial;
  for (const uint8_t* end = p + count * T::kBytes; p != end; p += T::kBytes) {
    const V v = T::load(p);
    if (kExtremes) {
      lo = T::minU8(lo, v);
      hi = T::maxU8(hi, v);
    }
    sum = T::add64(sum, T::sumAbsDiff8(v, T::zero()));
    const V even = T::bitAnd(v, evenMask), odd = T::template shiftRight16<8>(v);
    partial = T::add32(partial, opaque(T::add32(T::madd16(even, even), T::madd16(odd, odd))));
  }
  low = lo;
  high = hi;
  wide.sum = sum;
  wide.partial = partial;
}

template <class T>
void intensitySums(const uint8_t* pixels, int64_t n, StatisticSums& s) {
  using V = typename T::V;
  constexpr int32_t kRun = 256;  // vectors between two looks at the extremes
  V low = T::splat8(0xFF), high = T::zero();
  WideSums<T> wide;
  bool extremesOpen = true;
  int64_t i = 0;
  while (n - i >= T::kBytes) {
    const int64_t left = (n - i) / T::kBytes;
    const int32_t count = static_cast<int32_t>(left < kRun ? left : kRun);
    if (extremesOpen) {
      intensityRun<T, true>(pixels + i, count, low, high, wide);
      extremesOpen = !T::anyZero8(low) || !T::anyZero8(T::bitXor(high, T::splat8(0xFF)));
    } else {
      intensityRun<T, false>(pixels + i, count, low, high, wide);
    }
    i += static_cast<int64_t>(count) * T::kBytes;
    wide.pending += count;
    if (wide.pending > kIntensityFlush - kRun) wide.flush();
  }
  wide.finish(s);
  if (i > 0) foldVectorExtremes<T, uint8_t>(s, low, high);
  for (; i < n; ++i) accumulate(s, pixels[i]);
}

// Larger minus smaller: measured faster here than the two saturating
// subtractions joined by an or, for the same count.
template <class T>
typename T::V absDiff8(typename T::V a, typename T::V b) {
  return T::sub8(T::maxU8(a, b), T::minU8(a, b));
}

// Gradient sums: the gradients of a vector are added in 16-bit lanes (at
// most 2 * 510 per lane and vector, so a run of kShortRun = 32 vectors stays
// below 2^15, as the signed multiply-add that widens them needs), then in
// 32-bit lanes, then in 64-bit ones together with the squares once more
// than kGradientFlush - kShortRun vectors are pending (at most 2 * 1020 and
// 4 * 510^2 per 32-bit lane and vector: the at most 1025 vectors, a run and
// a row's tail vector after 992, stay below 2^31).
template <class T>
struct GradientLanes {
  using V = typename T::V;
  V low = T::splat16(0x7FFF), high = T::zero();
  V sum32 = T::zero();
  WideSums<T> wide;
};

// One run of `count` (1 to kShortRun) vectors of a row from column x. Once
// some lane's minimum is 0 the frame's minimum is known, and the runs stop
// tracking it (kMinimum false): two vector operations in twenty less.
template <class T, bool kMinimum>
void gradientRun(const uint8_t* row, const uint8_t* up, int32_t x, int32_t count, GradientLanes<T>& g) {
  using V = typename T::V;
  const V ones16 = T::splat16(1);
  V low = g.low, high = g.high, partial = g.wide.partial, sum16 = T::zero();
  for (int32_t k = 0; k < count; ++k, x += T::kBytes) {
    const V p = T::load(row + x), l = T::load(row + x - 1), u = T::load(up + x);
    V first, second;  // the vector's gradients as 16-bit words, in two halves
    T::pairSums16(absDiff8<T>(l, p), absDiff8<T>(u, p), &first, &second);
    if (kMinimum) low = T::minI16(low, T::minI16(first, second));
    high = T::maxI16(high, T::maxI16(first, second));
    sum16 = T::add16(sum16, opaque(T::add16(first, second)));
    partial = T::add32(partial, opaque(T::add32(T::madd16(first, first), T::madd16(second, second))));
  }
  g.low = low;
  g.high = high;
  g.wide.partial = partial;
  g.sum32 = T::add32(g.sum32, T::madd16(sum16, ones16));
}

// The row's last kBytes columns, from x - skip, of which the first skip were
// counted already: they join the minimum and maximum (a repeated value
// changes neither) but not the sums, for which their differences are zeroed.
template <class T>
void gradientTail(const uint8_t* row, const uint8_t* up, int32_t x, int32_t skip, bool minimum, GradientLanes<T>& g) {
  using V = typename T::V;
  x -= skip;
  const V p = T::load(row + x), l = T::load(row + x - 1), u = T::load(up + x);
  const V a = absDiff8<T>(l, p), b = absDiff8<T>(u, p);
  V first, second;
  T::pairSums16(a, b, &first, &second);
  if (minimum) g.low = T::minI16(g.low, T::minI16(first, second));
  g.high = T::maxI16(g.high, T::maxI16(first, second));
  const V keep = T::load(tailKeepMask(skip));
  T::pairSums16(T::bitAnd(a, keep), T::bitAnd(b, keep), &first, &second);
  g.sum32 = T::add32(g.sum32, T::madd16(T::add16(first, second), T::splat16(1)));
  g.wide.partial = T::add32(g.wide.partial, T::add32(T::madd16(first, first), T::madd16(second, second)));
}

template <class T>
void gradientSums(const uint8_t* pixels, int32_t stride, int32_t width, int32_t height, StatisticSums& s) {
  constexpr int kLanes = T::kBytes;
  constexpr int32_t kShortRun = 32;
  GradientLanes<T> g;
  bool anyVector = false, minimumKnown = false;
  const ptrdiff_t step = stride;
  for (int32_t y = 1; y < height; ++y) {
    const uint8_t* row = pixels + y * step;
    const uint8_t* up = row - step;
    int32_t x = 1;
    while (x + kLanes <= width) {
      const int32_t left = (width - x) / kLanes;
      const int32_t count = left < kShortRun ? left : kShortRun;
      if (minimumKnown) {
        gradientRun<T, false>(row, up, x, count, g);
      } else {
        gradientRun<T, true>(row, up, x, count, g);
        minimumKnown = T::anyZero16(g.low);
      }
      x += count * kLanes;
      g.wide.pending += count;
      if (x < width && x + kLanes > width) {
        gradientTail<T>(row, up, x, x + kLanes - width, !minimumKnown, g);
        x = width;
        g.wide.pending += 1;
      }
      if (g.wide.pending > kGradientFlush - kShortRun) {
        g.wide.flush();
        g.wide.sum = T::add64(g.wide.sum, WideSums<T>::widen32(g.sum32));
        g.sum32 = T::zero();
      }
      anyVector = true;
    }
    for (; x < width; ++x) accumulate(s, gradientAt(row, up, x));
  }
  g.wide.sum = T::add64(g.wide.sum, WideSums<T>::widen32(g.sum32));
  g.wide.finish(s);
  if (anyVector) foldVectorExtremes<T, int16_t>(s, g.low, g.high);
}

template <class T>
void frameSumsX86(const uint8_t* pixels, int32_t stride, int32_t width, int32_t height, StatisticSums* intensity,
                  StatisticSums* gradient) {
  // A dense frame is one run of pixels; padded rows go one by one.
  if (stride == width) {
    intensitySums<T>(pixels, static_cast<int64_t>(width) * height, *intensity);
  } else {
    for (int32_t y = 0; y < height; ++y) intensitySums<T>(pixels + static_cast<ptrdiff_t>(y) * stride, width, *intensity);
  }
  gradientSums<T>(pixels, stride, width, height, *gradient);
}

}  // namespace
}  // namespace folvex
