// Made-up camera frames for the capture tests: a printed (or blank) page on
// a mottled desk, drawn from integer hashes of scene coordinates, so a
// frame moved by (dx, dy) shows exactly the same scene shifted.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

namespace folvex {

inline constexpr int32_t kPageWidth = 480;
inline constexpr int32_t kPageHeight = 360;

inline uint32_t sceneHash(int32_t x, int32_t y, uint32_t seed) {
  uint32_t h = static_cast<uint32_t>(x) * 0x9e3779b1u ^ static_cast<uint32_t>(y) * 0x85ebca77u ^ seed * 0xc2b2ae3du;
  h ^= h >> 15;
  h *= 0x2c1b3c6du;
  h ^= h >> 13;
  return h;
}

// The scene at (x, y): desk outside the page, paper inside, and lines of
// words of ink unless `printed` is false.
inline uint8_t sceneAt(int32_t x, int32_t y, uint32_t page, bool printed) {
  const bool onPage = x >= 90 && x < 390 && y >= 20 && y < 340;
  if (!onPage) return static_cast<uint8_t>(60 + sceneHash(x >> 2, y >> 2, 99) % 60);
  if (!printed || x < 110 || x >= 370 || y < 40 || y >= 320) return 220;
  const int32_t line = (y - 40) / 12;
  if ((y - 40) % 12 >= 7) return 220;
  const uint32_t word = sceneHash(x / 6, line, page);
  return word % 4 == 0 ? 220 : static_cast<uint8_t>(30 + word % 50);
}

inline std::vector<uint8_t> drawFrame(int32_t dx, int32_t dy, uint32_t page, bool printed) {
  std::vector<uint8_t> frame(static_cast<size_t>(kPageWidth) * kPageHeight);
  for (int32_t y = 0; y < kPageHeight; ++y) {
    for (int32_t x = 0; x < kPageWidth; ++x) frame[static_cast<size_t>(y) * kPageWidth + x] = sceneAt(x - dx, y - dy, page, printed);
  }
  return frame;
}

// Printed page `page`, the camera moved so the scene shifts by (dx, dy).
inline std::vector<uint8_t> pageFrame(uint32_t page, int32_t dx, int32_t dy) { return drawFrame(dx, dy, page, true); }

// Blank paper: only the desk around it has anything to see.
inline std::vector<uint8_t> blankPageFrame(int32_t dx) { return drawFrame(dx, 0, 0, false); }

// The frame under another exposure: gain and offset, clamped.
inline std::vector<uint8_t> exposed(const std::vector<uint8_t>& frame, double gain, double offset) {
  std::vector<uint8_t> out(frame.size());
  for (size_t i = 0; i < frame.size(); ++i) {
    const double v = std::lround(frame[i] * gain + offset);
    out[i] = static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
  }
  return out;
}

}  // namespace folvex
