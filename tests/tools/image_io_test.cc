// The tool's readers, writers and JSON output, called in-process.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "frame_inputs.h"
#include "image_io.h"
#include "json.h"
#include "output.h"
#include "temp_files.h"
#include "tool_error.h"
#include "tool_test_util.h"
#include "yuv/nv21_convert.h"

namespace folvex::testing {
namespace {

using tool::Image;
using tool::PixelKind;

// Builds a file with a maximum of 255, so one byte a sample. The newline after 255 is the single
// separator before the binary data; the body must already hold w * h samples for P5 or three times
// as many for P6.
std::vector<uint8_t> netpbm(const char* magic, int32_t w, int32_t h, const std::vector<uint8_t>& body) {
  // A comment in the header, as some writers put there.
  const std::string header = std::string(magic) + "\n# made by a test\n" + std::to_string(w) + " " +
                             std::to_string(h) + "\n255\n";
  std::vector<uint8_t> out(header.begin(), header.end());
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

// The file formats have no alpha here, so the top byte is dropped; the reader has to put 0xFF back
// for the comparison with the source to hold.
std::vector<uint8_t> rgbBytes(const std::vector<uint32_t>& argb) {
  std::vector<uint8_t> rgb;
  for (uint32_t p : argb) rgb.insert(rgb.end(), {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)});
  return rgb;
}

TEST(ImageReader, ReadsEachLosslessFormatExactly) {
  ScratchDir dir;
  // Both sides are odd, so a reader that rounds a side or pads its rows to an even length gives
  // different bytes.
  const int32_t w = 13, h = 7;
  const std::vector<uint8_t> grey = pagePattern(w, h, 1);
  const std::vector<uint32_t> colour = colourPattern(w, h, 2);
  std::vector<uint8_t> nv21(static_cast<size_t>(14 * 8 * 3 / 2));
  // 37 is odd, so the values repeat only after 256 steps and the 168 bytes of the 14x8 frame all
  // differ. A byte in the wrong place cannot match by chance.
  for (size_t i = 0; i < nv21.size(); ++i) nv21[i] = static_cast<uint8_t>(i * 37 + 11);
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    // Left at its default for formats whose header gives the size; the raw .y and .nv21 files need
    // it.
    tool::FrameSize size;
    PixelKind kind;
    int32_t width, height;
  };
  const Case cases[] = {
      {"grey.png", greyPng(grey, w, h), {}, PixelKind::kGrey, w, h},
      {"colour.png", colourPng(colour, w, h), {}, PixelKind::kColour, w, h},
      {"grey.pgm", netpbm("P5", w, h, grey), {}, PixelKind::kGrey, w, h},
      {"colour.ppm", netpbm("P6", w, h, rgbBytes(colour)), {}, PixelKind::kColour, w, h},
      {"grey.y", grey, {w, h}, PixelKind::kGrey, w, h},
      {"frame.NV21", nv21, {14, 8}, PixelKind::kNv21, 14, 8},
      // Contents decide, not the name: a PNG called .jpg is still a PNG.
      {"named-wrongly.jpg", greyPng(grey, w, h), {}, PixelKind::kGrey, w, h},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile(dir.path(c.name), c.bytes);
    const Image image = tool::readImage(dir.path(c.name), c.size);
    EXPECT_EQ(image.kind, c.kind);
    EXPECT_EQ(image.width, c.width);
    EXPECT_EQ(image.height, c.height);
    // Grey and NV21 pictures keep their pixels in bytes and colour ones in argb, so the kind
    // decides which member is compared.
    switch (c.kind) {
      case PixelKind::kGrey:
        EXPECT_EQ(image.bytes, grey);
        break;
      case PixelKind::kColour:
        EXPECT_EQ(image.argb, colour);
        break;
      case PixelKind::kNv21:
        EXPECT_EQ(image.bytes, nv21);
        break;
    }
  }
}

// JPEG is lossy, so this test bounds the largest error instead of asking for equality. Kinds and
// sizes are asserted before the loop, which indexes the decoded pixels by the source's count.
TEST(ImageReader, DecodesJpegCloseToItsSource) {
  ScratchDir dir;
  const int32_t w = 40, h = 24;
  std::vector<uint8_t> grey(static_cast<size_t>(w * h));
  std::vector<uint32_t> colour(grey.size());
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      // Smooth fields, which JPEG keeps within a few levels.
      const uint32_t v = static_cast<uint32_t>(40 + 4 * x + 2 * y);
      grey[static_cast<size_t>(y * w + x)] = static_cast<uint8_t>(v);
      // Over the 40x24 picture v runs from 40 to 40 + 156 + 46 = 242, so red and the falling green
      // (210 down to 8) stay within a byte and nothing wraps at a field's edge. Swapped channels
      // would differ far beyond the limit.
      colour[static_cast<size_t>(y * w + x)] = 0xFF000000u | v << 16 | (250 - v) << 8 | 128;
    }
  }
  writeFile(dir.path("grey.jpg"), greyJpeg(grey, w, h, 95));
  writeFile(dir.path("colour.jpeg"), colourJpeg(colour, w, h, 95));
  const Image g = tool::readImage(dir.path("grey.jpg"), {});
  ASSERT_EQ(g.kind, PixelKind::kGrey);
  ASSERT_EQ(g.bytes.size(), grey.size());
  const Image c = tool::readImage(dir.path("colour.jpeg"), {});
  ASSERT_EQ(c.kind, PixelKind::kColour);
  ASSERT_EQ(c.width, w);
  ASSERT_EQ(c.height, h);
  int worst = 0;
  for (size_t i = 0; i < grey.size(); ++i) {
    worst = std::max(worst, std::abs(g.bytes[i] - grey[i]));
    for (int shift : {16, 8, 0}) {
      // The channels are turned into int before the subtraction; unsigned, 3 - 5 would wrap to a
      // huge number.
      worst = std::max(worst, std::abs(int((c.argb[i] >> shift) & 0xFF) - int((colour[i] >> shift) & 0xFF)));
    }
    // Alpha is checked exactly: a picture without transparency must come out opaque.
    EXPECT_EQ(c.argb[i] >> 24, 0xFFu);
  }
  EXPECT_LE(worst, 6);
}

