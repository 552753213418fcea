// A table of small image files of every kind the tool reads (PNG of each
// colour type and bit depth, grey and colour JPEG of each chroma sampling,
// PGM and PPM), all of one odd size, each with other content. The tool's
// tests read them in-process; `folvex_image_table DIR` writes them for the
// JVM tests, which read them through the scan example and compare its luma
// and scan table with the tool's.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace folvex::testing {

inline constexpr int32_t kTableWidth = 61;
inline constexpr int32_t kTableHeight = 47;

struct TableImage {
  std::string name;  // file name; the number in front keeps the table's order
  std::vector<uint8_t> file;
  // What the reading rule makes of the samples written, as grey luma or as
  // the 0xFFRRGGBB pixels the library converts; both empty for JPEG, whose
  // decoded samples only a decoder knows.
  std::vector<uint8_t> grey;
  std::vector<uint32_t> argb;
};

std::vector<TableImage> imageTable();

// An 8-bit palette PNG of these indices over `entries` entries (which the
// indices may exceed, for the error).
std::vector<uint8_t> palettePng(const std::vector<uint8_t>& indices, int32_t width, int32_t height, int32_t entries);

// A CMYK JPEG, which neither reader takes.
std::vector<uint8_t> cmykJpeg(int32_t width, int32_t height);

}  // namespace folvex::testing
