/*
 * Builds PNG, JPEG and Netpbm files in memory, together with the pixels a reader should get from
 * them. A row starts in add(), which fixes its number and seed; samplesOf() turns the seed into
 * integer samples, and those same samples go to an encoder and, for PNG and Netpbm, into the
 * expected pixels. The expectation thus never passes through a codec, so a decoding error shows as
 * a mismatch. The samples depend on no clock or random state, so each call gives the same ones.
 */
#include "image_table.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "image_io.h"

namespace folvex::testing {
namespace {

constexpr int32_t W = kTableWidth;
constexpr int32_t H = kTableHeight;

// The result depends on a, b and c alone and unsigned arithmetic wraps, so the pattern is
// reproducible. The shifts carry high bits into the low ones, which callers pick out with & 3 or
// %.
uint32_t mix(uint32_t a, uint32_t b, uint32_t c) {
  uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u ^ (c + 1u) * 0xC2B2AE3Du;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  h *= 0x297A2D39u;
  return h ^ (h >> 15);
}

// A page of pseudo-text over a slight gradient with sensor noise, in 0..1;
// each seed moves the lines and the ink, each channel tints it.
double intensity(int32_t x, int32_t y, uint32_t seed, uint32_t channel) {
  const auto ux = static_cast<uint32_t>(x), uy = static_cast<uint32_t>(y);
  // Rows go in bands of three, and one band in four stays blank. With seed 1, rows 0 and 1 are
  // blank, rows 2 to 10 hold text and rows 11 to 13 are blank again.
  const bool textLine = (uy + seed) / 3 % 4 != 0;
  const bool ink = textLine && (mix(ux / 2 + seed, (uy + seed) / 3, 7) & 3) == 0;
  double v = ink ? 0.1 + 0.05 * channel : 0.72 + 0.2 * x / W - 0.04 * ((seed + channel) % 3);
  v += static_cast<double>(mix(ux, uy, seed * 4 + channel) % 1001) / 1000.0 * 0.08 - 0.04;
  return std::clamp(v, 0.0, 1.0);
}

// Interleaved samples of `channels` channels up to maxValue; the channel
// after the colour ones (alpha) is noise, so that a reader that applies it
// would show.
std::vector<uint32_t> samplesOf(uint32_t seed, uint32_t colourChannels, bool alpha, uint32_t maxValue) {
  std::vector<uint32_t> out;
  for (int32_t y = 0; y < H; ++y) {
    for (int32_t x = 0; x < W; ++x) {
      for (uint32_t c = 0; c < colourChannels; ++c) {
        out.push_back(static_cast<uint32_t>(std::lround(intensity(x, y, seed, c) * maxValue)));
      }
      // The modulus is maxValue + 1 so that alpha can reach maxValue itself.
      if (alpha) out.push_back(mix(static_cast<uint32_t>(x), static_cast<uint32_t>(y), seed + 99) % (maxValue + 1));
    }
  }
  return out;
}

// Rounds to nearest, ties up: 500 of 1000 gives 127.5 and so 128, and 7 of 15 gives 119. With
// maxValue 255 a sample is unchanged. maxValue must not be zero.
uint8_t to8(uint32_t s, uint32_t maxValue) { return static_cast<uint8_t>(std::lround(s * 255.0 / maxValue)); }

// The rule's expectation: grey luma, or the pixels of the colour samples.
void expect(TableImage& image, const std::vector<uint32_t>& samples, uint32_t colourChannels, bool alpha,
            uint32_t maxValue) {
  // The step passes over the alpha sample, so alpha never reaches the expectation. Colour reads up
  // to i + 2, so samples must hold whole pixels.
  const size_t step = colourChannels + (alpha ? 1 : 0);
  for (size_t i = 0; i < samples.size(); i += step) {
    if (colourChannels == 1) {
      image.grey.push_back(to8(samples[i], maxValue));
    } else {
      image.argb.push_back(0xFF000000u | uint32_t{to8(samples[i], maxValue)} << 16 |
                           uint32_t{to8(samples[i + 1], maxValue)} << 8 | to8(samples[i + 2], maxValue));
    }
  }
}

struct PngOptions {
  int colourType = PNG_COLOR_TYPE_GRAY;
  int bitDepth = 8;
  std::vector<png_color> palette;
  bool transparency = false;  // a tRNS chunk
  bool colourChunks = false;  // gAMA, cHRM and sBIT, which the rule ignores
  bool srgbChunk = false;     // sRGB, ignored too
  bool interlaced = false;
  bool indexPastPalette = false;  // let an index past the palette through
};

void appendToVector(png_structp png, png_bytep data, size_t size) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + size);
}

