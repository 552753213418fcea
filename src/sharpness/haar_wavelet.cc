#include "sharpness/haar_wavelet.h"

#include <cstddef>

#include "sharpness/sharpness_steps.h"

namespace folvex {
namespace {

// The Haar step on n values line[0], line[step], ...: the whole line is
// read into lineScratch before any of it is written back.
void haarStep(int32_t* line, ptrdiff_t step, int32_t n, int32_t* lineScratch) {
  const int32_t half = n / 2;
  for (int32_t i = 0; i < half; ++i) {
    const HaarPair pair = haarPair(line[(2 * i) * step], line[(2 * i + 1) * step]);
    lineScratch[i] = pair.average;
    lineScratch[half + i] = pair.detail;
  }
  if (n & 1) lineScratch[n - 1] = line[(n - 1) * step];
  for (int32_t i = 0; i < n; ++i) line[i * step] = lineScratch[i];
}

// Level 1 on the rows: the step on frame bytes, stored into a plane row.
void haarStepFromBytes(const uint8_t* pixels, int32_t* out, int32_t n, int32_t* lineScratch) {
  const int32_t half = n / 2;
  for (int32_t i = 0; i < half; ++i) {
    const HaarPair pair = haarPair(pixels[2 * i], pixels[2 * i + 1]);
    lineScratch[i] = pair.average;
    lineScratch[half + i] = pair.detail;
  }
  if (n & 1) lineScratch[n - 1] = pixels[n - 1];
  for (int32_t i = 0; i < n; ++i) out[i] = lineScratch[i];
}

}  // namespace

void haarRowStep(HaarWorkspace& ws, int32_t row, int32_t stride, int32_t length) {
  haarStep(ws.waveletPlane + static_cast<ptrdiff_t>(row) * stride, 1, length, ws.lineScratch);
}

void haarColumnStep(HaarWorkspace& ws, int32_t column, int32_t stride, int32_t length) {
  haarStep(ws.waveletPlane + column, stride, length, ws.lineScratch);
}

void haarDecomposePlain(HaarWorkspace& ws, const uint8_t* frame, int32_t frameWidth, int32_t x0, int32_t y0,
                        int32_t qw, int32_t qh) {
  for (int32_t r = 0; r < qh; ++r) {
    const uint8_t* pixels = frame + static_cast<ptrdiff_t>(y0 + r) * frameWidth + x0;
    haarStepFromBytes(pixels, ws.waveletPlane + static_cast<ptrdiff_t>(r) * qw, qw, ws.lineScratch);
  }
  for (int32_t c = 0; c < qw; ++c) haarColumnStep(ws, c, qw, qh);
  // Levels 2 and 3 transform only the approximation block of the level
  // before, in the top-left corner.
  for (int32_t level = 2; level <= 3; ++level) {
    const int32_t width = qw >> (level - 1);
    const int32_t height = qh >> (level - 1);
    for (int32_t r = 0; r < height; ++r) haarRowStep(ws, r, qw, width);
    for (int32_t c = 0; c < width; ++c) haarColumnStep(ws, c, qw, height);
  }
}

}  // namespace folvex
