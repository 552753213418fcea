// The block search of the vector kernel sets, over the instruction set's
// own block step (sharpness_neon.cc, sharpness_sse2.cc).
//
// Each block gets a key (sum << 6) | (n - 1 - p), with the sum of magnitudes
// (at most 3 * 128) and p the position among the block's n (64, 16 or 4),
// row by row; the largest key is the largest sum at its first position, the
// one the definition (countSharpEdgesPlain) takes. The search reads only the
// first qw * qh plane entries and writes nothing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sharpness/haar_wavelet.h"
#include "sharpness/sharpness_steps.h"

namespace folvex {
// Internal linkage: each kernel file compiles these for its own instruction
// set, and no copy may stand in for another file's.
namespace {

// The key of one block of kBlock x kBlock positions (8, 4 or 2): right,
// lower and corner point at the details of its first row, rows `step` apart.
template <int32_t kBlock>
using BlockKey = int32_t (*)(const int32_t* right, const int32_t* lower, const int32_t* corner, ptrdiff_t step);

template <int32_t kLevel, BlockKey<(16 >> kLevel)> kKey>
void countLevelByKeys(const int32_t* plane, int32_t qw, int32_t qh, EdgeCounts& counts) {
  constexpr int32_t kBlock = 16 >> kLevel;
  const int32_t wl = qw >> kLevel, hl = qh >> kLevel;
  const ptrdiff_t step = qw;
  // Strict bounds, as in the definition.
  for (int32_t by = 0; by + kBlock < hl; by += kBlock) {
    for (int32_t bx = 0; bx + kBlock < wl; bx += kBlock) {
      const int32_t* right = plane + by * step + wl + bx;
      const int32_t* lower = plane + (hl + by) * step + bx;
      const uint32_t key = static_cast<uint32_t>(kKey(right, lower, lower + wl, step));
      const uint32_t position = kBlock * kBlock - 1 - (key & 63);
      const int32_t row = by + static_cast<int32_t>(position / kBlock);
      const int32_t column = bx + static_cast<int32_t>(position % kBlock);
      judgeBlock(plane, kLevel, row, column, qw, qh, counts);
    }
  }
}

template <BlockKey<2> kKey3, BlockKey<4> kKey2, BlockKey<8> kKey1>
EdgeCounts countSharpEdgesByKeys(HaarWorkspace& ws, int32_t qw, int32_t qh) {
  EdgeCounts counts{0, 0};
  countLevelByKeys<3, kKey3>(ws.waveletPlane, qw, qh, counts);
  countLevelByKeys<2, kKey2>(ws.waveletPlane, qw, qh, counts);
  countLevelByKeys<1, kKey1>(ws.waveletPlane, qw, qh, counts);
  return counts;
}

}  // namespace
}  // namespace folvex
