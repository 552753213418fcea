// The HTML page that `folvex scan --report` writes: one self-contained file
// (thumbnails inlined as PNG data, charts as inline SVG, no scripts).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "capture.h"

namespace folvex::tool {

struct ScannedFrame {
  std::string path;
  int32_t width = 0;
  int32_t height = 0;
  bool blurred = false;
  float shares[4] = {};
  float averageShare = 0;
  CaptureStep step{};
  std::vector<uint8_t> thumbnailPng;  // grey, at most kThumbnailSide on its longer side
};

inline constexpr int32_t kThumbnailSide = 160;

// A grey thumbnail by the library's block downsampling, as PNG bytes.
std::vector<uint8_t> makeThumbnail(const uint8_t* grey, int32_t width, int32_t height);

std::string scanReportHtml(const std::vector<ScannedFrame>& frames, const CaptureSettings& settings);

}  // namespace folvex::tool
