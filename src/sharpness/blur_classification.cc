/*
 * Judges blur from a centred window of at most 256 x 256 pixels: each quadrant gets a Haar
 * decomposition and a search for edge points, and the four sharp-edge shares are averaged.
 * measureBlur picks one kernel set and hands it to measureBlurWith, which reaches the verdict. The
 * workspace carries the state between steps: haarDecompose fills waveletPlane and countSharpEdges
 * reads it, so they must run in that order with the same qw and qh.
 */
#include "sharpness/blur_classification.h"

#include "cpu/vector_paths.h"
#include "sharpness/haar_wavelet.h"
#include "sharpness/sharpness_kernels.h"
#include "sharpness/sharpness_steps.h"

namespace folvex {
namespace {

// |v| without a branch (v >> 31 is 0 or -1); the plane's values are small.
int32_t magnitude(int32_t v) { return (v ^ (v >> 31)) - (v >> 31); }

// Without the zero test, 0 / 0 would give a NaN share, the comparison with kSharpShareLimit would
// be false, and a frame without edges would pass as not blurred.
float shareOf(const EdgeCounts& counts) {
  if (counts.edgeCount == 0) return 0.0f;
  return static_cast<float>(counts.sharpEdgeCount) / static_cast<float>(counts.edgeCount);
}

}  // namespace

BlurWindow blurWindowFor(int32_t width, int32_t height) {
  BlurWindow w{};
  // A negative side holds no pixel: an empty window, nothing read.
  if (width < 0) width = 0;
  if (height < 0) height = 0;
  // For 300 x 101, x0 = (300 - 256) >> 1 = 22 and qw = 128, while y0 = 0 and qh = 50, which leaves
  // out the last row.
  if (width >= 256) {
    w.x0 = (width - 256) >> 1;
    w.qw = 128;
  } else {
    w.x0 = 0;
    w.qw = width >> 1;
  }
  if (height >= 256) {
    w.y0 = (height - 256) >> 1;
    w.qh = 128;
  } else {
    w.y0 = 0;
    w.qh = height >> 1;
  }
  return w;
}

int64_t blurWindowExtent(int32_t stride, int32_t width, int32_t height) {
  const BlurWindow w = blurWindowFor(width, height);
  if (w.qw == 0 || w.qh == 0) return 0;
  // Widening y0 first keeps the row product in 64 bits. A 300 x 101 frame with stride 300 gives 99
  // * 300 + 22 + 256 = 29978.
  return (int64_t{w.y0} + 2 * w.qh - 1) * stride + w.x0 + 2 * w.qw;
}

int32_t edgeStrength(const HaarWorkspace& ws, int32_t level, int32_t r, int32_t c, int32_t qw, int32_t qh) {
  return edgeStrengthIn(ws.waveletPlane, level, r, c, qw, qh);
}

EdgeCounts countSharpEdgesPlain(HaarWorkspace& ws, int32_t qw, int32_t qh) {
  EdgeCounts counts{0, 0};
  for (int32_t level = 3; level >= 1; --level) {
    // The block shrinks as the level rises, so it spans 16 x 16 pixels at each level. With qw =
    // 128, wl is 16, 32 and 64, and the strict bound takes 7 of the 8 blocks across.
    const int32_t block = 16 >> level;
    const int32_t wl = qw >> level;
    const int32_t hl = qh >> level;
    // Strict bounds: a block ending exactly at the far edge is not examined.
    for (int32_t by = 0; by + block < hl; by += block) {
      for (int32_t bx = 0; bx + block < wl; bx += block) {
        // The first position with the largest sum of magnitudes wins.
        int32_t best = -1, bestRow = by, bestColumn = bx;
        for (int32_t r = by; r < by + block; ++r) {
          const DetailAt d = detailAt(ws.waveletPlane, level, r, bx, qw, qh);
          for (int32_t i = 0; i < block; ++i) {
            const int32_t s = magnitude(d.right[i]) + magnitude(d.lower[i]) + magnitude(d.corner[i]);
            // Because best starts at -1, even a block of zero details yields a position, its
            // first.
            if (s > best) {
              best = s;
              bestRow = r;
              bestColumn = bx + i;
            }
          }
        }
        judgeBlock(ws.waveletPlane, level, bestRow, bestColumn, qw, qh, counts);
      }
    }
  }
  return counts;
}

const SharpnessKernels& plainSharpnessKernels() {
  static constexpr SharpnessKernels kPlain{&haarDecomposePlain, &countSharpEdgesPlain};
  return kPlain;
}

const SharpnessKernels& activeSharpnessKernels() {
#if FOLVEX_NEON_KERNELS
  if (neonRuns()) return neonSharpnessKernels();
#endif
#if FOLVEX_X86_KERNELS
  if (sse2Runs()) return sse2SharpnessKernels();
#endif
  return plainSharpnessKernels();
}

float computeSharpEdgeRatio(HaarWorkspace& ws, const uint8_t* frame, int32_t frameStride, int32_t x0, int32_t y0,
                            int32_t qw, int32_t qh) {
  const SharpnessKernels& kernels = activeSharpnessKernels();
  kernels.haarDecompose(ws, frame, frameStride, x0, y0, qw, qh);
  return shareOf(kernels.countSharpEdges(ws, qw, qh));
}

void measureBlurWith(const SharpnessKernels& kernels, HaarWorkspace& workspace, const uint8_t* frame,
                     int32_t stride, int32_t width, int32_t height, BlurMeasures* measures) {
  // A negative side gives an empty window (blurWindowFor): the kernels then
  // read nothing, whatever frame and row step they are given.
  const BlurWindow w = blurWindowFor(width, height);
  const int32_t originX[4] = {w.x0, w.x0 + w.qw, w.x0, w.x0 + w.qw};
  const int32_t originY[4] = {w.y0, w.y0, w.y0 + w.qh, w.y0 + w.qh};
  for (int i = 0; i < 4; ++i) {
    // The next quadrant overwrites the plane, so this one's edges are counted before moving on.
    kernels.haarDecompose(workspace, frame, stride, originX[i], originY[i], w.qw, w.qh);
    measures->counts[i] = kernels.countSharpEdges(workspace, w.qw, w.qh);
    measures->share[i] = shareOf(measures->counts[i]);
  }
  // Single precision, left to right, each step rounded (no contraction).
  const float sum = ((measures->share[0] + measures->share[1]) + measures->share[2]) + measures->share[3];
  // Shares of 0.1, 0.04, 0 and 0.02 average 0.04, so that frame is blurred.
  measures->average = sum * 0.25f;
  measures->blurred = measures->average < kSharpShareLimit;
}

void measureBlur(HaarWorkspace& workspace, const uint8_t* frame, int32_t stride, int32_t width, int32_t height,
                 BlurMeasures* measures) {
  measureBlurWith(activeSharpnessKernels(), workspace, frame, stride, width, height, measures);
}

}  // namespace folvex
