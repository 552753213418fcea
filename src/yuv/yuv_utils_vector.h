// Shared shape of the vector kernels, instantiated once per instruction set
// (yuv_utils_sse2.cc, yuv_utils_avx2.cc, yuv_utils_neon.cc). Everything here
// has internal linkage, so code built for one instruction set never stands
// in for another's.
//
// A traits type T gives V (a vector of T::kBytes bytes), load/store
// (unaligned) and the in-register reversal of bytes and of two-byte pairs.
#pragma once

#include <cstddef>
#include <cstdint>

namespace folvex::geometry {
namespace {

// Element e of a row: `E` bytes (1 for luma, 2 for a V, U pair).
template <int E>
inline void swapElements(uint8_t* a, uint8_t* b) {
  for (int n = 0; n < E; ++n) {
    const uint8_t t = a[n];
    a[n] = b[n];
    b[n] = t;
  }
}

template <class T, int E>
inline typename T::V reverseElements(typename T::V v) {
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
    T::store(row, reverseElements<T, E>(b0));
    T::store(row + right - kV, reverseElements<T, E>(a0));
    T::store(row + gap, reverseElements<T, E>(b1));
    T::store(row + right - gap - kV, reverseElements<T, E>(a1));
    left = gap + kV;
    right -= gap + kV;
  }
  while (right - left >= 2 * kV) {
    const V a = T::load(row + left);
    const V b = T::load(row + right - kV);
    T::store(row + left, reverseElements<T, E>(b));
    T::store(row + right - kV, reverseElements<T, E>(a));
    left += kV;
    right -= kV;
  }
  if (right - left >= kV) {
    const V a = T::load(row + left);
    const V b = T::load(row + right - kV);
    T::store(row + left, reverseElements<T, E>(b));
    T::store(row + right - kV, reverseElements<T, E>(a));
    return;
  }
  while (right - left >= 2 * E) {
    swapElements<E>(row + left, row + right - E);
    left += E;
    right -= E;
  }
}

// destination[count - 1 - n] = source[n] for `count` elements. The first
// and last vectors are unaligned and overlap their neighbours; the stores
// between them are aligned.
template <class T, int E>
void reverseCopy(const uint8_t* source, uint8_t* destination, size_t count) {
  constexpr size_t kV = T::kBytes;
  const size_t bytes = count * E;
  if (bytes < kV) {
    for (size_t n = 0; n < count; ++n) {
      for (int b = 0; b < E; ++b) destination[(count - 1 - n) * E + b] = source[n * E + b];
    }
    return;
  }
  // Destination bytes [d, d + kV) come from source bytes [bytes - d - kV, bytes - d).
  T::store(destination, reverseElements<T, E>(T::load(source + (bytes - kV))));
  size_t d = bytesToAlignment<kV, E>(destination);
  for (; d + kV <= bytes; d += kV) {
    T::store(destination + d, reverseElements<T, E>(T::load(source + (bytes - kV - d))));
  }
  if (d < bytes) T::store(destination + (bytes - kV), reverseElements<T, E>(T::load(source)));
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

}  // namespace
}  // namespace folvex::geometry