// Packs the samples into PNG rows, then has libpng encode them. samples must hold width * height *
// channels values, each below 2 to the power of bitDepth; at depths under 8 a larger one would
// spill into neighbouring bits.
std::vector<uint8_t> pngFile(const std::vector<uint32_t>& samples, const PngOptions& o, int32_t width = kTableWidth,
                             int32_t height = kTableHeight) {
  const int channels = o.colourType == PNG_COLOR_TYPE_GRAY || o.colourType == PNG_COLOR_TYPE_PALETTE ? 1
                       : o.colourType == PNG_COLOR_TYPE_GRAY_ALPHA                                   ? 2
                       : o.colourType == PNG_COLOR_TYPE_RGB                                          ? 3
                                                                                                     : 4;
  const size_t perRow = static_cast<size_t>(width) * static_cast<size_t>(channels);
  // Rounded up to whole bytes: 61 one-bit pixels take 8 bytes, and the last three bits stay zero.
  const size_t rowBytes = (perRow * static_cast<size_t>(o.bitDepth) + 7) / 8;
  std::vector<uint8_t> pixels(rowBytes * height, 0);
  for (size_t y = 0; y < static_cast<size_t>(height); ++y) {
    uint8_t* row = pixels.data() + rowBytes * y;
    for (size_t i = 0; i < perRow; ++i) {
      const uint32_t s = samples[y * perRow + i];
      if (o.bitDepth == 16) {
        row[2 * i] = static_cast<uint8_t>(s >> 8);
        row[2 * i + 1] = static_cast<uint8_t>(s);
      } else if (o.bitDepth == 8) {
        row[i] = static_cast<uint8_t>(s);
      } else {
        const size_t bit = i * static_cast<size_t>(o.bitDepth);
        // The leftmost pixel takes the highest bits. At depth 4, sample 2 is shifted by 4 into the
        // upper half of byte 1 and sample 3 by 0 into the lower half. The OR relies on the buffer
        // starting as zeros.
        row[bit / 8] = static_cast<uint8_t>(row[bit / 8] | s << (8 - o.bitDepth - bit % 8));
      }
    }
  }
  std::vector<uint8_t> out;
  // libpng's default error handler aborts: a failure here is the test's own bug.
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(png, &out, appendToVector, nullptr);
  if (o.indexPastPalette) png_set_check_for_invalid_index(png, 0);  // 0: no check
  png_set_IHDR(png, info, width, height, o.bitDepth, o.colourType, o.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (!o.palette.empty()) png_set_PLTE(png, info, o.palette.data(), static_cast<int>(o.palette.size()));
  if (o.transparency) {
    // A palette gets one alpha per entry; with no palette this stays empty and a single
    // transparent colour is written instead. i * 37 wraps in a byte: entry 7 gets 259 - 256 = 3.
    std::vector<png_byte> alphas(o.palette.size());
    for (size_t i = 0; i < alphas.size(); ++i) alphas[i] = static_cast<png_byte>(i * 37);
    // A colour that occurs: the first pixel's.
    png_color_16 colour{};
    colour.gray = static_cast<png_uint_16>(samples[0]);
    colour.red = static_cast<png_uint_16>(samples[0]);
    colour.green = static_cast<png_uint_16>(samples[1 % samples.size()]);
    colour.blue = static_cast<png_uint_16>(samples[2 % samples.size()]);
    png_set_tRNS(png, info, alphas.empty() ? nullptr : alphas.data(), static_cast<int>(alphas.size()),
                 alphas.empty() ? &colour : nullptr);
  }
  if (o.colourChunks) {
    png_set_gAMA_fixed(png, info, 45455);
    png_set_cHRM_fixed(png, info, 31270, 32900, 64000, 33000, 30000, 60000, 15000, 6000);
    png_color_8 significant{};
    significant.red = significant.green = significant.blue = significant.gray = 5;
    png_set_sBIT(png, info, &significant);
  }
  if (o.srgbChunk) png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
  // Writes the chunks that precede the image data, so the png_set calls above have to come first.
  png_write_info(png, info);
  std::vector<png_bytep> rows(static_cast<size_t>(height));
  for (size_t y = 0; y < rows.size(); ++y) rows[y] = pixels.data() + rowBytes * y;
  // For an interlaced file libpng makes the passes itself, so full rows serve both layouts. The
  // row pointers lead into pixels, which must outlive this call.
  png_write_image(png, rows.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

std::vector<uint8_t> jpegFile(const std::vector<uint32_t>& samples, int channels, const tool::JpegCoding& coding,
                              int32_t width = kTableWidth, int32_t height = kTableHeight) {
  const std::vector<uint8_t> pixels(samples.begin(), samples.end());
  return tool::encodeJpeg(pixels.data(), width, height, channels, 85, coding);
}

// Samples are stored unscaled, so the reader has to apply maxValue. Above 255 each takes two
// bytes, high byte first: 500 becomes 1 and 244. The header's comment line makes the reader skip
// one as well.
std::vector<uint8_t> netpbmFile(const char* magic, const std::vector<uint32_t>& samples, uint32_t maxValue) {
  const std::string header = std::string(magic) + "\n# table\n" + std::to_string(W) + " " + std::to_string(H) +
                             "\n" + std::to_string(maxValue) + "\n";
  std::vector<uint8_t> out(header.begin(), header.end());
  for (uint32_t s : samples) {
    if (maxValue > 255) out.push_back(static_cast<uint8_t>(s >> 8));
    out.push_back(static_cast<uint8_t>(s));
  }
  return out;
}

}  // namespace

// Entry i has red i, so entries should not exceed 256. The index check is off so that libpng
// encodes an index without an entry, such as 5 with three entries.
std::vector<uint8_t> palettePng(const std::vector<uint8_t>& indices, int32_t width, int32_t height, int32_t entries) {
  PngOptions o;
  o.colourType = PNG_COLOR_TYPE_PALETTE;
  o.indexPastPalette = true;
  for (int32_t i = 0; i < entries; ++i) o.palette.push_back({static_cast<png_byte>(i), 0, 0});
  return pngFile(std::vector<uint32_t>(indices.begin(), indices.end()), o, width, height);
}

std::vector<uint8_t> cmykJpeg(int32_t width, int32_t height) {
  return jpegFile(std::vector<uint32_t>(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 90), 4, {},
                  width, height);
}

std::vector<TableImage> imageTable() {
  std::vector<TableImage> table;
  uint32_t seed = 0;
  // The returned reference lasts until the next add(), whose push_back may move the rows. seed
  // rises here too, so samples made after the call use the row's own number: the first row is 01-
  // with seed 1.
  auto add = [&](const std::string& name) -> TableImage& {
    table.push_back({});
    char number[8];
    std::snprintf(number, sizeof number, "%02zu-", table.size());
    table.back().name = number + name;
    ++seed;
    return table.back();
  };

  struct PngKind {
    const char* name;
    int colourType;
    int bitDepth;
    bool transparency, colourChunks, srgbChunk, interlaced;
  };
  const PngKind pngs[] = {
      {"grey1.png", PNG_COLOR_TYPE_GRAY, 1, false, false, false, false},
      {"grey2.png", PNG_COLOR_TYPE_GRAY, 2, false, false, false, false},
      {"grey4.png", PNG_COLOR_TYPE_GRAY, 4, false, false, false, false},
      {"grey8.png", PNG_COLOR_TYPE_GRAY, 8, false, false, false, false},
      {"grey8-trns-gamma.png", PNG_COLOR_TYPE_GRAY, 8, true, true, false, false},
      {"grey16.png", PNG_COLOR_TYPE_GRAY, 16, false, false, false, false},
      {"grey16-interlaced.png", PNG_COLOR_TYPE_GRAY, 16, false, false, false, true},
      {"grey-alpha8.png", PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, false, false, false},
      {"grey-alpha16.png", PNG_COLOR_TYPE_GRAY_ALPHA, 16, false, false, false, false},
      {"palette4-trns.png", PNG_COLOR_TYPE_PALETTE, 4, true, false, false, false},
      {"palette8-srgb.png", PNG_COLOR_TYPE_PALETTE, 8, false, false, true, false},
      {"rgb8.png", PNG_COLOR_TYPE_RGB, 8, false, false, false, false},
      {"rgb8-trns-gamma.png", PNG_COLOR_TYPE_RGB, 8, true, true, false, false},
      {"rgb16.png", PNG_COLOR_TYPE_RGB, 16, false, false, false, false},
      {"rgba8-srgb.png", PNG_COLOR_TYPE_RGB_ALPHA, 8, false, false, true, false},
      {"rgba16-interlaced.png", PNG_COLOR_TYPE_RGB_ALPHA, 16, false, false, false, true},
  };
  for (const PngKind& k : pngs) {
    TableImage& image = add(k.name);
    const uint32_t maxValue = (1u << k.bitDepth) - 1;
    PngOptions o;
    o.colourType = k.colourType;
    o.bitDepth = k.bitDepth;
    o.transparency = k.transparency;
    o.colourChunks = k.colourChunks;
    o.srgbChunk = k.srgbChunk;
    o.interlaced = k.interlaced;
    if (k.colourType == PNG_COLOR_TYPE_PALETTE) {
      // Fewer entries than the depth allows, in no order of brightness.
      const uint32_t entries = maxValue - 2;
      for (uint32_t i = 0; i < entries; ++i) {
        // Depth 4 gives 13 entries. Red rises evenly while green and blue wrap around: entry 3 is
        // red 63, green 255 - 35 = 220, blue 183.
        o.palette.push_back({static_cast<png_byte>(i * 255 / (entries - 1)), static_cast<png_byte>(255 - i * 97 % 256),
                             static_cast<png_byte>(i * 61 % 256)});
      }
      // A maximum of entries - 1 keeps each index inside the palette, which the lookup below
      // relies on.
      const std::vector<uint32_t> grey = samplesOf(seed, 1, false, entries - 1);
      image.file = pngFile(grey, o);
      for (uint32_t index : grey) {
        const png_color& c = o.palette[index];
        image.argb.push_back(0xFF000000u | uint32_t{c.red} << 16 | uint32_t{c.green} << 8 | c.blue);
      }
      // expect() would take the single channel for grey, and the palette type also carries the
      // colour mask bit tested below, so palette rows must end here.
      continue;
    }
    const bool colour = (k.colourType & PNG_COLOR_MASK_COLOR) != 0;
    const bool alpha = (k.colourType & PNG_COLOR_MASK_ALPHA) != 0;
    const std::vector<uint32_t> samples = samplesOf(seed, colour ? 3 : 1, alpha, maxValue);
    image.file = pngFile(samples, o);
    expect(image, samples, colour ? 3 : 1, alpha, maxValue);
  }

  struct JpegKind {
    const char* name;
    bool colour;
    int h, v;
    bool progressive;
  };
  const JpegKind jpegs[] = {
      {"grey.jpg", false, 1, 1, false},      {"colour-444.jpg", true, 1, 1, false},
      {"colour-422.jpg", true, 2, 1, false}, {"colour-420.jpg", true, 2, 2, false},
      {"colour-440.jpg", true, 1, 2, false}, {"colour-420-progressive.jpg", true, 2, 2, true},
  };
  // At 61 x 47 the right and bottom edges fall inside a block at each of these samplings, so the
  // decoder has to crop.
  for (const JpegKind& k : jpegs) {
    TableImage& image = add(k.name);
    image.file = jpegFile(samplesOf(seed, k.colour ? 3 : 1, false, 255), k.colour ? 3 : 1, {k.h, k.v, k.progressive});
  }

  struct NetpbmKind {
    const char* name;
    bool colour;
    uint32_t maxValue;
  };
  const NetpbmKind netpbms[] = {
      {"grey8.pgm", false, 255}, {"grey16.pgm", false, 65535}, {"grey1000.pgm", false, 1000},
      {"rgb8.ppm", true, 255},   {"rgb16.ppm", true, 65535},
  };
  for (const NetpbmKind& k : netpbms) {
    TableImage& image = add(k.name);
    // A maximum of 1000 shows up a reader that shifts instead of dividing: 500 >> 2 is 125, while
    // the rule gives 128.
    const std::vector<uint32_t> samples = samplesOf(seed, k.colour ? 3 : 1, false, k.maxValue);
    image.file = netpbmFile(k.colour ? "P6" : "P5", samples, k.maxValue);
    expect(image, samples, k.colour ? 3 : 1, false, k.maxValue);
  }
  return table;
}

}  // namespace folvex::testing
