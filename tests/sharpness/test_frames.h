// Frames for the sharpness tests, built in code, and the comparison of two
// analyses.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "sharpness/blur_classification.h"

namespace folvex::testing {

struct Frame {
  int32_t width = 0, height = 0;
  std::vector<uint8_t> pixels;

  Frame(int32_t w, int32_t h, uint8_t value) : width(w), height(h), pixels(static_cast<size_t>(w) * h, value) {}
  uint8_t& at(int32_t x, int32_t y) { return pixels[static_cast<size_t>(y) * width + x]; }
  uint8_t at(int32_t x, int32_t y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

inline void fillNoise(Frame& f, uint32_t seed) {
  for (uint8_t& p : f.pixels) {
    seed = seed * 1664525u + 1013904223u;
    p = static_cast<uint8_t>(seed >> 24);
  }
}

// A sharp printed page: dark strokes of one to three pixels, in lines of
// glyph-like shapes, on a light, slightly uneven background.
inline Frame documentPage(int32_t width, int32_t height, uint32_t seed) {
  Frame f(width, height, 0);
  auto next = [&seed]() {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) f.at(x, y) = static_cast<uint8_t>(215 + (x + y) / 64 % 12 + next() % 5);
  }
  const int32_t lineHeight = 22, glyphHeight = 12;
  for (int32_t top = 12; top + glyphHeight < height; top += lineHeight) {
    for (int32_t x = 10 + static_cast<int32_t>(next() % 7); x + 12 < width;) {
      const int32_t glyphWidth = 5 + static_cast<int32_t>(next() % 6);
      const int32_t stroke = 1 + static_cast<int32_t>(next() % 3);
      const uint8_t ink = static_cast<uint8_t>(20 + next() % 40);
      const uint32_t shape = next();
      for (int32_t dy = 0; dy < glyphHeight; ++dy) {
        for (int32_t dx = 0; dx < glyphWidth; ++dx) {
          const bool left = (shape & 1) && dx < stroke;
          const bool right = (shape & 2) && dx >= glyphWidth - stroke;
          const bool topBar = (shape & 4) && dy < stroke;
          const bool middle = (shape & 8) && dy >= glyphHeight / 2 && dy < glyphHeight / 2 + stroke;
          const bool bottom = (shape & 16) && dy >= glyphHeight - stroke;
          if (left || right || topBar || middle || bottom) f.at(x + dx, top + dy) = ink;
        }
      }
      x += glyphWidth + 2 + static_cast<int32_t>(next() % 3);
      if (next() % 6 == 0) x += 8;  // a word gap
    }
  }
  return f;
}

// Separable Gaussian blur, edges clamped, rounded to bytes.
inline Frame gaussianBlur(const Frame& in, double sigma) {
  const int32_t radius = static_cast<int32_t>(std::ceil(3 * sigma));
  std::vector<double> kernel(2 * radius + 1);
  double total = 0;
  for (int32_t i = -radius; i <= radius; ++i) total += kernel[i + radius] = std::exp(-i * i / (2 * sigma * sigma));
  for (double& k : kernel) k /= total;
  auto clamp = [](int32_t v, int32_t n) { return v < 0 ? 0 : (v >= n ? n - 1 : v); };
  std::vector<double> rows(in.pixels.size());
  for (int32_t y = 0; y < in.height; ++y) {
    for (int32_t x = 0; x < in.width; ++x) {
      double s = 0;
      for (int32_t i = -radius; i <= radius; ++i) s += kernel[i + radius] * in.at(clamp(x + i, in.width), y);
      rows[static_cast<size_t>(y) * in.width + x] = s;
    }
  }
  Frame out(in.width, in.height, 0);
  for (int32_t y = 0; y < in.height; ++y) {
    for (int32_t x = 0; x < in.width; ++x) {
      double s = 0;
      for (int32_t i = -radius; i <= radius; ++i) {
        s += kernel[i + radius] * rows[static_cast<size_t>(clamp(y + i, in.height)) * in.width + x];
      }
      out.at(x, y) = static_cast<uint8_t>(std::lround(s));
    }
  }
  return out;
}

// Every quadrant of the window holds 255 from quadrant column `from` to its
// last column and `background` elsewhere (the whole frame has background).
// With from = 65 on a full window, each quadrant has 21 sharp edges.
inline Frame columnStepFrame(int32_t width, int32_t height, int32_t from, uint8_t background) {
  Frame f(width, height, background);
  const BlurWindow w = blurWindowFor(width, height);
  for (int32_t y = w.y0; y < w.y0 + 2 * w.qh; ++y) {
    for (int32_t x = w.x0; x < w.x0 + 2 * w.qw; ++x) {
      if ((x - w.x0) % w.qw >= from) f.at(x, y) = 255;
    }
  }
  return f;
}

inline Frame transposed(const Frame& in) {
  Frame out(in.height, in.width, 0);
  for (int32_t y = 0; y < in.height; ++y) {
    for (int32_t x = 0; x < in.width; ++x) out.at(y, x) = in.at(x, y);
  }
  return out;
}

// Every count, share and the verdict equal.
inline void expectSameMeasures(const BlurMeasures& a, const BlurMeasures& b) {
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(a.counts[i].edgeCount, b.counts[i].edgeCount) << i;
    EXPECT_EQ(a.counts[i].sharpEdgeCount, b.counts[i].sharpEdgeCount) << i;
    EXPECT_EQ(a.share[i], b.share[i]) << i;
  }
  EXPECT_EQ(a.average, b.average);
  EXPECT_EQ(a.blurred, b.blurred);
}

}  // namespace folvex::testing
