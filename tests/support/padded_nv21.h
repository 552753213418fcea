// NV21 frames as two padded planes (padded_plane.h), for the tests of the
// routines that take a stride per plane.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "support/guarded_bytes.h"
#include "support/padded_plane.h"
#include "yuv/nv21_frame.h"

namespace folvex::testing {

// The planes of a dense width x height frame at the given strides, with
// `sentinel` in the padding; each plane ends with its last row, right
// before an inaccessible page.
class PaddedNv21Input {
 public:
  PaddedNv21Input(const uint8_t* dense, int32_t width, int32_t height, int32_t lumaStride, int32_t chromaStride,
                  uint8_t sentinel)
      : lumaStride_(lumaStride),
        chromaStride_(chromaStride),
        luma_(paddedRows(dense, width, height, lumaStride, sentinel)),
        chroma_(paddedRows(dense + static_cast<size_t>(width) * static_cast<size_t>(height), width, height / 2,
                           chromaStride, sentinel)) {}
  Nv21Planes planes() const { return {luma_.data(), lumaStride_, chroma_.data(), chromaStride_}; }

 private:
  int32_t lumaStride_, chromaStride_;
  Guarded<uint8_t> luma_, chroma_;
};

// An output frame's two planes between guards, every byte `sentinel` first.
class PaddedNv21Output {
 public:
  PaddedNv21Output(int32_t width, int32_t height, int32_t lumaStride, int32_t chromaStride, uint8_t sentinel)
      : width_(width),
        height_(height),
        luma_(width, height, lumaStride, sentinel),
        chroma_(width, height / 2, chromaStride, sentinel) {}
  MutableNv21Planes planes() { return {luma_.data(), luma_.strideBytes(), chroma_.data(), chroma_.strideBytes()}; }
  // The rows of a dense frame, for routines that work in place.
  void fill(const uint8_t* dense) {
    luma_.fill(dense);
    chroma_.fill(dense + static_cast<size_t>(width_) * static_cast<size_t>(height_));
  }
  bool paddingIntact() const { return luma_.paddingIntact() && chroma_.paddingIntact(); }
  // The frame's bytes, dense: luma rows, then chroma rows.
  std::vector<uint8_t> rows() const {
    std::vector<uint8_t> all = luma_.rows(), below = chroma_.rows();
    all.insert(all.end(), below.begin(), below.end());
    return all;
  }

 private:
  int32_t width_, height_;
  PaddedOutput<uint8_t> luma_, chroma_;
};

}  // namespace folvex::testing
