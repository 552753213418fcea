// The reading rule on every kind of file: the luma the tool reads from the
// image table, and the rounding of deep samples on exact values.
#include <gtest/gtest.h>

#include "frame_inputs.h"
#include "image_io.h"
#include "image_table.h"
#include "tool_test_util.h"

namespace folvex::testing {
namespace {

using tool::Image;
using tool::PixelKind;

TEST(ReadingRule, EachKindOfFileGivesTheSamplesByTheRule) {
  ScratchDir dir;
  const std::vector<TableImage> table = imageTable();
  for (const TableImage& t : table) {
    SCOPED_TRACE(t.name);
    writeFile(dir.path(t.name), t.file);
    const Image image = tool::readImage(dir.path(t.name), {});
    EXPECT_EQ(image.width, kTableWidth);
    EXPECT_EQ(image.height, kTableHeight);
    // JPEG rows have no expectation of their own: the JVM tests compare them.
    const bool grey = !t.grey.empty() || t.name.find("grey.jpg") != std::string::npos;
    ASSERT_EQ(image.kind, grey ? PixelKind::kGrey : PixelKind::kColour);
    if (grey && !t.grey.empty()) {
      EXPECT_EQ(image.bytes, t.grey);
    } else if (!grey && !t.argb.empty()) {
      EXPECT_EQ(image.argb, t.argb);
    }
  }
}

// Round to nearest, not the high byte: 129 and 386 of 65535 round up, 65406
// down, 500 of 1000 (a tie) up.
TEST(ReadingRule, ReducesDeepSamplesToTheNearestEightBitValue) {
  struct Case {
    uint32_t maxValue;
    std::vector<uint32_t> samples;
    std::vector<uint8_t> luma;
  };
  const Case cases[] = {
      {65535, {0, 128, 129, 385, 386, 65406, 65407, 65535}, {0, 0, 1, 1, 2, 254, 255, 255}},
      {1000, {0, 1, 2, 500, 998, 1000}, {0, 0, 1, 128, 254, 255}},
      {1, {0, 1}, {0, 255}},
      {255, {0, 7, 200, 255}, {0, 7, 200, 255}},
  };
  ScratchDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.maxValue);
    const std::string header = "P5 " + std::to_string(c.samples.size()) + " 1 " + std::to_string(c.maxValue) + "\n";
    std::vector<uint8_t> file(header.begin(), header.end());
    for (uint32_t s : c.samples) {
      if (c.maxValue > 255) file.push_back(static_cast<uint8_t>(s >> 8));
      file.push_back(static_cast<uint8_t>(s));
    }
    writeFile(dir.path("deep.pgm"), file);
    EXPECT_EQ(tool::greyPixels(tool::readImage(dir.path("deep.pgm"), {})), c.luma);
  }
}

}  // namespace
}  // namespace folvex::testing
