// Reading and writing the image files of the tool.
//
// Inputs: PNG, JPEG, binary PGM (P5) and PPM (P6) of any maximum value up to
// 65535, told apart by their first bytes; raw grey (.y) and raw NV21 (.nv21) frames, told by their extension,
// with the size given by the caller. Outputs are written to a temporary file
// beside the target and renamed over it once complete, so a failure never
// leaves a partial file under the requested name.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace folvex::tool {

// Largest accepted side and pixel count: far above any camera frame, low
// enough that a forged header cannot make the tool allocate gigabytes.
inline constexpr int32_t kMaxSide = 16384;
inline constexpr int64_t kMaxPixels = int64_t{64} << 20;

enum class PixelKind {
  kGrey,    // `bytes` holds width*height grey pixels
  kColour,  // `argb` holds width*height ARGB8888 pixels (alpha 255)
  kNv21,    // `bytes` holds an NV21 frame of width*height*3/2 bytes
};

struct Image {
  PixelKind kind = PixelKind::kGrey;
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> bytes;
  std::vector<uint32_t> argb;
};

// The size of raw inputs, from --size WxH; zero when not given.
struct FrameSize {
  int32_t width = 0;
  int32_t height = 0;
  bool given() const { return width > 0 && height > 0; }
};

// Parses "WxH" (both at least 1 and at most kMaxSide); throws a usage error.
FrameSize parseFrameSize(const std::string& text);

// True when the path names a raw input (.y or .nv21), which needs a size.
bool isRawPath(const std::string& path);

// True when the path has an extension the tool reads (for directory scans).
bool isImagePath(const std::string& path);

// Reads an image; throws ToolError "<path>: <problem>" on any failure.
Image readImage(const std::string& path, const FrameSize& rawSize);

// ---- The reading rule: decoded samples to luma ----
//
// Every file kind becomes luma by this one rule; the JVM scan example
// follows it step by step, and so can any other reader:
//  1. The decoder hands over the samples as stored: no gamma, colour
//     profile, significant-bits or transparency chunk is applied. PNG rows
//     come from libpng with its default (no) transformations, low bit depths
//     unpacked to one sample each; JPEG from libjpeg-turbo with its defaults
//     (integer IDCT, smooth chroma upsampling, its YCbCr to RGB); PGM/PPM as
//     written.
//  2. A sample s of a file whose samples go up to M (2^depth - 1, the netpbm
//     maximum value) becomes 8 bits as (s * 255 + M / 2) / M in integers:
//     round to nearest, 8-bit samples unchanged, 16-bit ones (s + 128) / 257.
//     A sample above M is an error.
//  3. Alpha is ignored, also a palette's; a palette index picks its entry's
//     red, green and blue (an index past the palette is an error).
//  4. Grey kinds (grey, grey with alpha, grey JPEG, PGM): the grey sample is
//     the luma. Colour kinds (RGB, RGBA, palette, colour JPEG, PPM): the
//     pixel 0xFFRRGGBB goes through the library's argb8888ToNv21, and its
//     luma plane is the luma (greyPixels; an odd side is padded by its last
//     column or row, which leaves every real pixel's luma as it is).
enum class SampleLayout { kGrey, kGreyAlpha, kRgb, kRgba, kPalette };

struct Samples {
  SampleLayout layout = SampleLayout::kGrey;
  int32_t width = 0;
  int32_t height = 0;
  uint32_t maxValue = 255;        // M above: 1 to 65535
  int32_t bytesPerSample = 1;     // 1, or 2 big-endian (as PNG and netpbm store them)
  const uint8_t* data = nullptr;  // dense rows of interleaved samples
  const uint8_t* palette = nullptr;  // kPalette: red, green, blue of each entry
  int32_t paletteSize = 0;
};

// Steps 2 to 4 up to the library's conversion: a grey image of luma, or the
// ARGB pixels that greyPixels converts. Throws "<path>: ..." for a sample
// above the maximum or an index past the palette.
Image imageFromSamples(const Samples& samples, const std::string& path);

// Packs ARGB8888 pixels into little-endian RGB565 (the library's layout).
std::vector<uint8_t> packRgb565(const std::vector<uint32_t>& argb);

// Encodes pixels as PNG in memory: channels 1 (grey) or 3 (RGB), dense rows.
std::vector<uint8_t> encodePng(const uint8_t* pixels, int32_t width, int32_t height, int channels);

// How a colour JPEG is coded: the luma's sampling factors against the
// chroma's (2 x 2, libjpeg's default, is 4:2:0), and progressive or not.
struct JpegCoding {
  int lumaSamplingX = 2;
  int lumaSamplingY = 2;
  bool progressive = false;
};

// Encodes pixels as JPEG in memory at `quality` (1 to 100): channels 1
// (grey), 3 (RGB) or 4 (CMYK), dense rows.
std::vector<uint8_t> encodeJpeg(const uint8_t* pixels, int32_t width, int32_t height, int channels, int quality,
                                const JpegCoding& coding = {});

// Writes bytes to `path` through a temporary file and a rename.
void writeFileAtomically(const std::string& path, const void* data, size_t size);

// Quality of JPEG outputs: a camera's usual setting.
inline constexpr int kJpegQuality = 90;

// Writes a grey image: PNG, JPEG, PGM or raw bytes, by the extension of
// `path` (.png, .jpg/.jpeg, .pgm, .y); a usage error for any other.
void writeGreyImage(const std::string& path, const uint8_t* pixels, int32_t width, int32_t height);

// Writes ARGB8888 pixels as an RGB PNG or JPEG, by the extension (alpha is
// always 255 here).
void writeColourImage(const std::string& path, const uint32_t* argb, int32_t width, int32_t height);

// The whole content of a file; throws "<path>: cannot read: <reason>".
std::vector<uint8_t> readWholeFile(const std::string& path);

}  // namespace folvex::tool
