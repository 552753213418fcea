// Whether a frame is blurred, from the Haar details of four central quadrants.
//
// A window of at most 256 x 256 pixels is centred on the frame and split into
// four quadrants. In each quadrant every 16 x 16 pixel tile is searched at
// each of the three Haar levels for its strongest detail point; a point of
// strength above 10 is an edge, and a sharp edge when its strength falls
// strictly from level 1 to level 2 to level 3. A quadrant's share is sharp
// edges over edges (0 without edges); the frame is blurred when the average
// of the four shares is below 0.05.
//
// Only bytes inside the window of the W x H frame are read (rows `stride`
// >= W bytes apart).
#pragma once

#include <cstdint>

namespace folvex {

struct HaarWorkspace;

// Edge threshold: an edge needs a strength of 11 or more.
inline constexpr int32_t kEdgeThreshold = 10;
// The average share below which a frame is blurred (single precision).
inline constexpr float kSharpShareLimit = 0.05f;

struct EdgeCounts {
  int32_t edgeCount;
  int32_t sharpEdgeCount;
};

// Everything the verdict is made of, quadrants in the order top-left,
// top-right, bottom-left, bottom-right.
struct BlurMeasures {
  EdgeCounts counts[4];
  float share[4];
  float average;
  bool blurred;
};

// The window and quadrant size for a frame of width x height.
struct BlurWindow {
  int32_t x0, y0;  // top-left pixel of the window
  int32_t qw, qh;  // size of each of its four quadrants
};
BlurWindow blurWindowFor(int32_t width, int32_t height);

// How many leading frame bytes the analysis reads: up to the window's last
// pixel (0 when the window is empty); never more than (height - 1) * stride
// + width.
int64_t blurWindowExtent(int32_t stride, int32_t width, int32_t height);

// The whole analysis, in the caller's workspace (overwritten; one analysis
// at a time per workspace, so threads with workspaces of their own never
// wait on each other). Sizes must not be negative.
void measureBlur(HaarWorkspace& workspace, const uint8_t* frame, int32_t stride, int32_t width, int32_t height,
                 BlurMeasures* measures);

// The pieces, on a workspace of the caller's (sharpness_kernels.h has the
// kernel table they run).

// Decomposes one quadrant into `ws` and returns its sharp-edge share, 0 to 1.
float computeSharpEdgeRatio(HaarWorkspace& ws, const uint8_t* frame, int32_t frameStride, int32_t x0, int32_t y0,
                            int32_t qw, int32_t qh);

// The definition of the edge and sharp-edge counts of the qw x qh
// decomposition in ws.waveletPlane (0 <= qw, qh <= 256).
EdgeCounts countSharpEdgesPlain(HaarWorkspace& ws, int32_t qw, int32_t qh);

// Integer part of sqrt(Rk^2 + Dk^2 + Ck^2) at detail position (r, c) of
// level k of the qw x qh decomposition in ws.waveletPlane.
int32_t edgeStrength(const HaarWorkspace& ws, int32_t level, int32_t r, int32_t c, int32_t qw, int32_t qh);

}  // namespace folvex
