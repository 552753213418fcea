// Each subcommand on small fixtures, its output compared with what the
// library's routines give for the same pixels, its JSON parsed.
#include <gtest/gtest.h>

#include <algorithm>

#include "cpu/zeltra_cpu.h"
#include "derived/downsample.h"
#include "derived/edge_bitmap.h"
#include "frame_inputs.h"
#include "image_io.h"
#include "json.h"
#include "measures/bucket_distribution.h"
#include "measures/frame_signature.h"
#include "measures/image_statistics.h"
#include "measures/shared_scene_workspace.h"
#include "sharpness/blur_classification.h"
#include "sharpness/blur_workspace_pool.h"
#include "tool_test_util.h"
#include "yuv/nv21_convert.h"
#include "yuv/yuv_utils.h"

namespace folvex::testing {
namespace {

// Both sides are even, as NV21 requires, and they differ, so swapped sides show up. The size also
// stands as literal text in the tests ("96x80", "96 80"), which must change along with these
// constants.
constexpr int32_t kW = 96, kH = 80;

// Converts to a whole NV21 frame and keeps its first w * h bytes, the Y plane. For 96x80 that is
// 7680 of 11520 bytes. The expected grey of a colour picture is therefore the library's own luma,
// not a formula repeated here.
std::vector<uint8_t> lumaOf(const std::vector<uint32_t>& argb, int32_t w, int32_t h) {
  std::vector<uint8_t> frame(static_cast<size_t>(w * h * 3 / 2));
  // The ARGB stride is in bytes, so a dense row of w pixels is w * 4.
  argb8888ToNv21(reinterpret_cast<const int32_t*>(argb.data()), w * 4, denseNv21(frame.data(), w, h), w, h);
  frame.resize(static_cast<size_t>(w * h));
  return frame;
}

// The sides must be even: the buffer has one and a half bytes a pixel, with chroma shared by 2x2
// blocks.
std::vector<uint8_t> nv21Of(const std::vector<uint32_t>& argb, int32_t w, int32_t h) {
  std::vector<uint8_t> frame(static_cast<size_t>(w * h * 3 / 2));
  argb8888ToNv21(reinterpret_cast<const int32_t*>(argb.data()), w * 4, denseNv21(frame.data(), w, h), w, h);
  return frame;
}

// The channel check does not stop the test, so the pixels are returned in either case and the
// caller's comparison still runs and reports.
std::vector<uint8_t> pixelsOfRgbPng(const DecodedPng& png, bool expectColour) {
  EXPECT_EQ(png.channels, expectColour ? 3 : 1);
  return png.pixels;
}

// Drops the alpha byte and puts the rest in PNG order: 0xFF102030 becomes 0x10, 0x20, 0x30.
std::vector<uint8_t> rgbOfArgb(const std::vector<int32_t>& argb) {
  std::vector<uint8_t> rgb;
  for (int32_t v : argb) {
    const auto p = static_cast<uint32_t>(v);
    rgb.insert(rgb.end(), {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)});
  }
  return rgb;
}

// Inputs of every kind, each standing for a known grey image and NV21 frame.
class Commands : public ::testing::Test {
 protected:
  // The order matters twice: the frame is derived from the colour picture before it is written,
  // and colour.jpg has to exist before it is read back at the end.
  void SetUp() override {
    grey = pagePattern(kW, kH, 21);
    colour = colourPattern(kW, kH, 22);
    writeFile(dir.path("grey.png"), greyPng(grey, kW, kH));
    writeFile(dir.path("grey.y"), grey);
    writeFile(dir.path("colour.png"), colourPng(colour, kW, kH));
    writeFile(dir.path("colour.jpg"), colourJpeg(colour, kW, kH, 92));
    frame = nv21Of(colour, kW, kH);
    writeFile(dir.path("frame.nv21"), frame);
    // What the tool itself decodes from the JPEG (its reader is tested against
    // the source elsewhere); the jobs must then match the library on it.
    jpegColour = tool::readImage(dir.path("colour.jpg"), {}).argb;
  }

