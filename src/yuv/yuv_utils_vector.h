// Shared shape of the vector kernels, instantiated once per instruction set
// (yuv_utils_sse2.cc, yuv_utils_avx2.cc, yuv_utils_neon.cc). Everything here
// has internal linkage, so code built for one instruction set never stands
// in for another's.
//
// A traits type T gives V (a vector of T::kBytes bytes), load/store
// (unaligned), the in-register reversal of bytes and of two-byte pairs and,
// for reverseCopy, kPrefetchBack and kPrefetchFrom (0 and 0: no prefetch);
// for the x86 quarter turn also kLanes (128-bit lanes per vector), the
// interleaves of E-byte elements within each lane and storeLanes(p, v, step),
// which stores lane l of v at p + l * step.
#pragma once

#include <cstddef>
#include <cstdint>

#include "yuv/yuv_utils_steps.h"

namespace folvex::geometry {
namespace {

template <class T, int E>
inline typename T::V reversedVector(typename T::V v) {
  if constexpr (E == 1) {
    return T::reverseBytes(v);
  } else {
    return T::reversePairs(v);
  }
}

// Bytes from p to the next multiple of kV, or kV when that would split an
// element (then alignment is not worth a split element's scalar fix-up).
template <size_t kV, int E>
inline size_t bytesToAlignment(const uint8_t* p) {
  const size_t misalignment = reinterpret_cast<uintptr_t>(p) % kV;
  const size_t gap = misalignment == 0 ? 0 : kV - misalignment;
  return gap % E == 0 ? gap : kV;
}

// In-place reversal of `count` elements. Works inwards from both ends one
// vector at a time, every byte loaded before any store that covers it; the
// stores of the left end are aligned (the right end's too when the row
// length is a multiple of the vector). The two overlapping vectors at each
// end of the start, and at the middle, share bytes that both give the same
// value; a middle shorter than a vector goes element by element.
template <class T, int E>
void mirrorRow(uint8_t* row, int32_t count) {
  using V = typename T::V;
  constexpr size_t kV = T::kBytes;
  size_t left = 0;
  size_t right = static_cast<size_t>(count) * E;
  const size_t gap = bytesToAlignment<kV, E>(row);
  if (gap != 0 && right >= 2 * (gap + kV)) {
    const V a0 = T::load(row);
    const V b0 = T::load(row + right - kV);
    const V a1 = T::load(row + gap);
    const V b1 = T::load(row + right - gap - kV);
    T::store(row, reversedVector<T, E>(b0));
    T::store(row + right - kV, reversedVector<T, E>(a0));
    T::store(row + gap, reversedVector<T, E>(b1));
    T::store(row + right - gap - kV, reversedVector<T, E>(a1));
    left = gap + kV;
    right -= gap + kV;
  }
  while (right - left >= 2 * kV) {
    const V a = T::load(row + left);
    const V b = T::load(row + right - kV);
    T::store(row + left, reversedVector<T, E>(b));
    T::store(row + right - kV, reversedVector<T, E>(a));
    left += kV;
    right -= kV;
  }
  if (right - left >= kV) {
    const V a = T::load(row + left);
    const V b = T::load(row + right - kV);
    T::store(row + left, reversedVector<T, E>(b));
    T::store(row + right - kV, reversedVector<T, E>(a));
    return;
  }
  mirrorElements<E>(row + left, static_cast<int32_t>((right - left) / E));
}

// Destination vectors from byte d while they fit, each from the source
// bytes that end where the destination's begin from its end; with
// kPrefetchBack, the source line that many bytes further down is
// prefetched. Returns where it stopped.
template <class T, int E, size_t kPrefetchBack>
inline size_t reverseVectors(const uint8_t* source, uint8_t* destination, size_t bytes, size_t d) {
  constexpr size_t kV = T::kBytes;
  for (; d + kV <= bytes; d += kV) {
    const size_t from = bytes - kV - d;
    if constexpr (kPrefetchBack != 0) {
      // In integers: the address may lie before the source (a prefetch
      // never faults), which pointer arithmetic may not express.
      __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(source + from) - kPrefetchBack));
    }
    T::store(destination + d, reversedVector<T, E>(T::load(source + from)));
  }
  return d;
}

// destination[count - 1 - n] = source[n] for `count` elements. The first
// and last vectors are unaligned and overlap their neighbours; the stores
// between them are aligned. The source is read backwards, which the x86
// hardware prefetchers follow poorly for planes beyond the second-level
// cache: from T::kPrefetchFrom bytes on, T::kPrefetchBack further down the
// source are prefetched (measured at 1920 x 1080: the half turn in 0.85 to
// 0.9 of the time without; at 640 x 480, whose frame stays in the cache,
// the prefetches only cost).
template <class T, int E>
void reverseCopy(const uint8_t* source, uint8_t* destination, size_t count) {
  constexpr size_t kV = T::kBytes;
  const size_t bytes = count * E;
  if (bytes < kV) {
    reverseElements<E>(source, destination, count);
    return;
  }
  // Destination bytes [d, d + kV) come from source bytes [bytes - d - kV, bytes - d).
  T::store(destination, reversedVector<T, E>(T::load(source + (bytes - kV))));
  size_t d = bytesToAlignment<kV, E>(destination);
  if (T::kPrefetchBack != 0 && bytes >= T::kPrefetchFrom) {
    d = reverseVectors<T, E, T::kPrefetchBack>(source, destination, bytes, d);
  } else {
    d = reverseVectors<T, E, 0>(source, destination, bytes, d);
  }
  if (d < bytes) T::store(destination + (bytes - kV), reversedVector<T, E>(T::load(source)));
}