// Grey for the grey jobs comes from the library's conversion; for odd sizes
// the tool pads, which must not change the luma of any real pixel.
TEST(GreyPixels, ColourOfOddSizeGivesTheLibrarysLumaOfEachPixel) {
  // The reference is one even 6x4 conversion; each crop below is a top-left part of the same
  // picture, so its luma must equal the matching part of the reference.
  const int32_t w = 6, h = 4;
  const std::vector<uint32_t> colour = colourPattern(w, h, 5);
  std::vector<uint8_t> frame(static_cast<size_t>(w * h * 3 / 2));
  argb8888ToNv21(reinterpret_cast<const int32_t*>(colour.data()), w * 4, denseNv21(frame.data(), w, h), w, h);
  // The full size is the control, followed by an odd width, an odd height, both odd, and a single
  // pixel, where padding is needed in both directions.
  for (const auto& [cw, ch] : {std::pair{6, 4}, {5, 4}, {6, 3}, {5, 3}, {1, 1}}) {
    SCOPED_TRACE(std::to_string(cw) + "x" + std::to_string(ch));
    Image crop;
    crop.kind = PixelKind::kColour;
    crop.width = cw;
    crop.height = ch;
    for (int32_t y = 0; y < ch; ++y) {
      // Rows are picked with the full picture's width w, not the crop's, and pushed in order, so
      // argb ends up dense.
      for (int32_t x = 0; x < cw; ++x) crop.argb.push_back(colour[static_cast<size_t>(y * w + x)]);
    }
    const std::vector<uint8_t> grey = tool::greyPixels(crop);
    ASSERT_EQ(grey.size(), static_cast<size_t>(cw * ch));
    for (int32_t y = 0; y < ch; ++y) {
      for (int32_t x = 0; x < cw; ++x) {
        // The two images have different row lengths: in the 5x4 crop, pixel (2, 1) is grey[7] but
        // frame[8].
        EXPECT_EQ(grey[static_cast<size_t>(y * cw + x)], frame[static_cast<size_t>(y * w + x)]) << x << "," << y;
      }
    }
  }
}

TEST(Nv21Frame, GreyGetsNeutralChromaAndOddSizesAreRefused) {
  Image grey;
  grey.kind = PixelKind::kGrey;
  grey.width = 4;
  grey.height = 2;
  grey.bytes = {1, 2, 3, 4, 5, 6, 7, 8};
  const std::vector<uint8_t> frame = tool::nv21Frame(grey, "g.pgm");
  // A 4x2 frame has 8 luma bytes, copied unchanged, and 4 chroma bytes at the neutral 128.
  EXPECT_EQ(frame, (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 128, 128, 128, 128}));
  // The same eight bytes are now read as 8x1, so the buffer still fits the size and the odd height
  // is the only reason to refuse.
  grey.width = 8;
  grey.height = 1;
  try {
    tool::nv21Frame(grey, "g.pgm");
    // Reached only if nothing was thrown; without it, an accepted frame would let the test pass
    // silently.
    FAIL() << "an odd height was accepted";
  } catch (const tool::ToolError& e) {
    EXPECT_STREQ(e.what(), "g.pgm: odd size 8x1: NV21 frames need an even width and height");
  }
}