  // One input file with the pixels the tool should derive from it. sizeArgs is filled only for the
  // raw files, which have no header to give their size.
  struct Input {
    std::string file;
    std::vector<std::string> sizeArgs;
    std::vector<uint8_t> grey;   // what the grey jobs must see
    std::vector<uint8_t> nv21;   // what the frame jobs must see
  };
  std::vector<Input> inputs() const {
    std::vector<uint8_t> greyFrame = grey;
    // A grey picture as NV21 is its luma followed by half as many chroma bytes of 128, the neutral
    // value: 7680 bytes grow to 11520, and the new ones are filled with 128.
    greyFrame.resize(grey.size() * 3 / 2, 128);
    return {
        {"grey.png", {}, grey, greyFrame},
        {"grey.y", {"--size", "96x80"}, grey, greyFrame},
        {"colour.png", {}, lumaOf(colour, kW, kH), frame},
        {"colour.jpg", {}, lumaOf(jpegColour, kW, kH), nv21Of(jpegColour, kW, kH)},
        {"frame.nv21", {"--size", "96x80"}, std::vector<uint8_t>(frame.begin(), frame.begin() + kW * kH), frame},
    };
  }

  // For commands that must succeed without a word on standard error. The size arguments go after
  // the caller's own, so the tool has to accept options behind the positional arguments. The
  // checks do not abort, and the result is returned even after a failure.
  ToolRun run(std::vector<std::string> args, const Input& input) const {
    args.insert(args.end(), input.sizeArgs.begin(), input.sizeArgs.end());
    ToolRun r = runTool(args);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    return r;
  }

