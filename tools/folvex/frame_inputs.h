// The grey image or NV21 frame that a job needs, from any decoded input.
// Colour becomes NV21 through the library's own conversion, so the tool
// measures exactly what the app measures on the same pixels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image_io.h"

namespace folvex::tool {

// Grey as it is, NV21 its luma plane, colour the luma plane of the library's
// ARGB8888-to-NV21 conversion.
std::vector<uint8_t> greyPixels(const Image& image);

// NV21 as it is; colour by the library's conversion (through RGB565 first
// when viaRgb565); grey with neutral chroma (128). NV21 needs an even width
// and height: an odd one is an error naming `path`.
std::vector<uint8_t> nv21Frame(const Image& image, const std::string& path, bool viaRgb565 = false);

}  // namespace folvex::tool
