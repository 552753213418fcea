#include "sharpness/haar_wavelet.h"

#include <cstddef>

#include "cpu/vector_paths.h"
#include "sharpness/haar_fused.h"

namespace folvex {

int32_t waveletPlane[kWaveletPlaneSize];
int32_t lineScratch[kLineScratchSize];

namespace {

// The Haar step on n values line[0], line[step], ...: the whole line is
// read into lineScratch before any of it is written back.
void haarStep(int32_t* line, ptrdiff_t step, int32_t n) {
  const int32_t half = n / 2;
  for (int32_t i = 0; i < half; ++i) {
    const int32_t first = line[(2 * i) * step];
    const int32_t second = line[(2 * i + 1) * step];
    // Division truncates toward zero: (-3 + 0) / 2 is -1.
    const int32_t average = (first + second) / 2;
    lineScratch[i] = average;
    lineScratch[half + i] = first - average;
  }
  if (n & 1) lineScratch[n - 1] = line[(n - 1) * step];
  for (int32_t i = 0; i < n; ++i) line[i * step] = lineScratch[i];
}

// Level 1 on the rows: the step on frame bytes, stored into a plane row.
void haarStepFromBytes(const uint8_t* pixels, int32_t* out, int32_t n) {
  const int32_t half = n / 2;
  for (int32_t i = 0; i < half; ++i) {
    const int32_t first = pixels[2 * i];
    const int32_t second = pixels[2 * i + 1];
    const int32_t average = (first + second) >> 1;
    lineScratch[i] = average;
    lineScratch[half + i] = first - average;
  }
  if (n & 1) lineScratch[n - 1] = pixels[n - 1];
  for (int32_t i = 0; i < n; ++i) out[i] = lineScratch[i];
}

}  // namespace

void haarRowStep(int32_t row, int32_t stride, int32_t length) {
  haarStep(waveletPlane + static_cast<ptrdiff_t>(row) * stride, 1, length);
}

void haarColumnStep(int32_t column, int32_t stride, int32_t length) {
  haarStep(waveletPlane + column, stride, length);
}

void haarDecomposePlain(const uint8_t* frame, int32_t frameWidth, int32_t x0, int32_t y0, int32_t qw,
                        int32_t qh) {
  for (int32_t r = 0; r < qh; ++r) {
    const uint8_t* pixels = frame + static_cast<ptrdiff_t>(y0 + r) * frameWidth + x0;
    haarStepFromBytes(pixels, waveletPlane + static_cast<ptrdiff_t>(r) * qw, qw);
  }
  for (int32_t c = 0; c < qw; ++c) haarColumnStep(c, qw, qh);
  // Levels 2 and 3 transform only the approximation block of the level
  // before, in the top-left corner.
  for (int32_t level = 2; level <= 3; ++level) {
    const int32_t width = qw >> (level - 1);
    const int32_t height = qh >> (level - 1);
    for (int32_t r = 0; r < height; ++r) haarRowStep(r, qw, width);
    for (int32_t c = 0; c < width; ++c) haarColumnStep(c, qw, height);
  }
}

bool neonKernelsUsable() {
  return FOLVEX_NEON_KERNELS && neonRuns();
}

void haarDecompose(const uint8_t* frame, int32_t frameWidth, int32_t x0, int32_t y0, int32_t qw,
                   int32_t qh) {
#if FOLVEX_NEON_KERNELS
  if (neonKernelsUsable()) {
    fused_neon::haarDecompose(frame, frameWidth, x0, y0, qw, qh);
    return;
  }
#endif
  fused::haarDecompose(frame, frameWidth, x0, y0, qw, qh);
}

}  // namespace folvex