  ScratchDir dir;
  std::vector<uint8_t> grey;
  std::vector<uint32_t> colour;
  std::vector<uint32_t> jpegColour;
  std::vector<uint8_t> frame;
};

// The library writes eight floats, four for intensity and then four for the gradient, so i / 4
// picks the group and i % 4 the name: v[5] is the gradient's mean. The image must be kW by kH and
// dense, as kW is passed as the stride too.
void expectStatistics(const Json& stats, const std::vector<uint8_t>& g) {
  float v[8];
  computeImageStatistics(g.data(), kW, kW, kH, v);
  const char* groups[2] = {"intensity", "gradient"};
  const char* names[4] = {"minimum", "mean", "maximum", "deviation"};
  for (int i = 0; i < 8; ++i) {
    // The parser gives doubles, and narrowing to float before comparing makes the check exact: the
    // printed text must carry enough digits to give back the library's very float.
    EXPECT_EQ(static_cast<float>(stats[groups[i / 4]][names[i % 4]].number()), v[i]) << groups[i / 4] << " " << names[i % 4];
  }
}

TEST_F(Commands, AnalyzeReportsTheLibrarysMeasuresOfEachInput) {
  for (const Input& input : inputs()) {
    SCOPED_TRACE(input.file);
    const ToolRun r = run({"analyze", "--json", dir.path(input.file)}, input);
    const Json doc = Json::parse(r.out);
    // The report is an array with one element a file; doc[0] below relies on this check.
    ASSERT_EQ(doc.size(), 1u);
    const Json& a = doc[0];
    EXPECT_EQ(a["file"].string(), dir.path(input.file));
    EXPECT_EQ(a["width"].number(), kW);
    EXPECT_EQ(a["height"].number(), kH);

    BlurMeasures blur;
    // The expected values come from the same library routines, run in the test's process on the
    // grey pixels the tool should have derived, so a wrong conversion or stride in the tool shows
    // as a difference.
    measurePooledBlur(input.grey.data(), kW, kH, &blur);
    EXPECT_EQ(a["blurred"].boolean(), blur.blurred);
    const std::vector<double> shares = a["sharpness"]["quadrantShares"].numbers();
    // Stops here if the count is wrong, since the loop indexes four shares.
    ASSERT_EQ(shares.size(), 4u);
    for (int q = 0; q < 4; ++q) {
      EXPECT_EQ(static_cast<float>(shares[q]), blur.share[q]);
      EXPECT_EQ(a["sharpness"]["edges"][q].number(), blur.counts[q].edgeCount);
      EXPECT_EQ(a["sharpness"]["sharpEdges"][q].number(), blur.counts[q].sharpEdgeCount);
    }
    EXPECT_EQ(static_cast<float>(a["sharpness"]["averageShare"].number()), blur.average);
    // The fixture has print-like detail: a verdict of "no edges at all"
    // would mean the tool measured something other than the picture.
    EXPECT_GT(blur.counts[0].edgeCount, 0);

    expectStatistics(a["statistics"], input.grey);

    int32_t buckets[16];
    // This call has to come before the signature: computeSharedFrameSignature gets the size but no
    // pixels, so it depends on what the call on this image left behind.
    computeSharedBucketDistribution(input.grey.data(), kW, kH, buckets);
    int32_t signature[kSignatureLength];
    computeSharedFrameSignature(kW, kH, signature);
    // Comparing whole vectors checks the lengths as well: exactly 16 buckets, and kSignatureLength
    // numbers in the signature.
    EXPECT_EQ(a["buckets"].numbers(), std::vector<double>(buckets, buckets + 16));
    EXPECT_EQ(a["signature"].numbers(), std::vector<double>(signature, signature + kSignatureLength));
  }
}

// Checks the text meant for people by looking for fragments, so spacing and wording elsewhere may
// change. Two files in one call must each get their own heading.
TEST_F(Commands, AnalyzeTableShowsVerdictSharesAndBucketBars) {
  const ToolRun r = runTool({"analyze", dir.path("grey.png"), dir.path("colour.png")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  BlurMeasures blur;
  measurePooledBlur(grey.data(), kW, kH, &blur);
  EXPECT_NE(r.out.find(dir.path("grey.png") + ": 96x80\n"), std::string::npos);
  EXPECT_NE(r.out.find(dir.path("colour.png") + ": 96x80\n"), std::string::npos);
  EXPECT_NE(r.out.find(blur.blurred ? "BLURRED" : "sharp (average sharp-edge share"), std::string::npos);
  // Quadrant 1 stands in for the four; its counts are printed in full, so the fragment ties the
  // table to the library's numbers.
  EXPECT_NE(r.out.find("(" + std::to_string(blur.counts[1].sharpEdgeCount) + " sharp of " +
                       std::to_string(blur.counts[1].edgeCount) + " edges)"),
            std::string::npos);
  // Most of the page is paper at 228: the longest bar, 40 full blocks.
  EXPECT_NE(r.out.find("224-239 "), std::string::npos);
  // The block character takes several bytes in UTF-8, so it is appended as a string and not as a
  // repeated char. The newline in the search means that nothing may follow the bar on its line.
  std::string longest;
  for (int i = 0; i < 40; ++i) longest += "█";
  EXPECT_NE(r.out.find(longest + "\n"), std::string::npos);
}

TEST_F(Commands, StatsMatchesTheLibrary) {
  for (const Input& input : inputs()) {
    SCOPED_TRACE(input.file);
    const Json doc = Json::parse(run({"stats", "--json", dir.path(input.file)}, input).out);
    expectStatistics(doc[0]["statistics"], input.grey);
  }
}

// Each result is computed by the library first, then the tool's file is decoded and compared byte
// for byte. Output files are reused between inputs, so each must be read right after the run that
// wrote it.
TEST_F(Commands, EdgesAndDownsampleWriteTheLibrarysBytes) {
  for (const Input& input : inputs()) {
    SCOPED_TRACE(input.file);
    std::vector<uint8_t> edges(input.grey.size(), 0);
    computeEdgeBitmap(input.grey.data(), kW, edges.data(), kW, kW, kH);
    run({"edges", dir.path(input.file), dir.path("edges.png")}, input);
    const DecodedPng png = decodePng(dir.path("edges.png"));
    EXPECT_EQ(png.width, kW);
    // The edge map must be stored as a one-channel PNG, hence false.
    EXPECT_EQ(pixelsOfRgbPng(png, false), edges);
    // Raw and PGM outputs by name hold the same bytes.
    run({"edges", dir.path(input.file), dir.path("edges.y")}, input);
    EXPECT_EQ(readFile(dir.path("edges.y")), edges);
    run({"edges", dir.path(input.file), dir.path("edges.pgm")}, input);
    std::vector<uint8_t> pgm = readFile(dir.path("edges.pgm"));
    const std::string header = "P5\n96 80\n255\n";
    // Without this check a short file would send the iterators below past its end. The header is
    // 13 bytes long; what follows it must be the edge map and nothing else.
    ASSERT_GE(pgm.size(), header.size());
    EXPECT_EQ(std::string(pgm.begin(), pgm.begin() + static_cast<ptrdiff_t>(header.size())), header);
    EXPECT_EQ(std::vector<uint8_t>(pgm.begin() + static_cast<ptrdiff_t>(header.size()), pgm.end()), edges);

    // Factors that divide the sides, that leave partial blocks, and the NEON one.
    for (int32_t factor : {1, 3, 4, 7}) {
      SCOPED_TRACE(factor);
      // The library is asked for the sizes, so the test does not settle by itself how partial
      // blocks count. Factor 3 leaves 2 of the 80 rows over; factor 7 leaves 5 columns and 3 rows.
      const int32_t w = downsampledSize(kW, factor), h = downsampledSize(kH, factor);
      std::vector<uint8_t> small(static_cast<size_t>(w * h));
      downsampleImage(denseByteImageView(small.data(), w, h), input.grey.data(), kW, kW, kH, factor);
      // The size is checked twice, in the JSON report and in the file, as either could be wrong
      // alone.
      const ToolRun r = run({"downsample", "--json", dir.path(input.file), std::to_string(factor), dir.path("small.png")}, input);
      const Json doc = Json::parse(r.out);
      EXPECT_EQ(doc["width"].number(), w);
      EXPECT_EQ(doc["height"].number(), h);
      const DecodedPng out = decodePng(dir.path("small.png"));
      EXPECT_EQ(out.width, w);
      EXPECT_EQ(out.height, h);
      EXPECT_EQ(pixelsOfRgbPng(out, false), small);
    }
  }
}

TEST_F(Commands, ConvertGivesTheLibrarysRgbAtEachSize) {
  for (const Input& input : inputs()) {
    SCOPED_TRACE(input.file);
    const std::vector<uint8_t>& f = input.nv21;
    std::vector<int32_t> full(static_cast<size_t>(kW * kH));
    nv21ToArgb8888(denseNv21(f.data(), kW, kH), full.data(), kW * 4, kW, kH);
    run({"convert", dir.path(input.file), dir.path("full.png")}, input);
    EXPECT_EQ(pixelsOfRgbPng(decodePng(dir.path("full.png")), true), rgbOfArgb(full));

    // 48 * 80 / 2 = 1920 pixels, the 48x40 of the half-size picture.
    std::vector<int32_t> half(static_cast<size_t>(kW / 2 * kH / 2));
    // The sides passed are those of the full frame, while the stride belongs to the half-size
    // output: 48 pixels of 4 bytes.
    nv21ToArgb8888HalfSize(denseNv21(f.data(), kW, kH), half.data(), kW / 2 * 4, kW, kH);
    run({"convert", "--half", dir.path(input.file), dir.path("half.png")}, input);
    const DecodedPng halfPng = decodePng(dir.path("half.png"));
    EXPECT_EQ(halfPng.width, kW / 2);
    EXPECT_EQ(pixelsOfRgbPng(halfPng, true), rgbOfArgb(half));

    std::vector<uint8_t> rgb565(static_cast<size_t>(2 * kW * kH));
    nv21ToRgb565(denseNv21(f.data(), kW, kH), rgb565.data(), kW * 2, kW, kH);
    std::vector<uint8_t> widened;
    for (size_t i = 0; i < rgb565.size(); i += 2) {
      // The low byte comes first in memory. Red is in the top 5 bits, green in the middle 6 and
      // blue in the low 5.
      const uint32_t v = rgb565[i] | uint32_t{rgb565[i + 1]} << 8;
      const uint32_t r = v >> 11, g = (v >> 5) & 63, b = v & 31;
      // Repeats the top bits in the freed low ones, so that the full range is reached: 31 becomes
      // 248 | 7 = 255 and 0 stays 0, where a plain shift would stop at 248.
      widened.insert(widened.end(), {uint8_t(r << 3 | r >> 2), uint8_t(g << 2 | g >> 4), uint8_t(b << 3 | b >> 2)});
    }
    run({"convert", dir.path(input.file), "--rgb565", dir.path("565.png")}, input);
    EXPECT_EQ(pixelsOfRgbPng(decodePng(dir.path("565.png")), true), widened);
  }
}

TEST_F(Commands, ToNv21UsesTheLibrarysConversionFromArgbOrRgb565) {
  std::vector<uint8_t> rgb565;
  for (uint32_t p : colour) {
    // Keeps the top 5, 6 and 5 bits of red, green and blue. 0xFFFF8040 gives 31, 32 and 8, packed
    // as 0xFC08 and stored as 0x08, 0xFC.
    const uint32_t v = ((p >> 19) & 31) << 11 | ((p >> 10) & 63) << 5 | ((p >> 3) & 31);
    rgb565.insert(rgb565.end(), {uint8_t(v), uint8_t(v >> 8)});
  }
  std::vector<uint8_t> via565(frame.size());
  rgb565ToNv21(rgb565.data(), kW * 2, denseNv21(via565.data(), kW, kH), kW, kH);
  ASSERT_NE(via565, frame);  // otherwise the option would go unchecked

  const ToolRun r = runTool({"to-nv21", dir.path("colour.png"), dir.path("out.nv21"), "--json"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(readFile(dir.path("out.nv21")), frame);
  const Json doc = Json::parse(r.out);
  EXPECT_EQ(doc["output"].string(), dir.path("out.nv21"));
  EXPECT_EQ(doc["format"].string(), "nv21");

  // The output has a name of its own, so a run that wrote nothing could not pass on the bytes of
  // the earlier one.
  ASSERT_EQ(runTool({"to-nv21", "--via-rgb565", dir.path("colour.png"), dir.path("out565.nv21")}).exitCode, 0);
  EXPECT_EQ(readFile(dir.path("out565.nv21")), via565);

  // The JPEG is lossy, so the expected frame comes from its decoded pixels and not from the
  // pattern it was made from.
  ASSERT_EQ(runTool({"to-nv21", dir.path("colour.jpg"), dir.path("jpeg.nv21")}).exitCode, 0);
  EXPECT_EQ(readFile(dir.path("jpeg.nv21")), nv21Of(jpegColour, kW, kH));
}

TEST_F(Commands, RotateAndMirrorMoveTheFrameAsTheLibraryDoes) {
  for (const Input& input : inputs()) {
    SCOPED_TRACE(input.file);
    for (int32_t degrees : {0, 90, 180}) {
      SCOPED_TRACE(degrees);
      std::vector<uint8_t> turned(input.nv21.size());
      // A turn keeps the number of bytes, so one buffer size serves all three angles.
      // denseTurnedNv21 is given the sides before the turn along with the angle.
      rotateNv21Frame(degrees, kW, kH, denseNv21(input.nv21.data(), kW, kH), denseTurnedNv21(turned.data(), degrees, kW, kH));
      const ToolRun r = run({"rotate", dir.path(input.file), std::to_string(degrees), dir.path("turned.nv21"), "--json"}, input);
      EXPECT_EQ(readFile(dir.path("turned.nv21")), turned);
      const Json doc = Json::parse(r.out);
      // Only the quarter turn swaps the sides; at 0 and 180 degrees they stay 96x80.
      EXPECT_EQ(doc["width"].number(), degrees == 90 ? kH : kW);
      EXPECT_EQ(doc["height"].number(), degrees == 90 ? kW : kH);
    }
    // The library mirrors in place, so it works on a copy and leaves the input as it was for the
    // tool's run.
    std::vector<uint8_t> mirrored = input.nv21;
    mirrorNv21Frame(kW, kH, denseNv21(mirrored.data(), kW, kH));
    run({"mirror", dir.path(input.file), dir.path("mirrored.nv21")}, input);
    EXPECT_EQ(readFile(dir.path("mirrored.nv21")), mirrored);
  }
  // A picture name gets the frame as RGB: the 90-degree turn is 80 wide.
  const ToolRun r = runTool({"rotate", dir.path("frame.nv21"), "--size", "96x80", "90", dir.path("turned.png")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::vector<uint8_t> turned(frame.size());
  rotateNv21Frame(90, kW, kH, denseNv21(frame.data(), kW, kH), denseTurnedNv21(turned.data(), 90, kW, kH));
  std::vector<int32_t> argb(static_cast<size_t>(kW * kH));
  // From here on the sides are swapped: the turned frame is kH wide and kW high, with rows of kH *
  // 4 = 320 bytes.
  nv21ToArgb8888(denseNv21(turned.data(), kH, kW), argb.data(), kH * 4, kH, kW);
  const DecodedPng png = decodePng(dir.path("turned.png"));
  EXPECT_EQ(png.width, kH);
  EXPECT_EQ(pixelsOfRgbPng(png, true), rgbOfArgb(argb));
}

// The tool runs on the same machine as the test, so the library must answer both alike, and no
// particular processor has to be assumed.
TEST(CpuCommand, ReportsTheLibrarysQueries) {
  const ToolRun r = runTool({"cpu", "--json"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const Json doc = Json::parse(r.out);
  EXPECT_EQ(doc["family"].number(), zeltra_getCpuFamily());
  EXPECT_EQ(doc["features"].number(), static_cast<double>(zeltra_getCpuFeatures()));
  EXPECT_EQ(doc["cpuCount"].number(), zeltra_getCpuCount());
  const ToolRun table = runTool({"cpu"});
  // The newline closes the number: without it, a count of 1 would also match the start of 16.
  EXPECT_NE(table.out.find("cpus      " + std::to_string(zeltra_getCpuCount()) + "\n"), std::string::npos);
}

}  // namespace
}  // namespace folvex::testing