TEST(TempFile, AppearsOnlyWhenCommitted) {
  ScratchDir dir;
  const std::string target = dir.path("out.png");
  writeFile(target, {1, 2, 3});
  {
    // The inner block ends without commit(), so the destructor has to remove the temporary and
    // leave the old target untouched.
    tool::TempFile file(target);
    file.write("abc", 3);
    // The temporary shows up in the target's own directory while it is open, so listing that
    // directory is enough to find leftovers.
    EXPECT_EQ(dir.entries().size(), 2u);  // the target and the temporary
  }
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"out.png"});
  EXPECT_EQ(readFile(target), (std::vector<uint8_t>{1, 2, 3}));
  {
    tool::TempFile file(target);
    file.write("abcd", 4);
    // Only now may the target change. The four new bytes replace the three old ones completely,
    // and the temporary's name is gone.
    file.commit();
  }
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"out.png"});
  EXPECT_EQ(readFile(target), (std::vector<uint8_t>{'a', 'b', 'c', 'd'}));
}

TEST(TempFile, UnwritableDirectoryIsAnErrorNamingTheTarget) {
  try {
    // The constructor itself must throw, before anything is written, and the message names the
    // target the user asked for, not the temporary.
    tool::TempFile file("/nonexistent-dir/out.png");
    FAIL() << "opened a file in a missing directory";
  } catch (const tool::ToolError& e) {
    EXPECT_STREQ(e.what(), "/nonexistent-dir/out.png: cannot write (No such file or directory)");
  }
}

TEST(JsonWriter, WritesDocumentsThatParseBackToTheSameValues) {
  tool::JsonWriter json;
  // Mixes characters that JSON must escape, a control character, a valid two-byte UTF-8 sequence
  // and the byte 0xFF, which cannot occur in UTF-8.
  const std::string awkward = std::string("quote\" back\\ tab\t nl\n bell\x07 \xC3\xA9 bad\xFF end");
  json.beginObject().key("name").value(awkward).key("nan").value(std::nanf("")).key("inf").value(
      std::numeric_limits<float>::infinity());
  json.key("floats").beginArray().value(0.05f).value(18.708286f).value(1e-30f).value(-0.0f).endArray();
  json.key("ints").beginArray().value(int64_t{-2147483648LL}).value(int32_t{230400}).endArray();
  json.key("empty").beginObject().endObject().key("list").beginArray().endArray();
  json.key("nested").beginArray().beginObject().key("a").value(true).endObject().null().endArray();
  json.endObject();
  const Json doc = Json::parse(json.text());
  // The invalid byte comes back as EF BF BD, the UTF-8 form of the replacement character U+FFFD;
  // the rest is unchanged.
  EXPECT_EQ(doc["name"].string(), "quote\" back\\ tab\t nl\n bell\x07 \xC3\xA9 bad\xEF\xBF\xBD end");
  // JSON has no spelling for NaN or infinity, so both are written as null and the document stays
  // parseable.
  EXPECT_TRUE(doc["nan"].isNull());
  EXPECT_TRUE(doc["inf"].isNull());
  const std::vector<float> floats = {0.05f, 18.708286f, 1e-30f, -0.0f};
  ASSERT_EQ(doc["floats"].size(), floats.size());
  // Narrowing the parsed double to float must give the original value exactly, so the writer may
  // not round to a fixed number of digits.
  for (size_t i = 0; i < floats.size(); ++i) EXPECT_EQ(static_cast<float>(doc["floats"][i].number()), floats[i]);
  EXPECT_EQ(doc["ints"].numbers(), (std::vector<double>{-2147483648.0, 230400.0}));
  EXPECT_EQ(doc["empty"].size(), 0u);
  EXPECT_TRUE(doc["nested"][0]["a"].boolean());
  EXPECT_TRUE(doc["nested"][1].isNull());
}

// The text has to be as short as possible yet still identify the float: 255 carries no ".0", while
// 0.008000004 needs its last digit.
TEST(FormatFloat, IsShortAndReadsBackExactly) {
  const std::pair<float, const char*> cases[] = {
      {0.05f, "0.05"}, {18.708286f, "18.708286"}, {127.5f, "127.5"}, {255.0f, "255"}, {0.008000004f, "0.008000004"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(tool::formatFloat(value), text);
  EXPECT_EQ(tool::formatFloat(std::nanf("")), "nan");
}

// The arguments are the amount, the amount that fills the bar, and the width in characters: 5 of
// 10 at width 4 is two full blocks. 1 of 1000 would be 0.004 of a block, yet it shows as the
// thinnest one, so that an empty bar means exactly zero.
TEST(Bar, ScalesToTheWidthAndNeverHidesAnAmount) {
  EXPECT_EQ(tool::bar(10, 10, 4), "████");
  EXPECT_EQ(tool::bar(5, 10, 4), "██");
  EXPECT_EQ(tool::bar(1, 1000, 4), "▏");
  EXPECT_EQ(tool::bar(0, 10, 4), "");
}

}  // namespace
}  // namespace folvex::testing
