#include "sharpness/blur_classification.h"

#include <pthread.h>

#include <cmath>
#include <cstddef>

#include "sharpness/haar_fused.h"
#include "sharpness/haar_wavelet.h"
#include "support/scoped_mutex.h"

namespace folvex {
namespace {

// Serialises every analysis: the plane and line scratch are shared by all
// callers. Statically initialised, so loading the library runs no code.
pthread_mutex_t analysisLock = PTHREAD_MUTEX_INITIALIZER;

int32_t magnitude(int32_t v) { return v < 0 ? -v : v; }

// Detail coefficients of level k at (r, c) in a decomposition with row step qw.
struct DetailAt {
  const int32_t* right;
  const int32_t* lower;
  const int32_t* corner;
};

DetailAt detailAt(int32_t level, int32_t r, int32_t c, int32_t qw, int32_t qh) {
  const int32_t wk = qw >> level;
  const int32_t hk = qh >> level;
  const ptrdiff_t upperRow = static_cast<ptrdiff_t>(r) * qw;
  const ptrdiff_t lowerRow = static_cast<ptrdiff_t>(hk + r) * qw;
  return {waveletPlane + upperRow + wk + c, waveletPlane + lowerRow + c, waveletPlane + lowerRow + wk + c};
}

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

int64_t blurWindowExtent(int32_t width, int32_t height) {
  const BlurWindow w = blurWindowFor(width, height);
  if (w.qw == 0 || w.qh == 0) return 0;
  return (int64_t{w.y0} + 2 * w.qh - 1) * width + w.x0 + 2 * w.qw;
}

int32_t edgeStrength(int32_t level, int32_t r, int32_t c, int32_t qw, int32_t qh) {
  const DetailAt d = detailAt(level, r, c, qw, qh);
  // At most 3 * 128^2 = 49152; a double square root truncated is exact here.
  const int32_t sum = *d.right * *d.right + *d.lower * *d.lower + *d.corner * *d.corner;
  return static_cast<int32_t>(std::sqrt(static_cast<double>(sum)));
}

EdgeCounts countSharpEdgesPlain(int32_t qw, int32_t qh) {
  EdgeCounts counts{0, 0};
  for (int32_t level = 3; level >= 1; --level) {
    const int32_t block = 16 >> level;
    const int32_t wl = qw >> level;
    const int32_t hl = qh >> level;
    // Strict bounds: a block ending exactly at the far edge is not examined.
    for (int32_t by = 0; by + block < hl; by += block) {
      for (int32_t bx = 0; bx + block < wl; bx += block) {
        // The first position with the largest sum of magnitudes wins.
        int32_t best = -1, bestRow = by, bestColumn = bx;
        for (int32_t r = by; r < by + block; ++r) {
          const DetailAt d = detailAt(level, r, bx, qw, qh);
          for (int32_t i = 0; i < block; ++i) {
            const int32_t s = magnitude(d.right[i]) + magnitude(d.lower[i]) + magnitude(d.corner[i]);
            if (s > best) {
              best = s;
              bestRow = r;
              bestColumn = bx + i;
            }
          }
        }
        int32_t strength[4];
        strength[level] = edgeStrength(level, bestRow, bestColumn, qw, qh);
        if (strength[level] <= kEdgeThreshold) continue;
        // The same region pixel at the other two levels.
        for (int32_t k = 1; k <= 3; ++k) {
          if (k == level) continue;
          strength[k] = edgeStrength(k, (bestRow << level) >> k, (bestColumn << level) >> k, qw, qh);
        }
        ++counts.edgeCount;
        if (strength[1] > strength[2] && strength[2] > strength[3]) ++counts.sharpEdgeCount;
      }
    }
  }
  return counts;
}

EdgeCounts countSharpEdges(int32_t qw, int32_t qh) {
#if FOLVEX_NEON_KERNELS
  if (neonKernelsUsable()) return fused_neon::countSharpEdges(qw, qh);
#endif
  return fused::countSharpEdges(qw, qh);
}

float computeSharpEdgeRatio(const uint8_t* frame, int32_t frameWidth, int32_t x0, int32_t y0, int32_t qw,
                            int32_t qh) {
  haarDecompose(frame, frameWidth, x0, y0, qw, qh);
  return shareOf(countSharpEdges(qw, qh));
}

void measureBlur(const uint8_t* frame, int32_t width, int32_t height, BlurMeasures* measures) {
  // A negative side holds no pixel: an empty window, nothing read.
  if (width < 0) width = 0;
  if (height < 0) height = 0;
  const BlurWindow w = blurWindowFor(width, height);
  const int32_t originX[4] = {w.x0, w.x0 + w.qw, w.x0, w.x0 + w.qw};
  const int32_t originY[4] = {w.y0, w.y0, w.y0 + w.qh, w.y0 + w.qh};
  {
    ScopedMutex guard(analysisLock);
    for (int i = 0; i < 4; ++i) {
      haarDecompose(frame, width, originX[i], originY[i], w.qw, w.qh);
      measures->counts[i] = countSharpEdges(w.qw, w.qh);
      measures->share[i] = shareOf(measures->counts[i]);
    }
  }
  // Single precision, left to right, each step rounded (no contraction).
  const float sum = ((measures->share[0] + measures->share[1]) + measures->share[2]) + measures->share[3];
  measures->average = sum * 0.25f;
  measures->blurred = measures->average < kSharpShareLimit;
}

bool isFrameBlurred(const uint8_t* frame, int32_t width, int32_t height) {
  BlurMeasures measures;
  measureBlur(frame, width, height, &measures);
  return measures.blurred;
}

}  // namespace folvex
