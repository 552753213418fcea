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

// In-place reversal of `count` elements. Works inwards from both ends one
// vector at a time; a middle of one to two vectors is done by two
// overlapping vectors, both loaded before either is stored (every byte they
// share gets the same value from both), and a shorter middle element-wise.
template <class T, int E>
void mirrorRow(uint8_t* row, int32_t count) {
  constexpr size_t kV = T::kBytes;
  size_t left = 0;
  size_t right = static_cast<size_t>(count) * E;
  while (right - left >= 2 * kV) {
    const typename T::V a = T::load(row + left);
    const typename T::V b = T::load(row + right - kV);
    T::store(row + left, reverseElements<T, E>(b));
    T::store(row + right - kV, reverseElements<T, E>(a));
    left += kV;
    right -= kV;
  }
  if (right - left >= kV) {
    const typename T::V a = T::load(row + left);
    const typename T::V b = T::load(row + right - kV);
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

// destination[count - 1 - n] = source[n] for `count` elements. The last
// vector overlaps the one before it when the size is not a multiple.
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
  size_t n = 0;
  for (; n + kV <= bytes; n += kV) {
    T::store(destination + (bytes - kV - n), reverseElements<T, E>(T::load(source + n)));
  }
  if (n < bytes) T::store(destination, reverseElements<T, E>(T::load(source + (bytes - kV))));
}

// Visits the tiles of a quarter turn: `tile(i0, j0)` for tiles of
// tileRows x tileCols source elements covering a rows x cols plane; the last
// tile of a row or column is moved back to end at the edge and overlaps its
// neighbour (kernels are pure, so shared outputs get equal values).
template <class Tile>
inline void forEachTile(size_t rows, size_t cols, size_t tileRows, size_t tileCols, Tile tile) {
  for (size_t i = 0; i < rows; i += tileRows) {
    const size_t i0 = i + tileRows <= rows ? i : rows - tileRows;
    for (size_t j = 0; j < cols; j += tileCols) {
      const size_t j0 = j + tileCols <= cols ? j : cols - tileCols;
      tile(i0, j0);
    }
  }
}

}  // namespace
}  // namespace folvex::geometry
