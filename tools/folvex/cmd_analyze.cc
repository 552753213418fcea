// folvex analyze: everything the library says about single frames.
#include <algorithm>
#include <cstdint>

#include "args.h"
#include "commands.h"
#include "frame_inputs.h"
#include "frame_measures.h"
#include "image_io.h"
#include "library.h"
#include "output.h"
#include "report_text.h"

namespace folvex::tool {
namespace {

// Measures each named image as a grey picture and reports the numbers as a JSON array or as plain
// text. runAnalyze parses the options, then for every operand reads the image, reduces it to grey
// pixels and hands the resulting FrameMeasures to both writers, writeJson and table. The two
// reports grow side by side and --json only picks which string is returned at the end, so a field
// added to one writer does not show up in the other by itself.
void writeJson(JsonWriter& json, const std::string& path, const FrameMeasures& m) {
  json.beginObject().key("file").value(path).key("width").value(m.width).key("height").value(m.height);
  json.key("blurred").value(m.blur.blurred != 0);
  json.key("sharpness").beginObject();
  json.key("quadrantShares").array(m.blur.quadrant_share, 4).key("averageShare").value(m.blur.sharp_share);
  json.key("edges").beginArray();
  for (const int32_t count : m.blur.edge_count) json.value(count);
  json.endArray().key("sharpEdges").beginArray();
  for (const int32_t count : m.blur.sharp_edge_count) json.value(count);
  json.endArray().key("blurredBelow").value(FOLVEX_SHARP_SHARE_LIMIT).endObject();
  json.key("statistics");
  writeStatisticsJson(json, m.statistics);
  // Worked out again from the frame size, not taken from m, so it describes the buckets below only
  // as long as the measuring code crops by the same rule.
  const folvex_rect crop = sceneCrop(m.width, m.height);
  json.key("crop").beginObject().key("left").value(crop.left).key("top").value(crop.top);
  json.key("width").value(crop.width).key("height").value(crop.height).endObject();
  json.key("buckets").array(m.buckets, FOLVEX_BUCKET_COUNT);
  json.key("signature").array(m.signature, FOLVEX_SIGNATURE_LENGTH);
  json.endObject();
}

std::string table(const std::string& path, const FrameMeasures& m) {
  std::string out = path + ": " + std::to_string(m.width) + "x" + std::to_string(m.height) + "\n";
  // The word follows the library's own flag; the share and the limit are printed beside it but not
  // compared here.
  out += std::string("  verdict     ") + (m.blur.blurred ? "BLURRED" : "sharp") + " (average sharp-edge share " +
         formatFloat(m.blur.sharp_share) + ", blurred below " + formatFloat(FOLVEX_SHARP_SHARE_LIMIT) + ")\n";
  out += "  quadrants   ";
  const char* names[4] = {"top-left", "top-right", "bottom-left", "bottom-right"};
  for (int q = 0; q < 4; ++q) {
    // The first row continues the label line; the other three start with 14 spaces, the width of
    // that label, to stay in its column.
    out += std::string(q == 0 ? "" : "              ") + padRight(names[q], 13) + padLeft(formatFloat(m.blur.quadrant_share[q]), 11) +
           "  (" + std::to_string(m.blur.sharp_edge_count[q]) + " sharp of " +
           std::to_string(m.blur.edge_count[q]) + " edges)\n";
  }
  out += "  statistics\n" + statisticsTable(m.statistics);
  const folvex_rect crop = sceneCrop(m.width, m.height);
  out += "  buckets     central " + std::to_string(crop.width) + "x" + std::to_string(crop.height) +
         " crop, pixels per brightness level\n";
  // The fullest bucket is the scale for the bars, so their lengths compare levels within one
  // frame, not between frames.
  const int32_t largest = *std::max_element(m.buckets, m.buckets + FOLVEX_BUCKET_COUNT);
  for (int k = 0; k < FOLVEX_BUCKET_COUNT; ++k) {
    // Bucket k covers 16 grey levels: k = 3 is labelled 48-63.
    out += "    " + padLeft(std::to_string(16 * k), 3) + "-" + padRight(std::to_string(16 * k + 15), 3) + " " +
           padLeft(std::to_string(m.buckets[k]), 7) + " " + bar(m.buckets[k], largest, 40) + "\n";
  }
  // The signature is split by position: entries 0 to 15, then 16 to 31, then the pixel count in
  // entry 32. The bounds are literals and must follow the layout if it changes.
  out += "  signature   not flat:";
  for (int k = 0; k < 16; ++k) out += " " + std::to_string(m.signature[k]);
  out += "\n              flat:";
  for (int k = 16; k < 32; ++k) out += " " + std::to_string(m.signature[k]);
  out += "\n              interior pixels: " + std::to_string(m.signature[32]) + "\n";
  return out;
}

}  // namespace

std::string runAnalyze(int argc, char** argv) {
  const Arguments args("analyze", argc, argv, 2, {{"--json", false}, {"--size", true}});
  args.expectOperands(1, SIZE_MAX, "FILE... [--size WxH] [--json]");
  // One --size serves all operands of the call.
  const FrameSize size = args.has("--size") ? parseFrameSize(args.value("--size")) : FrameSize{};
  JsonWriter json;
  json.beginArray();
  std::string text;
  for (const std::string& path : args.operands()) {
    const Image image = readImage(path, size);
    const std::vector<uint8_t> grey = greyPixels(image);
    const FrameMeasures m = measureFrame(grey.data(), image.width, image.height);
    writeJson(json, path, m);
    // table ends its text with a newline, so the extra one leaves a blank line between files and
    // none before the first.
    text += (text.empty() ? "" : "\n") + table(path, m);
  }
  json.endArray();
  return args.has("--json") ? json.text() : text;
}

}  // namespace folvex::tool
