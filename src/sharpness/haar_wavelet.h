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
// Each level is the Haar step along every row of its input (the region, then
// the approximation of the level before), then along every column. On a line
// of odd length the last value is carried through unchanged, so the plane is
// a function of the region alone.
//
// A workspace holds one decomposition at a time; the blur analysis takes
// the caller's (blur_workspace_pool.h has a pool for callers without one).
#pragma once

#include <cstddef>
#include <cstdint>

namespace folvex {

inline constexpr int32_t kWaveletPlaneSize = 65536;
// Room for the approximations of levels 1 and 2 of the largest region.
inline constexpr int32_t kLevelOneApproximationSize = 128 * 128;
inline constexpr int32_t kApproximationsSize = kLevelOneApproximationSize + 64 * 64;

// The working memory of one decomposition and its block search; on cache
// lines of its own, so calls in neighbouring workspaces share none. It may
// live anywhere with its alignment (kHaarWorkspaceSize bytes, aligned to
// kHaarWorkspaceAlignment) and needs no setting up: each analysis writes
// what it reads.
struct alignas(64) HaarWorkspace {
  int32_t waveletPlane[kWaveletPlaneSize];
  // The approximations of levels 1 and 2 as bytes, level 2's from offset
  // kLevelOneApproximationSize, each row after row, while the next level
  // reads them.
  uint8_t approximations[kApproximationsSize];
};
inline constexpr size_t kHaarWorkspaceSize = sizeof(HaarWorkspace);
inline constexpr size_t kHaarWorkspaceAlignment = alignof(HaarWorkspace);
static_assert(kHaarWorkspaceSize == 282624 && kHaarWorkspaceAlignment == 64);

// The definition: decomposes the qw x qh region of `frame` (row step
// frameStride) whose top-left pixel is (x0, y0) into three levels in
// ws.waveletPlane, overwriting ws.approximations and the first qw * qh plane
// entries. The caller guarantees the region lies inside the frame and
// 0 <= qw, qh <= 256.
void haarDecomposePlain(HaarWorkspace& ws, const uint8_t* frame, int32_t frameStride, int32_t x0, int32_t y0,
                        int32_t qw, int32_t qh);

}  // namespace folvex
