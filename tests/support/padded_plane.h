// Planes with padded rows, for the tests of routines that take row strides:
// rows of `width` elements `stride` elements apart, every byte between the
// rows holding a sentinel. An input's sentinel must not change any result;
// an output's must still be there after the call.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace folvex::testing {

// The rows of `dense` (`width` elements each) `stride` elements apart, the
// padding filled with `sentinel` bytes. The plane ends with its last row's
// last element, as a camera's last row may, so a read past it shows under
// ASan; an input copied into a Guarded (guarded_bytes.h) faults on every
// target.
template <typename T>
std::vector<T> paddedRows(const T* dense, int32_t width, int32_t rows, int32_t stride, uint8_t sentinel) {
  if (rows <= 0 || width <= 0) return {};
  std::vector<T> plane(static_cast<size_t>(rows - 1) * static_cast<size_t>(stride) + static_cast<size_t>(width));
  std::memset(plane.data(), sentinel, plane.size() * sizeof(T));
  for (int32_t y = 0; y < rows; ++y) {
    std::memcpy(plane.data() + static_cast<size_t>(y) * static_cast<size_t>(stride),
                dense + static_cast<size_t>(y) * static_cast<size_t>(width), static_cast<size_t>(width) * sizeof(T));
  }
  return plane;
}

template <typename T>
std::vector<T> paddedRows(const std::vector<T>& dense, int32_t width, int32_t rows, int32_t stride,
                          uint8_t sentinel) {
  return paddedRows(dense.data(), width, rows, stride, sentinel);
}

// An output plane of `rows` rows `stride` elements apart between two guard
// zones, every byte set to `sentinel` first, so a skipped byte cannot match
// by chance and a write into the padding or around the plane shows.
template <typename T>
class PaddedOutput {
 public:
  static constexpr size_t kGuard = 64;

  PaddedOutput(int32_t width, int32_t rows, int32_t stride, uint8_t sentinel)
      : width_(static_cast<size_t>(width)),
        rows_(static_cast<size_t>(rows)),
        stride_(static_cast<size_t>(stride)),
        sentinel_(sentinel),
        all_(2 * kGuard + rows_ * stride_) {
    std::memset(all_.data(), sentinel, all_.size() * sizeof(T));
  }

  T* data() { return all_.data() + kGuard; }
  // Writes the rows from `dense` (`width` elements each), for routines that
  // work in place.
  void fill(const T* dense) {
    for (size_t y = 0; y < rows_; ++y) std::memcpy(data() + y * stride_, dense + y * width_, width_ * sizeof(T));
  }
  // The routines' stride, in bytes.
  int32_t strideBytes() const { return static_cast<int32_t>(stride_ * sizeof(T)); }

  // The rows' elements, dense.
  std::vector<T> rows() const {
    std::vector<T> dense;
    for (size_t y = 0; y < rows_; ++y) {
      const auto row = all_.begin() + static_cast<ptrdiff_t>(kGuard + y * stride_);
      dense.insert(dense.end(), row, row + static_cast<ptrdiff_t>(width_));
    }
    return dense;
  }

  // Whether every byte outside the rows still holds the sentinel.
  bool paddingIntact() const {
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(all_.data());
    const size_t rowStart = kGuard * sizeof(T), rowBytes = width_ * sizeof(T), step = stride_ * sizeof(T);
    for (size_t n = 0; n < all_.size() * sizeof(T); ++n) {
      const bool inRow = n >= rowStart && n < rowStart + rows_ * step && (n - rowStart) % step < rowBytes;
      if (!inRow && bytes[n] != sentinel_) return false;
    }
    return true;
  }

 private:
  size_t width_, rows_, stride_;
  uint8_t sentinel_;
  std::vector<T> all_;
};

// Both outputs kept every byte outside their rows and hold the same rows.
template <typename Output>
void expectSameRows(const Output& reference, const Output& tested) {
  ASSERT_TRUE(reference.paddingIntact()) << "the reference wrote outside its rows";
  ASSERT_TRUE(tested.paddingIntact()) << "wrote outside its rows";
  ASSERT_EQ(reference.rows(), tested.rows());
}

}  // namespace folvex::testing