// Visits the tiles of a quarter turn: `tile(i0, j0)` for tiles of
// tileRows x tileCols source elements covering a rows x cols plane
// (rows >= tileRows, cols >= tileCols). Tiles overlap where the sizes are
// not multiples (kernels are pure, so shared outputs get equal values): the
// last tile of a row or column is moved back to end at the edge, and when
// `alignedCol` (below tileCols) is not 0, a first tile at column 0 precedes
// tiles starting at alignedCol, where loads are aligned.
//
// Order: strips of `blockCols` tiles side by side (at most 8), each walked
// top to bottom in blocks of `blockRows` tiles, column by column inside a
// block. A block's destination rows get blockRows x tileRows contiguous
// elements (whole cache lines) while in the first-level cache, and a block
// touches few enough pages of source and destination for the TLB.
template <class Tile>
inline void forEachTile(size_t rows, size_t cols, size_t tileRows, size_t tileCols, size_t blockRows,
                        size_t blockCols, size_t alignedCol, Tile tile) {
  size_t j = 0;
  while (j < cols) {
    size_t starts[8];
    size_t count = 0;
    for (; count < blockCols && count < 8 && j < cols; ++count) {
      starts[count] = j + tileCols <= cols ? j : cols - tileCols;
      j = j < alignedCol ? alignedCol : j + tileCols;
    }
    for (size_t top = 0; top < rows; top += blockRows * tileRows) {
      for (size_t n = 0; n < count; ++n) {
        for (size_t i = top; i < top + blockRows * tileRows && i < rows; i += tileRows) {
          tile(i + tileRows <= rows ? i : rows - tileRows, starts[n]);
        }
      }
    }
  }
}

// The first column (of E-byte elements) whose loads from `plane` are aligned
// to kV bytes, or 0 when no column is.
template <size_t kV, int E>
inline size_t alignedColumn(const uint8_t* plane) {
  const size_t gap = bytesToAlignment<kV, E>(plane);
  return gap < kV ? gap / E : 0;
}

// Transposes, within each 128-bit lane, the n x n matrix of E-byte elements
// held in x[0..n-1] (n = 16 / E elements per lane). Interleaving register k
// with register k + n/2, n/2 times over, rotates each element's (row,
// column) address bits by one place per round; log2(n) rounds swap row and
// column. The fixed-count loops are unrolled (pragma) so the arrays live in
// registers instead of being copied through memory.
template <class T, int E>
inline void transposeLanes(typename T::V x[16 / E]) {
  using V = typename T::V;
  constexpr int n = 16 / E;
  constexpr int rounds = n == 16 ? 4 : 3;
#pragma GCC unroll 4
  for (int round = 0; round < rounds; ++round) {
    V y[n];
#pragma GCC unroll 8
    for (int k = 0; k < n / 2; ++k) {
      y[2 * k] = T::template interleaveLow<E>(x[k], x[k + n / 2]);
      y[2 * k + 1] = T::template interleaveHigh<E>(x[k], x[k + n / 2]);
    }
#pragma GCC unroll 16
    for (int k = 0; k < n; ++k) x[k] = y[k];
  }
}

// Clockwise quarter turn of a plane of E-byte elements by tiles of
// n x (n * kLanes) elements (n = 16 / E): one n x n tile per 128-bit lane,
// side by side. The tile's rows are loaded bottom row first, so a plain
// transpose is the turn, and every destination row of a lane's tile is one
// 16-byte store. Planes smaller than a tile go to `smaller`.
template <class T, int E>
inline void rotateTiles90(const uint8_t* source, int32_t sourceStride, int32_t width, int32_t height,
                          uint8_t* destination, int32_t destinationStride,
                          void (*smaller)(const uint8_t*, int32_t, int32_t, int32_t, uint8_t*, int32_t)) {
  using V = typename T::V;
  constexpr size_t n = 16 / E;
  constexpr size_t kCols = n * T::kLanes;
  if (static_cast<size_t>(width) < kCols || static_cast<size_t>(height) < n) {
    smaller(source, sourceStride, width, height, destination, destinationStride);
    return;
  }
  const size_t w = static_cast<size_t>(width);
  const size_t h = static_cast<size_t>(height);
  const ptrdiff_t ss = sourceStride, ds = destinationStride;
  // Strips of 8 (SSE2) or 4 (AVX2) tiles: 128 bytes of source row either way.
  forEachTile(h, w, n, kCols, 4, 8 / T::kLanes, alignedColumn<T::kBytes, E>(source), [&](size_t i0, size_t j0) {
    V x[n];
#pragma GCC unroll 16
    for (size_t t = 0; t < n; ++t) x[t] = T::load(source + static_cast<ptrdiff_t>(i0 + n - 1 - t) * ss + E * j0);
    transposeLanes<T, E>(x);
    uint8_t* out = destination + static_cast<ptrdiff_t>(j0) * ds + E * (h - n - i0);
#pragma GCC unroll 16
    for (size_t c = 0; c < n; ++c) T::storeLanes(out + static_cast<ptrdiff_t>(c) * ds, x[c], n * ds);
  });
}

}  // namespace
}  // namespace folvex::geometry
