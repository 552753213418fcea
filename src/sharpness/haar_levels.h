// The decomposition as every kernel set runs it (haar_wavelet.h has the
// layout): each level turns two rows of its input (frame bytes, or the
// approximation of the level before) into one row of 2 x 2 cells, and each
// cell into its average and three details with the row step on both rows
// and the column step on the results (haarCell). Details go straight to
// their places in the plane; the averages of levels 1 and 2 go, as bytes, to
// the workspace's approximations for the next level, so no level overwrites
// its own input and every plane entry is written once.
//
// The plain set takes every cell one at a time (kVectorCells = nullptr);
// a vector set passes the step that takes a row's leading cells several at
// a time, and the rest of the row goes through the same scalar steps.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sharpness/haar_wavelet.h"
#include "sharpness/sharpness_steps.h"

namespace folvex {
// Internal linkage: each kernel file compiles these for its own instruction
// set, and no copy may stand in for another file's.
namespace {

// A vector step over the leading cells of a cell row: takes cells 0 .. n - 1
// for some n <= half (the row's cell count) as cellRow below stores them,
// reads only those cells' input bytes and returns n.
using VectorCells = int32_t (*)(const uint8_t* top, const uint8_t* bottom, int32_t half, int32_t* upper,
                                int32_t* lower, uint8_t* averages);

// One cell row of a level: `top` and `bottom` are its two input rows of
// `width` values. Cell c's right detail goes to upper[half + c], its lower
// and corner details to lower[c] and lower[half + c] (half = width / 2), its
// average to averages[c], or, at level 3 (averages null), to upper[c]. An odd
// row's last value is carried by the row step and transformed by the column
// step, into upper and lower at width - 1.
template <VectorCells kVectorCells>
void cellRow(const uint8_t* top, const uint8_t* bottom, int32_t width, int32_t* upper, int32_t* lower,
             uint8_t* averages) {
  const int32_t half = width >> 1;
  int32_t c = 0;
  if constexpr (kVectorCells != nullptr) c = kVectorCells(top, bottom, half, upper, lower, averages);
  for (; c < half; ++c) {
    const HaarCell cell = haarCell(top[2 * c], top[2 * c + 1], bottom[2 * c], bottom[2 * c + 1]);
    upper[half + c] = cell.right;
    lower[c] = cell.lower;
    lower[half + c] = cell.corner;
    if (averages != nullptr) {
      averages[c] = static_cast<uint8_t>(cell.average);
    } else {
      upper[c] = cell.average;
    }
  }
  if (width & 1) {
    const HaarPair pair = haarPair(top[width - 1], bottom[width - 1]);
    upper[width - 1] = pair.average;
    lower[width - 1] = pair.detail;
  }
}

// The last input row of a level of odd height: the row step only.
inline void rowStepOnly(const uint8_t* row, int32_t width, int32_t* out) {
  const int32_t half = width >> 1;
  for (int32_t c = 0; c < half; ++c) {
    const HaarPair pair = haarPair(row[2 * c], row[2 * c + 1]);
    out[c] = pair.average;
    out[half + c] = pair.detail;
  }
  if (width & 1) out[width - 1] = row[width - 1];
}

// One level from its width x height input (row step inStride) into the
// plane (row step qw): cell row i gives plane rows i and height / 2 + i. The
// averages go to `averages` (row step width / 2), or, at level 3 (null),
// into the plane.
template <VectorCells kVectorCells>
void haarLevel(const uint8_t* in, ptrdiff_t inStride, int32_t width, int32_t height, int32_t* plane, int32_t qw,
               uint8_t* averages) {
  const int32_t cellRows = height >> 1;
  const ptrdiff_t planeStride = qw;
  for (int32_t i = 0; i < cellRows; ++i) {
    const uint8_t* top = in + 2 * i * inStride;
    uint8_t* rowAverages = averages == nullptr ? nullptr : averages + static_cast<ptrdiff_t>(i) * (width >> 1);
    cellRow<kVectorCells>(top, top + inStride, width, plane + i * planeStride, plane + (cellRows + i) * planeStride,
                          rowAverages);
  }
  if (height & 1) rowStepOnly(in + (height - 1) * inStride, width, plane + (height - 1) * planeStride);
}

template <VectorCells kVectorCells>
void decomposeByLevels(HaarWorkspace& ws, const uint8_t* frame, int32_t frameStride, int32_t x0, int32_t y0,
                       int32_t qw, int32_t qh) {
  // An empty region has nothing to write (and may come with no frame at all).
  if (qw == 0 || qh == 0) return;
  uint8_t* const levelOne = ws.approximations;
  uint8_t* const levelTwo = ws.approximations + kLevelOneApproximationSize;
  const uint8_t* const region = frame + static_cast<ptrdiff_t>(y0) * frameStride + x0;
  haarLevel<kVectorCells>(region, frameStride, qw, qh, ws.waveletPlane, qw, levelOne);
  haarLevel<kVectorCells>(levelOne, qw >> 1, qw >> 1, qh >> 1, ws.waveletPlane, qw, levelTwo);
  haarLevel<kVectorCells>(levelTwo, qw >> 2, qw >> 2, qh >> 2, ws.waveletPlane, qw, nullptr);
}

}  // namespace
}  // namespace folvex
