// The scalar steps of the sharpness analysis, shared by the definitions
// (haar_wavelet.cc, blur_classification.cc) and the kernels' scalar parts.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "sharpness/blur_classification.h"

namespace folvex {
// Internal linkage: each kernel file compiles these for its own instruction
// set, and no copy may stand in for another file's.
namespace {

struct HaarPair {
  int32_t average;  // rounded toward zero: (-3 + 0) / 2 is -1
  int32_t detail;   // the first sample minus the average
};

// The Haar step on one pair of samples. The sum is halved toward zero as
// (sum + 1) >> 1 when negative, sum >> 1 otherwise: the same as sum / 2, in
// the form every compiler turns into two instructions.
inline HaarPair haarPair(int32_t first, int32_t second) {
  const int32_t sum = first + second;
  const int32_t average = (sum + static_cast<int32_t>(static_cast<uint32_t>(sum) >> 31)) >> 1;
  return {average, first - average};
}

// One level on a 2 x 2 cell p q / s t: the row step on both rows, then the
// column step on the two averages and on the two details, as the passes of
// the definition compute them for that cell.
struct HaarCell {
  int32_t average, right, lower, corner;
};
inline HaarCell haarCell(int32_t p, int32_t q, int32_t s, int32_t t) {
  const HaarPair top = haarPair(p, q), bottom = haarPair(s, t);
  const HaarPair averages = haarPair(top.average, bottom.average);
  const HaarPair details = haarPair(top.detail, bottom.detail);
  return {averages.average, details.average, averages.detail, details.detail};
}

// The three details of level k at (r, c) in a qw x qh decomposition.
struct DetailAt {
  const int32_t* right;
  const int32_t* lower;
  const int32_t* corner;
};
inline DetailAt detailAt(const int32_t* plane, int32_t level, int32_t r, int32_t c, int32_t qw, int32_t qh) {
  const int32_t wk = qw >> level;
  const int32_t hk = qh >> level;
  const ptrdiff_t upperRow = static_cast<ptrdiff_t>(r) * qw;
  const ptrdiff_t lowerRow = static_cast<ptrdiff_t>(hk + r) * qw;
  return {plane + upperRow + wk + c, plane + lowerRow + c, plane + lowerRow + wk + c};
}

// Integer part of sqrt(Rk^2 + Dk^2 + Ck^2) at detail position (r, c) of
// level k.
inline int32_t edgeStrengthIn(const int32_t* plane, int32_t level, int32_t r, int32_t c, int32_t qw, int32_t qh) {
  const DetailAt d = detailAt(plane, level, r, c, qw, qh);
  // At most 3 * 128^2 = 49152; a double square root truncated is exact here.
  const int32_t sum = *d.right * *d.right + *d.lower * *d.lower + *d.corner * *d.corner;
  return static_cast<int32_t>(std::sqrt(static_cast<double>(sum)));
}

// The judgement of one block whose strongest point at `level` is (row,
// column): an edge when its strength there is above the threshold, a sharp
// one when the strengths of the same region pixel fall strictly from level 1
// to level 3.
inline void judgeBlock(const int32_t* plane, int32_t level, int32_t row, int32_t column, int32_t qw, int32_t qh,
                       EdgeCounts& counts) {
  const int32_t found = edgeStrengthIn(plane, level, row, column, qw, qh);
  if (found <= kEdgeThreshold) return;
  ++counts.edgeCount;
  auto strengthAt = [&](int32_t k) {
    return k == level ? found : edgeStrengthIn(plane, k, (row << level) >> k, (column << level) >> k, qw, qh);
  };
  const int32_t second = strengthAt(2);
  if (strengthAt(1) > second && second > strengthAt(3)) ++counts.sharpEdgeCount;
}

}  // namespace
}  // namespace folvex
