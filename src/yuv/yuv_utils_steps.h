// The element steps of the frame geometry, shared by the plain kernels and
// the vector kernels' ends. An element is E bytes: 1 for luma, 2 for a
// V, U pair, which always moves whole.
#pragma once

#include <cstddef>
#include <cstdint>

namespace folvex::geometry {
// Internal linkage: each kernel file compiles these for its own instruction
// set, and no copy may stand in for another file's.
namespace {

template <int E>
inline void swapElements(uint8_t* a, uint8_t* b) {
  static_assert(E == 1 || E == 2);
  if constexpr (E == 1) {
    const uint8_t t = *a;
    *a = *b;
    *b = t;
  } else {
    const uint8_t v = a[0];
    const uint8_t u = a[1];
    a[0] = b[0];
    a[1] = b[1];
    b[0] = v;
    b[1] = u;
  }
}

// row[count - 1 - k] <-> row[k], in place.
template <int E>
inline void mirrorElements(uint8_t* row, int32_t count) {
  for (int32_t k = 0; k < count / 2; ++k) {
    swapElements<E>(row + E * static_cast<ptrdiff_t>(k), row + E * static_cast<ptrdiff_t>(count - 1 - k));
  }
}

// mirror(row) for each of `rowCount` rows `stride` bytes apart.
template <class Mirror>
inline void forEachRow(uint8_t* rows, int32_t stride, int32_t rowCount, Mirror mirror) {
  const ptrdiff_t step = stride;
  for (int32_t r = 0; r < rowCount; ++r, rows += step) mirror(rows);
}

// destination[count - 1 - n] = source[n].
template <int E>
inline void reverseElements(const uint8_t* source, uint8_t* destination, size_t count) {
  for (size_t n = 0; n < count; ++n) {
    for (int b = 0; b < E; ++b) destination[E * (count - 1 - n) + b] = source[E * n + b];
  }
}

// Clockwise quarter turn of a width x height plane of elements: element
// (height - 1 - i) of destination row j is element j of source row i.
template <int E>
inline void rotateElements90(const uint8_t* source, int32_t sourceStride, int32_t width, int32_t height,
                             uint8_t* destination, int32_t destinationStride) {
  const size_t w = static_cast<size_t>(width);
  const size_t h = static_cast<size_t>(height);
  for (size_t i = 0; i < h; ++i) {
    const uint8_t* row = source + static_cast<ptrdiff_t>(i) * sourceStride;
    for (size_t j = 0; j < w; ++j) {
      uint8_t* out = destination + static_cast<ptrdiff_t>(j) * destinationStride + E * (h - 1 - i);
      for (int b = 0; b < E; ++b) out[b] = row[E * j + b];
    }
  }
}

}  // namespace
}  // namespace folvex::geometry
