// Three-level Haar decomposition of a frame region, in a workspace.
//
// The decomposition of a qw x qh region lives in the workspace's waveletPlane
// as a qw x qh array with row step qw (not 256). For level k = 1, 2, 3, with
// Wk = qw >> k and Hk = qh >> k, and 0 <= r < Hk, 0 <= c < Wk:
//   right detail  Rk(r, c) at (r, Wk + c)       rows averaged, columns differenced
//   lower detail  Dk(r, c) at (Hk + r, c)       rows differenced, columns averaged
//   corner detail Ck(r, c) at (Hk + r, Wk + c)  both differenced
//   approximation A3(r, c) at (r, c), level 3 only.
// Approximations lie in 0..255 and details in -128..128.
//
// A workspace holds one decomposition at a time; the blur analysis gives
// each call one of a small pool (blur_classification.cc).
#pragma once

#include <cstdint>

namespace folvex {

inline constexpr int32_t kWaveletPlaneSize = 65536;
inline constexpr int32_t kLineScratchSize = 256;

// The working memory of one decomposition and its block search.
struct HaarWorkspace {
  int32_t waveletPlane[kWaveletPlaneSize];
  int32_t lineScratch[kLineScratchSize];
};

// The definition: decomposes the qw x qh region of `frame` (row step
// frameWidth) whose top-left pixel is (x0, y0) into three levels in
// ws.waveletPlane, each pass of the Haar step over the whole region in turn.
// Overwrites ws.lineScratch and the first qw * qh plane entries. The caller
// guarantees the region lies inside the frame and 0 <= qw, qh <= 256.
//
// On a line of odd length the last value is carried through unchanged, so
// the plane is a function of the region alone.
void haarDecomposePlain(HaarWorkspace& ws, const uint8_t* frame, int32_t frameWidth, int32_t x0, int32_t y0,
                        int32_t qw, int32_t qh);

// One Haar step on the plane entries row*stride .. row*stride + length - 1:
// pair averages (rounded toward zero) in the first half, the first sample
// of each pair minus its average in the second.
void haarRowStep(HaarWorkspace& ws, int32_t row, int32_t stride, int32_t length);

// The same step on the entries column + i*stride, i = 0 .. length - 1.
void haarColumnStep(HaarWorkspace& ws, int32_t column, int32_t stride, int32_t length);

}  // namespace folvex
