// The HTML page that `folvex scan --report` writes: one self-contained file
// (thumbnails inlined as PNG data, charts as inline SVG, no scripts).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "folvex/folvex.h"
#include "image_io.h"

namespace folvex::tool {

struct ScannedFrame {
  std::string path;
  int32_t width = 0;
  int32_t height = 0;
  bool blurred = false;
  float shares[4] = {};
  float averageShare = 0;
  folvex_capture_step step{};
  std::vector<uint8_t> thumbnailPng;  // at most kThumbnailSide on its longer side
};

inline constexpr int32_t kThumbnailSide = 160;

// A thumbnail by the library's block downsampling, as PNG bytes: in colour
// for colour and NV21 frames (each channel downsampled on its own), else grey.
std::vector<uint8_t> makeThumbnail(const Image& image, const std::vector<uint8_t>& grey);

std::string scanReportHtml(const std::vector<ScannedFrame>& frames, const folvex_capture_settings& settings);

}  // namespace folvex::tool
